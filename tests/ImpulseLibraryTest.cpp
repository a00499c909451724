// The four synthetic impulse responses: exact file formats, clean levels, the decay character each
// one is made for, and a generator that reproduces the committed files byte for byte.
#include "../tools/analysis/RoomAcoustics.h"

#include "support/ProcessRunner.h"
#include "support/RiffChunks.h"

#include <EmbeddedLists.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace
{
using namespace marovine::acoustics;
using namespace RiffChunks;

// Checks one set of committed audio files from four sides, then the program that writes them. Each
// row of a table becomes a parameter, and the parameterised tests reach its file through the
// fixture and its expected values through GetParam(). The header test reads raw bytes, the
// decoding test goes through JUCE, and the level and decay tests work on the samples that
// readRecording returns. No test passes anything to another, so they can run in any order. The
// last two tests start the generator as a separate process and look at its exit code, output and
// files.
const juce::File committedFolder { MAROVINE_SOURCE_DIR "/resources/impulses" };

struct ImpulseCase
{
    const char* label;
    // Index into EmbeddedLists::impulseResponseFiles, so reordering that list would pair a file
    // with another row's expectations.
    size_t space;
    int numChannels;
    int numFrames;
    // In seconds; the 500 Hz and 1 kHz bands are both held to it.
    double midT30;
    bool highsDecayFaster;
    bool lowsDecayLonger;
    bool decorrelatedTail;
    bool reflectionGap;

    juce::String fileName() const { return EmbeddedLists::impulseResponseFiles[space]; }
    // The name says the format.
    bool aiffC() const { return fileName().endsWith (".aif"); }
};

// Frame counts are at 44100 Hz: the 176400 of the last row last exactly 4 s. Labels become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
const ImpulseCase impulseCases[] = {
    { "SmallRoom", 0, 2, 73176, 0.5, true, false, false, false },
    { "Plate", 1, 2, 109834, 2.0, false, false, false, false },
    { "Spring", 2, 1, 119921, 2.2, false, false, false, false },
    { "Hall", 3, 2, 176400, 2.75, true, true, true, true },
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name for a
// parameter instead of its raw bytes.
void PrintTo (const ImpulseCase& c, std::ostream* out)
{
    *out << c.fileName();
}

class ImpulseResponseTest : public testing::TestWithParam<ImpulseCase>
{
protected:
    juce::File file() const { return committedFolder.getChildFile (GetParam().fileName()); }
};

TEST_P (ImpulseResponseTest, HeaderDeclaresExactFormat)
{
    const auto& c = GetParam();
    juce::MemoryBlock data;
    ASSERT_TRUE (file().loadFileAsData (data)) << file().getFullPathName();
    // The checks below read up to byte 11: a four-byte identifier, a four-byte size and a
    // four-byte form type.
    ASSERT_GT (data.getSize(), 12u);

    // Three bytes per 24-bit sample: 176400 frames of 2 channels make 1058400. An odd total, such
    // as 119921 * 1 * 3 = 359763, is followed by a pad byte that the chunk's size field does not
    // count.
    const auto expectedBytes = static_cast<std::uint32_t> (c.numFrames * c.numChannels * 3);
    if (c.aiffC())
    {
        EXPECT_EQ (fourCharacters (data, 0), "FORM");
        EXPECT_EQ (fourCharacters (data, 8), "AIFC");
        ASSERT_TRUE (findChunk (data, "FVER", true).has_value());
        const auto comm = findChunk (data, "COMM", true);
        ASSERT_TRUE (comm.has_value());
        // Offsets count from the chunk's body: channels at 0, frames at 2, bits at 6, the ten-byte
        // sample rate at 8 and the compression type at 18. AIFF-C numbers are big-endian, hence
        // the true.
        EXPECT_EQ (readNumber (data, *comm, 2, true), static_cast<std::uint32_t> (c.numChannels));
        EXPECT_EQ (readNumber (data, *comm + 2, 4, true), static_cast<std::uint32_t> (c.numFrames));
        EXPECT_EQ (readNumber (data, *comm + 6, 2, true), 24u);
        EXPECT_EQ (readNumber (data, *comm + 8, 2, true), 0x400eu); // 44100 as an 80-bit extended
        EXPECT_EQ (readNumber (data, *comm + 10, 4, true), 0xac440000u);
        EXPECT_EQ (fourCharacters (data, *comm + 18), "NONE");
        const auto ssnd = findChunk (data, "SSND", true);
        ASSERT_TRUE (ssnd.has_value());
        // The size field lies just before the body. It also counts the four-byte offset and
        // four-byte block size that precede the samples, hence the 8.
        EXPECT_EQ (readNumber (data, *ssnd - 4, 4, true), expectedBytes + 8);
    }
    else
    {
        EXPECT_EQ (fourCharacters (data, 0), "RIFF");
        EXPECT_EQ (fourCharacters (data, 8), "WAVE");
        const auto fmt = findChunk (data, "fmt ", false);
        ASSERT_TRUE (fmt.has_value());
        EXPECT_EQ (readNumber (data, *fmt, 2, false), 1u); // integer PCM
        EXPECT_EQ (readNumber (data, *fmt + 2, 2, false), static_cast<std::uint32_t> (c.numChannels));
        EXPECT_EQ (readNumber (data, *fmt + 4, 4, false), 44100u);
        // Bytes 8 to 13 hold the byte rate and the block alignment, which are passed over here.
        EXPECT_EQ (readNumber (data, *fmt + 14, 2, false), 24u);
        const auto samples = findChunk (data, "data", false);
        ASSERT_TRUE (samples.has_value());
        EXPECT_EQ (readNumber (data, *samples - 4, 4, false), expectedBytes);
    }
}

TEST_P (ImpulseResponseTest, DecodesWithTheFrameworkReaderOfItsFormat)
{
    const auto& c = GetParam();
    std::unique_ptr<juce::AudioFormat> format;
    if (c.aiffC())
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // The reader takes over the released stream; the true has JUCE delete it if no reader can be
    // made.
    const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << file().getFullPathName();
    EXPECT_EQ (reader->numChannels, static_cast<unsigned int> (c.numChannels));
    EXPECT_EQ (reader->lengthInSamples, c.numFrames);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    juce::AudioBuffer<float> buffer (c.numChannels, c.numFrames);
    ASSERT_TRUE (reader->read (&buffer, 0, c.numFrames, 0, true, true));
    EXPECT_GT (buffer.getMagnitude (0, c.numFrames), 0.5f);
}

TEST_P (ImpulseResponseTest, LevelsAreClean)
{
    const auto recording = readRecording (file());
    ASSERT_TRUE (recording.has_value());
    for (const auto& channel : recording->channels)
    {
        const auto peakDb = toDb (peakOf (channel));
        EXPECT_GE (peakDb, -2.0);
        EXPECT_LE (peakDb, -0.5);
        EXPECT_LT (std::abs (meanOf (channel)), 1.0e-4) << "DC offset";
        // 4410 frames at 44100 Hz. The subtraction below is unsigned, so a channel must be at
        // least this long; the shortest in the table has 73176 frames.
        const auto lastFrames = static_cast<size_t> (0.1 * recording->sampleRate);
        EXPECT_LT (toDb (peakOf (channel, channel.size() - lastFrames)), -90.0) << "the last 100 ms";
    }
}

TEST_P (ImpulseResponseTest, DecayHasItsCharacter)
{
    const auto& c = GetParam();
    const auto recording = readRecording (file());
    ASSERT_TRUE (recording.has_value());

    // Centres are compared exactly, so a caller must pass the very value the analysis uses; a band
    // that is not found gives notMeasured.
    const auto t30At = [] (const ChannelReport& r, double centre)
    {
        for (const auto& band : r.bands)
            if (band.centre == centre)
                return band.t30;
        return notMeasured;
    };

    for (size_t ch = 0; ch < recording->channels.size(); ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch + 1));
        const auto report = analyseChannel (recording->channels[ch], recording->sampleRate);
        const auto mid500 = t30At (report, 500.0), mid1k = t30At (report, 1000.0);
        // The tolerance scales with the target: 2.75 s allows 2.3375 to 3.1625 s.
        EXPECT_NEAR (mid500, c.midT30, 0.15 * c.midT30);
        EXPECT_NEAR (mid1k, c.midT30, 0.15 * c.midT30);

        // Highs and lows are judged against this channel's measured mids, not the table's figure.
        // With mids of 2.6 and 2.8 s, highs must stay below 2.6 s and lows must exceed 2.8 s.
        const auto shortestMid = std::min (mid500, mid1k), longestMid = std::max (mid500, mid1k);
        if (c.highsDecayFaster)
        {
            for (const auto centre : { 4000.0, 8000.0 })
                EXPECT_LT (t30At (report, centre), shortestMid) << centre << " Hz";
        }
        if (c.lowsDecayLonger)
        {
            for (const auto centre : { 125.0, 250.0 })
                EXPECT_GT (t30At (report, centre), longestMid) << centre << " Hz";
        }
        if (c.reflectionGap)
        {
            EXPECT_GE (report.firstReflection, 0.015);
            EXPECT_LE (report.firstReflection, 0.025);
        }
    }

    // Needs a second channel, so only a stereo row may set this flag. The absolute value also
    // rejects a tail that is a polarity-inverted copy.
    if (c.decorrelatedTail)
    {
        EXPECT_LT (std::abs (lateCorrelation (recording->channels[0], recording->channels[1], recording->sampleRate)), 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P (Library, ImpulseResponseTest, testing::ValuesIn (impulseCases),
                          [] (const testing::TestParamInfo<ImpulseCase>& param) { return std::string (param.param.label); });

TEST (ImpulseGenerator, ReproducesTheCommittedFilesByteForByte)
{
    // TemporaryFile only picks an unused path and creates nothing there, so the generator is
    // handed a folder that does not exist yet.
    const juce::TemporaryFile folder;
    const auto generator = runProcess ({ MAROVINE_TOOLS_DIR "/marovine-impulses", folder.getFile().getFullPathName() });
    ASSERT_EQ (generator.exitCode, 0) << generator.output;

    // Catches extra files, which the loop over the expected names would miss.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) EmbeddedLists::impulseResponseFiles.size());
    for (const auto* fileName : EmbeddedLists::impulseResponseFiles)
    {
        SCOPED_TRACE (fileName);
        juce::MemoryBlock generated, committed;
        ASSERT_TRUE (folder.getFile().getChildFile (fileName).loadFileAsData (generated));
        ASSERT_TRUE (committedFolder.getChildFile (fileName).loadFileAsData (committed));
        EXPECT_TRUE (generated == committed);
    }
    // TemporaryFile's own clean-up cannot remove a folder that still has files in it.
    folder.getFile().deleteRecursively();
}

TEST (ImpulseGenerator, RefusesAMissingOutputFolderArgument)
{
    const auto generator = runProcess ({ MAROVINE_TOOLS_DIR "/marovine-impulses" });
    EXPECT_GT (generator.exitCode, 0);
    EXPECT_TRUE (generator.output.contains ("usage")) << generator.output;
}
} // namespace
