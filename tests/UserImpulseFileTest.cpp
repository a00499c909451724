// Reading the user's own impulse-response files: every kind the plug-in reads comes back with its
// channels, rate and samples; every damaged or unsuitable file is refused with the message of the
// rule it broke, and nothing changes; a user's copy of an embedded file prepares to exactly the
// samples of the embedded one.
#include "dsp/ImpulseResponse.h"
#include "state/ResourceCatalogue.h"
#include "state/ResponseLibrary.h"
#include "state/UserImpulseFile.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/RiffChunks.h"

#include <EmbeddedLists.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace
{
using namespace RiffChunks;
using Rule = UserImpulseFile::Rule;

// A missing chunk throws, so a helper that patches a file stops its test at once instead of
// writing through an empty offset. The offset returned is that of the chunk's body; the chunk's
// size field lies 4 bytes before it. The search is always made with false, as for RIFF files, so
// AIFF chunks need findChunk called directly.
size_t chunkOf (const juce::MemoryBlock& bytes, const char* id)
{
    const auto offset = findChunk (bytes, id, false);
    if (! offset)
        throw std::runtime_error (std::string ("no chunk ") + id);
    return *offset;
}

// The framework writes 32 bits as float: this turns such a file into 32-bit integer PCM.
juce::MemoryBlock asIntegerSamples (juce::MemoryBlock bytes)
{
    // The first two bytes of the fmt body are the format tag, and 1 means integer PCM. The header
    // must change together with the samples below, or a reader would take integers for floats.
    writeNumber (bytes, chunkOf (bytes, "fmt "), 2, false, 1);
    const auto data = chunkOf (bytes, "data");
    // The end comes from the chunk's own size, so chunks after the data are left as they are. A
    // tail shorter than 4 bytes is left too, because only whole samples are rewritten.
    for (auto offset = data; offset + 4 <= data + readNumber (bytes, data - 4, 4, false); offset += 4)
    {
        float sample;
        // The bits are copied into the float rather than converted: 0x3f800000 has to become 1.0,
        // not 1065353216.0.
        const auto bits = readNumber (bytes, offset, 4, false);
        std::memcpy (&sample, &bits, 4);
        // The product is taken in double because 2147483647 has no exact float: it would round up
        // to 2147483648, and a sample of 1.0 would overflow. Here 1.0 gives 2147483647, -1.0 gives
        // -2147483647 and 0.5 gives 1073741824. Samples must lie within -1 to 1.
        writeNumber (bytes, offset, 4, false, (std::uint32_t) (std::int32_t) std::lround ((double) sample * 2147483647.0));
    }
    return bytes;
}

// A number in a WAV header, at an offset from a chunk's body (its size is 4 bytes before).
juce::MemoryBlock patched (juce::MemoryBlock bytes, const char* chunk, int offset, int size, std::uint32_t value)
{
    // The sum is signed so that an offset may be negative: -4 reaches the chunk's size. In the fmt
    // body the channels are at 2, the rate at 4 and the bits per sample at 14.
    writeNumber (bytes, (size_t) ((int) chunkOf (bytes, chunk) + offset), size, false, value);
    return bytes;
}

// Writes the float's bit pattern over the first 4 bytes of the data, so the file must already hold
// 32-bit float samples. Patching after encoding keeps a NaN, an infinity or a denormal exactly as
// given, whatever an encoder would do with it.
juce::MemoryBlock withFirstSample (juce::MemoryBlock bytes, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, 4);
    return patched (std::move (bytes), "data", 0, 4, bits);
}

// A chunk whose header claims far more bytes than follow it, inside the RIFF form.
juce::MemoryBlock withOverlongChunk (juce::MemoryBlock bytes, const char* id)
{
    juce::MemoryOutputStream chunk;
    chunk.write (id, 4);
    // The header claims 4294967280 bytes while 64 follow, so the appended chunk takes 72 bytes in
    // the file: 4 of id, 4 of size and the 64 zeros.
    chunk.writeInt ((int) 0xfffffff0u);
    chunk.writeRepeatedByte (0, 64);
    bytes.append (chunk.getData(), chunk.getDataSize());
    // The form's size leaves out the 8 bytes of its own header. It has to grow with the file, or
    // the new chunk would lie outside the form: a file of 1000 bytes becomes 1072 long and states
    // 1064.
    writeNumber (bytes, 4, 4, false, (std::uint32_t) bytes.getSize() - 8);
    return bytes;
}

// A new buffer's samples are not initialised, so it is cleared before use. A length of zero is
// allowed and makes the file without audio.
juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    return buffer;
}

// Takes bytes off the end and leaves the header's sizes alone, so these now promise more than the
// file holds. The number must not exceed the block's size, since the unsigned subtraction would
// wrap round to a huge size.
juce::MemoryBlock cut (juce::MemoryBlock bytes, size_t numBytes)
{
    bytes.setSize (bytes.getSize() - numBytes);
    return bytes;
}

// Every file of the folder with its bytes (as text, which compares empty files too).
std::map<juce::String, std::string> snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // An empty block may have no pointer to give, and a string must not be built from a null
        // one. The key is the bare name, so two files of one name in different subfolders would
        // share an entry; the test that uses this keeps its files directly in the folder.
        files[file.getFileName()] = bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }
    return files;
}

// The framework makes a new fixture for each test, so each test gets a folder of its own and
// nothing is left over from the one before.
class UserImpulseFileTest : public testing::Test
{
protected:
    // A fatal failure here skips the test's body, so no test goes on without its folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        // Given no bytes, the framework would delete the file rather than write it empty.
        const auto file = folder.getChildFile (name);
        // A failed write throws, since the fatal assertion macros work only in functions that
        // return nothing. Without it, a file that was never written could pass for one that the
        // reader refused.
        if (! (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize())))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
        return file;
    }

    // This settles only the path, a name not yet taken; SetUp creates the folder itself.
    const juce::File folder = temporaryHomeFolder().getNonexistentChildFile ("user-impulses", "", false);
};

// One row of the table. The bytes are made by a function, so each file is built only when its turn
// comes. The functions capture the test's locals by reference and must not outlive it.
struct BadFile
{
    const char* name;
    std::function<std::optional<juce::MemoryBlock>()> make; // nothing: no file of that name
    Rule broken;
    const char* saying;
};

TEST_F (UserImpulseFileTest, RefusesEachBadFileWithTheMessageOfTheRuleItBrokeAndChangesNothing)
{
    // Half a second at 44100 Hz is 22050 frames. As 16-bit stereo that is 88200 bytes of samples,
    // so cutting off 44100 bytes leaves half of them.
    const auto stereo = decayingNoise (2, 44100.0, 0.5);
    const auto good16 = [&] { return wav (stereo, 44100.0, 16); };
    const auto goodFloat = [&] { return wav (stereo, 44100.0, 32); };
    const auto good24Aiff = [&] { return encode (juce::AiffAudioFormat(), stereo, 44100.0, 24); };
    const auto none = [] { return std::optional<juce::MemoryBlock>(); };

    // The space before a zero in the expected words matters: "0 Hz" alone would also be found in
    // "1000000 Hz". The denormal sample, 1.0e-40, lies below the smallest normal float, about
    // 1.18e-38, yet is not zero, so comparing samples with zero would not be enough to refuse that
    // file.
    const BadFile cases[] = {
        { "missing.wav", none, Rule::opens, "cannot be opened" },
        { "empty.wav", [] { return juce::MemoryBlock ("", 0); }, Rule::hasBytes, "no bytes" },
        { "text.wav", [] { return juce::MemoryBlock ("An impulse response, honest.\n", 29); }, Rule::isReadableAudio, "WAV or AIFF" },
        { "cut-by-a-second.wav", [&] { return cut (good16(), 44100); }, Rule::isWhole, "cut short" },
        { "cut-by-two-bytes.wav", [&] { return cut (good16(), 2); }, Rule::isWhole, "cut short" },
        { "metadata-chunk-past-the-end.wav", [&] { return withOverlongChunk (good16(), "smpl"); }, Rule::isWhole, "cut short" },
        { "metadata-chunk-header-at-the-form-end.wav", [&]
          {
              auto bytes = good16();
              // The end is noted before the chunk is added, because withOverlongChunk sets the
              // form's size to take in the whole chunk. For a good file of 1000 bytes that size is
              // first 1064, then 993 is written over it, so the form ends at byte 1001.
              const auto formEnd = (std::uint32_t) bytes.getSize();
              bytes = withOverlongChunk (bytes, "smpl");
              // The form's size reaches one byte into the chunk: the framework's reader still reads it.
              writeNumber (bytes, 4, 4, false, formEnd + 1 - 8);
              return bytes;
          },
          Rule::isWhole, "cut short" },
        { "cut-by-two-bytes.aiff", [&] { return cut (good24Aiff(), 2); }, Rule::isWhole, "cut short" },
        { "rate-zero.aiff", [&]
          {
              // The rate, an 80-bit float, follows the channels, frames and bits in the common chunk.
              auto bytes = good24Aiff();
              // chunkOf searches with false, as for RIFF, so this AIFF file needs its own search
              // with true and its own check for a missing chunk.
              const auto common = findChunk (bytes, "COMM", true);
              if (! common)
                  throw std::runtime_error ("no common chunk");
              // Channels take 2 bytes, frames 4 and bits 2, so the rate starts at 8 and its ten
              // bytes end at 17. With all ten zero, the 80-bit float is zero.
              for (size_t i = 8; i < 18; ++i)
                  bytes[*common + i] = 0;
              return bytes;
          },
          Rule::plausibleSampleRate, " 0 Hz" },
        { "zero-length.wav", [] { return wav (silence (2, 0), 44100.0, 16); }, Rule::hasAudio, "length is zero" },
        { "rate-zero.wav", [&] { return patched (good16(), "fmt ", 4, 4, 0); }, Rule::plausibleSampleRate, " 0 Hz" },
        { "rate-a-megahertz.wav", [&] { return patched (good16(), "fmt ", 4, 4, 1000000); }, Rule::plausibleSampleRate, "1000000 Hz" },
        { "channels-zero.wav", [&] { return patched (good16(), "fmt ", 2, 2, 0); }, Rule::plausibleChannelCount, " 0 channels" },
        { "channels-40000.wav", [&] { return patched (good16(), "fmt ", 2, 2, 40000); }, Rule::plausibleChannelCount, "40000 channels" },
        { "bits-zero.wav", [&] { return patched (good16(), "fmt ", 14, 2, 0); }, Rule::supportedBitDepth, "(0 bits)" },
        { "bits-twelve.wav", [&] { return patched (good16(), "fmt ", 14, 2, 12); }, Rule::supportedBitDepth, "(12 bits)" },
        { "bits-twenty.wav", [&] { return patched (good16(), "fmt ", 14, 2, 20); }, Rule::supportedBitDepth, "(20 bits)" },
        { "three-channels.wav", [] { return wav (decayingNoise (3, 44100.0, 0.5), 44100.0, 24); }, Rule::oneTwoOrFourChannels, "has 3 channels" },
        { "five-channels.wav", [] { return wav (decayingNoise (5, 44100.0, 0.2), 44100.0, 16); }, Rule::oneTwoOrFourChannels, "has 5 channels" },
        { "not-a-number.wav", [&] { return withFirstSample (goodFloat(), std::numeric_limits<float>::quiet_NaN()); }, Rule::finiteSamples, "not numbers" },
        { "infinite.wav", [&] { return withFirstSample (goodFloat(), std::numeric_limits<float>::infinity()); }, Rule::finiteSamples, "not numbers" },
        { "thirty-one-seconds.wav", [] { return wav (decayingNoise (1, 44100.0, 31.0), 44100.0, 16); }, Rule::atMostThirtySeconds, "lasts 31.0 s" },
        { "all-zeros.wav", [] { return wav (silence (2, 48000), 48000.0, 24); }, Rule::hasSound, "no sound" },
        { "denormals.wav", [] { return withFirstSample (wav (silence (1, 4800), 48000.0, 32), 1.0e-40f); }, Rule::hasSound, "no sound" },
    };

    std::map<Rule, juce::String> messages;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        const auto file = bytes ? write (c.name, *bytes) : folder.getChildFile (c.name);
        // Taken after the file is written and before it is read, so any difference found later
        // comes from the read.
        const auto before = snapshot (folder);

        const auto result = UserImpulseFile::read (file);
        // The maps are compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of
        // whole audio files on a mismatch. This must come before the file is deleted.
        EXPECT_TRUE (snapshot (folder) == before);
        file.deleteFile();
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        if (refusal == nullptr)
        {
            ADD_FAILURE() << "accepted";
            // There is no refusal to look at, so this case ends here, but the remaining ones still
            // run.
            continue;
        }
        EXPECT_EQ (refusal->broken, c.broken) << refusal->message;
        EXPECT_TRUE (refusal->message.contains (c.saying)) << refusal->message;
        EXPECT_TRUE (refusal->message.contains (c.name)) << refusal->message;
        // The file's name is taken out so that two rules with the same wording cannot look
        // different just because their files differ. Several cases break the same rule, and
        // emplace keeps the first message for each.
        messages.emplace (refusal->broken, refusal->message.replace (c.name, {}));
    }

    // Every rule speaks in words of its own.
    std::set<juce::String> distinct;
    // The insertion fails when the same text is already there, which means two rules share their
    // words. Only rules broken by the table above take part; those for folders and for devices and
    // pipes have tests of their own.
    for (const auto& [rule, message] : messages)
        EXPECT_TRUE (distinct.insert (message).second) << message;
}

// The name is more than a label: the test looks for "float", ".aif" and "rf64" in it to choose how
// the file is made. A new row must carry the right words.
struct GoodFile
{
    const char* name;
    int bits;
    int channels;
    double rate;
};

TEST_F (UserImpulseFileTest, ReadsEveryKindOfFileThePlugInTakesWithItsChannelsRateAndSamples)
{
    const GoodFile cases[] = {
        { "16-bit-mono-44k1.wav", 16, 1, 44100.0 },
        { "24-bit-stereo-48k.wav", 24, 2, 48000.0 },
        { "32-bit-integer-stereo-96k.wav", 32, 2, 96000.0 },
        { "32-bit-float-mono-48k.wav", 32, 1, 48000.0 },
        { "32-bit-float-stereo-44k1.wav", 32, 2, 44100.0 },
        { "16-bit-stereo-96k.aiff", 16, 2, 96000.0 },
        { "24-bit-mono-44k1.aif", 24, 1, 44100.0 },
        { "24-bit-stereo-48k.aiff", 24, 2, 48000.0 },
        { "24-bit-true-stereo-48k.wav", 24, 4, 48000.0 },
        { "24-bit-stereo-48k-rf64.wav", 24, 2, 48000.0 },
        { "32-bit-float-mono-96k-rf64.wav", 32, 1, 96000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String name (c.name);
        const auto audio = decayingNoise (c.channels, c.rate, 0.25);
        const auto isFloat = name.contains ("float");
        // The search for ".aif" finds ".aiff" as well, so both endings go to the AIFF encoder.
        auto bytes = name.contains (".aif") ? encode (juce::AiffAudioFormat(), audio, c.rate, c.bits) : wav (audio, c.rate, c.bits);
        if (c.bits == 32 && ! isFloat)
            bytes = asIntegerSamples (bytes);
        if (name.contains ("rf64"))
            bytes = asRf64 (bytes);

        const auto result = UserImpulseFile::read (write (name, bytes));

        // The text after the assertion is evaluated only when it fails, which is when the result
        // holds a refusal. Evaluated on success, std::get would throw.
        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (result)) << std::get<UserImpulseFile::Refusal> (result).message;
        const auto& read = std::get<UserImpulseFile::Audio> (result);
        EXPECT_EQ (read.fileName, name);
        EXPECT_EQ (read.sampleRate, c.rate);
        ASSERT_EQ (read.samples.getNumChannels(), c.channels);
        ASSERT_EQ (read.samples.getNumSamples(), audio.getNumSamples());
        // Integer files may differ by one step of their bit depth, 2 to the power of 1 - bits:
        // 2^-15, about 0.00003, for 16 bits and 2^-23 for 24. Float files must come back exactly,
        // so their tolerance is zero.
        const auto step = isFloat ? 0.0f : std::ldexp (1.0f, 1 - c.bits);
        // The assertion ends the test at the first wrong sample, rather than reporting thousands.
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (read.samples.getSample (channel, i), audio.getSample (channel, i), step) << "channel " << channel << ", sample " << i;
    }
}

// A folder chosen by mistake is called a folder; a name that holds line breaks or other control
// characters is shown on one line in every message.
TEST_F (UserImpulseFileTest, SaysAFolderIsAFolderAndNamesEveryFileOnOneLine)
{
    // The folder bears a sound file's ending, so its name alone cannot give it away.
    const auto subfolder = folder.getChildFile ("Responses.wav");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto result = UserImpulseFile::read (subfolder);
    const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->broken, Rule::isFile);
    EXPECT_TRUE (refusal->message.contains ("Responses.wav") && refusal->message.contains ("is a folder")) << refusal->message;

    // Besides the line feed, carriage return and tab, this looks for Unicode's next line, line
    // separator and paragraph separator, which can break a line of text too.
    const auto breaksLines = [] (const juce::String& text)
    { return text.containsAnyOf (juce::String::fromUTF8 ("\n\r\t\u0085\u2028\u2029")); };
    for (const auto* name : { "Hall\n2.wav", "Hall\r\n2.wav", "Hall\t2.wav", "Hall\u00852.wav", "Hall\u20282.wav" })
    {
        const auto message = UserImpulseFile::refuse (Rule::opens, juce::String::fromUTF8 (name)).message;
        EXPECT_FALSE (breaksLines (message)) << message;
        // The control characters are dropped, not replaced with spaces, and a carriage return with
        // its line feed leaves nothing behind either.
        EXPECT_TRUE (message.contains ("Hall2.wav")) << message;
    }
#if ! JUCE_WINDOWS
    // The same rule checked through a real read. Windows does not allow a line break in a file
    // name, so this part is left out there.
    const auto broken = UserImpulseFile::read (write ("Two\nlines.wav", juce::MemoryBlock ("words", 5)));
    ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Refusal> (broken));
    EXPECT_TRUE (std::get<UserImpulseFile::Refusal> (broken).message.contains ("Twolines.wav"));
#endif
}

#if ! JUCE_WINDOWS
// A device could give bytes for ever and a pipe wait for a writer: neither is opened.
TEST_F (UserImpulseFileTest, RefusesDevicesAndPipesWithoutOpeningThem)
{
    const auto pipe = folder.getChildFile ("Pipe.wav");
    // Nothing ever opens the pipe for writing, so a reader that opened it in the usual blocking
    // way would hang the test rather than fail it.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& file : { pipe, juce::File ("/dev/zero") })
    {
        const auto result = UserImpulseFile::read (file);
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        ASSERT_NE (refusal, nullptr) << file.getFullPathName();
        EXPECT_EQ (refusal->broken, Rule::isOrdinaryFile);
        EXPECT_TRUE (refusal->message.contains (file.getFileName()) && refusal->message.contains ("not an ordinary file")) << refusal->message;
    }
}
#endif

// The state refers to a file by its path, size and the hash of the very bytes its samples came from.
TEST_F (UserImpulseFileTest, SaysWhereItsSamplesCameFromAndTheHashOfTheirBytes)
{
    const auto bytes = wav (decayingNoise (2, 48000.0, 0.1), 48000.0, 24);
    const auto file = write ("Source.wav", bytes);
    const auto result = UserImpulseFile::read (file);
    const auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->source.file, file);
    EXPECT_EQ (audio->source.numBytes, (juce::int64) bytes.getSize());
    // The expected hash is taken from the bytes in memory, not from the file read again, so it
    // also shows that the reader hashed the whole file unchanged.
    EXPECT_EQ (audio->source.hash, ResponseLibrary::hashOf (bytes.getData(), bytes.getSize()));

    // Bytes decoded from memory come from no file, so their source stays at its default even
    // though a name is given.
    const auto decoded = UserImpulseFile::decode (bytes.getData(), bytes.getSize(), "Source.wav");
    EXPECT_EQ (std::get<UserImpulseFile::Audio> (decoded).source, UserImpulseFile::Source {});
}

// Users keep their responses in folders named in their own languages, deep inside their projects,
// and on Linux in names that Windows could not hold.
TEST_F (UserImpulseFileTest, ReadsFilesWhateverTheirPathsAreNamedAndHoweverDeepTheyLie)
{
    juce::String deep;
    // Each level adds 49 characters: 8 for "level 0 ", 40 for the x's and 1 for the slash. Six
    // levels make 294, so the path passes 260 wherever the temporary folder lies, while no single
    // folder name is overlong.
    for (int level = 0; level < 6; ++level)
        deep << "level " << level << " " << juce::String::repeatedString ("x", 40) << "/";

    juce::StringArray names { juce::String::fromUTF8 ("d\u00efr \u00fcn\u00efc\u00f6d\u00e9/my hall \u00e9.wav"),
                              juce::String::fromUTF8 ("\u30db\u30fc\u30eb/\u6b8b\u97ff.wav"),
                              deep + "deep.wav" };
   #if ! JUCE_WINDOWS
    // Windows reserves the characters < > : " | ? and * in file names, so this name is tried only
    // elsewhere. It is added last, which keeps the deep path at index 2 for the check at the end.
    names.add ("a<b>c:d\"e|f?g*h .wav");
   #endif
    const auto audio = decayingNoise (2, 48000.0, 0.1);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // The names contain folders, and these are made before the file is written into them.
        ASSERT_TRUE (folder.getChildFile (name).getParentDirectory().createDirectory());
        const auto file = write (name, wav (audio, 48000.0, 24));

        const auto result = UserImpulseFile::read (file);

        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (result)) << std::get<UserImpulseFile::Refusal> (result).message;
        const auto& read = std::get<UserImpulseFile::Audio> (result);
        // The reader gives the last part of the path alone, not the folders that the name in the
        // list includes.
        EXPECT_EQ (read.fileName, file.getFileName());
        EXPECT_EQ (read.samples.getNumSamples(), audio.getNumSamples());
    }
    // Makes sure that the deep path really is longer than 260 characters, the classic limit for a
    // path on Windows; otherwise the case would prove nothing.
    EXPECT_GT (folder.getChildFile (names[2]).getFullPathName().length(), 260);
}

TEST_F (UserImpulseFileTest, AUserCopyOfEachEmbeddedFilePreparesToExactlyTheEmbeddedSamples)
{
    for (const auto* fileName : EmbeddedLists::impulseResponseFiles)
    {
        const auto resource = findResourceByFileName (fileName);
        ASSERT_TRUE (resource) << fileName;
        // The embedded bytes are written out unchanged and read back as a user's file, so both
        // routes start from the same bytes.
        const auto result = UserImpulseFile::read (write (fileName, juce::MemoryBlock (resource.data, (size_t) resource.size)));
        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (result)) << std::get<UserImpulseFile::Refusal> (result).message;
        const auto& copy = std::get<UserImpulseFile::Audio> (result);

        // Whatever rate a file has, at least two of these three differ from it, so the comparison
        // covers conversion to the host's rate.
        for (const auto hostRate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (fileName) + " at " + juce::String (hostRate) + " Hz");
            // The first call decodes the embedded bytes itself, while the second starts from
            // samples and a rate that the user's reader has already decoded.
            const auto embedded = ImpulseResponse::prepare (resource.data, (size_t) resource.size, hostRate);
            const auto user = ImpulseResponse::prepare (copy.samples, copy.sampleRate, hostRate);
            // Two results that were empty or one sample long would agree without showing anything.
            ASSERT_GT (embedded.getNumSamples(), 1);
            ASSERT_EQ (user.getNumChannels(), embedded.getNumChannels());
            // Channels and lengths are asserted first because the comparison below takes both
            // counts from the embedded response and would otherwise read past the end of a shorter
            // copy.
            ASSERT_EQ (user.getNumSamples(), embedded.getNumSamples());
            // The bytes are compared with no tolerance, so a difference in the last bit of one
            // sample fails, and so does a negative zero in place of a positive one.
            for (int channel = 0; channel < embedded.getNumChannels(); ++channel)
                EXPECT_EQ (std::memcmp (user.getReadPointer (channel), embedded.getReadPointer (channel), sizeof (float) * (size_t) embedded.getNumSamples()), 0);
        }
    }
}
} // namespace
