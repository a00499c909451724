// Hostile and odd files at the edges: every one gets a true answer quickly, naming the rule it broke
// (or plays); only ordinary files are opened, and a file that is slow to read holds up neither
// another space's load nor the loader's end; a file that changes while it is read is refused; the
// stored copy of a file is refused in the file's own words; the WAV kinds other tools write read
// sample for sample.
#include "dsp/ImpulseResponse.h"
#include "dsp/SignalChain.h"
#include "state/ResponseLibrary.h"
#include "state/SpaceLoader.h"
#include "state/StoredImpulse.h"
#include "state/UserImpulseFile.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/RiffChunks.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace RiffChunks;
using Rule = UserImpulseFile::Rule;
using Clock = std::chrono::steady_clock;

// A bound that only a hang or a wait for a writer crosses, not a measure of speed.
constexpr double generousSeconds = 2.0;

// Measured on a steady clock, so a change of the system's time while a test runs cannot stretch or
// shrink the result.
double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// Gives the offset of a chunk's body, just past its four-byte id and four-byte size, so the size
// field lies at the result minus 4. A missing chunk throws, which fails the test by name instead
// of patching bytes at a wrong place. AIFF needs bigEndian set, WAV does not.
size_t bodyOf (const juce::MemoryBlock& bytes, const char* id, bool bigEndian = false)
{
    const auto offset = findChunk (bytes, id, bigEndian);
    if (! offset)
        throw std::runtime_error (std::string ("no chunk ") + id);
    return *offset;
}

// A 32-bit float WAV: a click of that peak over a short, quiet tail a hundred dB under it.
juce::MemoryBlock clickOf (float peak)
{
    auto audio = decayingNoise (1, 48000.0, 0.05);
    // A factor of 1e-5 is the hundred dB. Even for the largest float, about 3.4e38, the gain stays
    // finite at about 3.4e33.
    audio.applyGain (peak * 1.0e-5f);
    // Set after the gain, or the click would be scaled down along with the tail.
    audio.setSample (0, 0, peak);
    return wav (audio, 48000.0, 32);
}

// What numpy and scipy write by default: 64-bit float samples (format 3).
juce::MemoryBlock doublesWav (const std::vector<std::vector<double>>& channels, int rate)
{
    // The first channel sets the frame count, so there must be at least one channel and none may
    // be shorter than the first.
    const auto numChannels = (int) channels.size();
    const auto numFrames = channels.front().size();
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The 36 counts what follows this field before the samples: 4 for WAVE, 8 + 16 for the format
    // chunk and 8 for the data chunk's header. Two channels of 9600 frames hold 153600 bytes, so
    // 153636 is written.
    out.writeInt ((int) (36 + numFrames * (size_t) numChannels * 8));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);
    out.writeShort ((short) numChannels);
    out.writeInt (rate);
    // Bytes per second, then below it bytes per frame: stereo at 48000 Hz gives 768000 and 16.
    out.writeInt (rate * numChannels * 8);
    out.writeShort ((short) (numChannels * 8));
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt ((int) (numFrames * (size_t) numChannels * 8));
    // Frames are the outer loop because WAV interleaves its channels: the first sample of each
    // channel, then the second of each.
    for (size_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
            out.writeDouble (channel[frame]);
    return out.getMemoryBlock();
}

// Widens the samples and scales them in double precision, so a scale can take them where floats
// cannot go: 1 + 1e-12 leaves a difference too fine for a float, and 1e300 lies far beyond a
// float's range. A scale of 1 keeps the values exact.
std::vector<std::vector<double>> doublesOf (const juce::AudioBuffer<float>& audio, double scale)
{
    std::vector<std::vector<double>> channels ((size_t) audio.getNumChannels());
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            // Doubles that no float holds exactly, so that their rounding is seen.
            channels[(size_t) channel].push_back ((double) audio.getSample (channel, i) * scale);
    return channels;
}

// A WAV as a recorder that could not go back writes it: the form's and the samples' sizes unknown.
juce::MemoryBlock streamed (juce::MemoryBlock bytes, std::uint32_t unknownSize)
{
    // Offset 4 is the form's size, right after the RIFF id. The block was taken by value, so the
    // caller's WAV keeps its true sizes.
    writeNumber (bytes, 4, 4, false, unknownSize);
    writeNumber (bytes, bodyOf (bytes, "data") - 4, 4, false, unknownSize);
    return bytes;
}

// Packs bytes as a stored copy carries them before Base64.
juce::MemoryBlock zlibOf (const juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out;
    {
        // The compressor writes its last bytes when it is destroyed, so it has a scope of its own.
        // Taking the block while it still lived could give a stream cut short.
        juce::GZIPCompressorOutputStream zlib (out);
        zlib.write (bytes.getData(), bytes.getSize());
    }
    return out.getMemoryBlock();
}

// Gives a test a folder of its own, made before the body runs and deleted with its contents
// afterwards. The folder and write() are public because the case makers reach them through a
// reference to this base class, where a derived test may not use protected members.
class OddFilesTest : public testing::Test
{
public:
    // Replaces a file of the same name, so a test can restore one that it changed. Failure throws,
    // because the ASSERT macros cannot be used in a function that returns a value.
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
        return file;
    }

    // The name is chosen once, when the fixture is built, and is one not in use then, so the
    // deletion in TearDown does not take a folder that was there before.
    const juce::File folder = temporaryHomeFolder().getNonexistentChildFile ("hostile-files", "", false);

protected:
    // A failed assertion here skips the test's body, so no case runs without its folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

// One row of the table below: how to make the file and which answer its read must give.
struct HostileCase
{
    const char* name;
    // Given the suggested path in the test's folder, it returns the path to read. That may be
    // another one, as with the device file.
    std::function<juce::File (const OddFilesTest&, const juce::File&)> make;
    std::optional<Rule> broken; // nothing: the file plays
    // Part of the refusal's message. It is not looked at when the file plays.
    const char* saying;
};

// Makes the files one after another, times the read alone, then checks either that the audio can
// be prepared for playing or that the refusal names the expected rule in one line.
TEST_F (OddFilesTest, EachHostileFileGetsATrueAnswerQuickly)
{
    const auto stereo = decayingNoise (2, 48000.0, 0.2);
    // Turns a maker of bytes into a maker of a file. The bytes are built when their case comes up,
    // not when the table is, and outside the timed part.
    const auto bytesFile = [] (std::function<juce::MemoryBlock()> bytes)
    { return [bytes] (const OddFilesTest& test, const juce::File& file) { return test.write (file.getFileName(), bytes()); }; };
    // The peak is captured by value in the inner function, since that function is called long
    // after this one has returned.
    const auto huge = [&] (float peak) { return bytesFile ([peak] { return clickOf (peak); }); };

    // Neighbouring rows mark out the limits. A peak of 1e18 plays and 1e19 does not. The long path
    // repeats a 17-character folder name 246 times, 4182 characters, which is more than the 4096
    // that Linux allows.
    const std::vector<HostileCase> cases {
#if ! JUCE_WINDOWS
        { "pipe.wav", [] (const OddFilesTest&, const juce::File& file)
          {
              // Nothing ever opens this pipe for writing, so a plain blocking open for reading
              // would wait without end.
              if (mkfifo (file.getFullPathName().toRawUTF8(), 0600) != 0)
                  throw std::runtime_error ("no pipe");
              return file;
          },
          Rule::isOrdinaryFile, "not an ordinary file" },
        { "zero", [] (const OddFilesTest&, const juce::File&) { return juce::File ("/dev/zero"); }, Rule::isOrdinaryFile, "not an ordinary file" },
        { "long path", [] (const OddFilesTest&, const juce::File& file)
          { return file.getChildFile (juce::String::repeatedString ("long-folder-name/", 246) + "Hall.wav"); },
          Rule::pathFitsTheSystem, "characters long" },
#endif
        { "four-billion-frames.aiff", bytesFile ([&]
          {
              auto bytes = encode (juce::AiffAudioFormat(), stereo, 48000.0, 24);
              // An AIFF's COMM body starts with a two-byte channel count, so the frame count is at
              // offset 2, big-endian. 4294967295 frames at 48000 Hz last 89478.5 s, the figure the
              // message must show.
              writeNumber (bytes, bodyOf (bytes, "COMM", true) + 2, 4, true, 0xffffffffu);
              return bytes;
          }),
          Rule::atMostThirtySeconds, "lasts 89478.5 s" },
        { "more-frames-than-held.aiff", bytesFile ([&]
          {
              auto bytes = encode (juce::AiffAudioFormat(), stereo, 48000.0, 24);
              // Claims one second where the file holds 0.2 s, or 9600 frames. One second is well
              // within the thirty allowed, so the missing samples are what must be noticed.
              writeNumber (bytes, bodyOf (bytes, "COMM", true) + 2, 4, true, 48000);
              return bytes;
          }),
          Rule::isWhole, "cut short" },
        { "peak-1e18.wav", huge (1.0e18f), std::nullopt, "" },
        { "peak-1e19.wav", huge (1.0e19f), Rule::samplesOfSoundSize, "too large to be sound" },
        { "peak-1e30.wav", huge (1.0e30f), Rule::samplesOfSoundSize, "too large to be sound" },
        { "peak-largest-float.wav", huge (std::numeric_limits<float>::max()), Rule::samplesOfSoundSize, "too large to be sound" },
        { "peak-minus-largest-float.wav", huge (-std::numeric_limits<float>::max()), Rule::samplesOfSoundSize, "too large to be sound" },
        { "64-bit-float.wav", bytesFile ([&] { return doublesWav (doublesOf (stereo, 1.0 + 1.0e-12), 48000); }), std::nullopt, "" },
        { "64-bit-float-nan.wav", bytesFile ([&]
          {
              auto samples = doublesOf (stereo, 1.0);
              // One bad sample, in the second channel and past the first frame, so a check of the
              // first channel or the first sample alone would miss it.
              samples[1][7] = std::numeric_limits<double>::quiet_NaN();
              return doublesWav (samples, 48000);
          }),
          Rule::finiteSamples, "not numbers" },
        { "64-bit-float-beyond-float.wav", bytesFile ([&] { return doublesWav (doublesOf (stereo, 1.0e300), 48000); }), Rule::samplesOfSoundSize, "too large to be sound" },
        { "64-bit-float-infinite.wav", bytesFile ([&]
          {
              auto samples = doublesOf (stereo, 1.0);
              // An infinity in the file counts as not a number. The row above, scaled by 1e300,
              // holds finite doubles that merely exceed a float, and must be called too large
              // instead.
              samples[0][3] = -std::numeric_limits<double>::infinity();
              return doublesWav (samples, 48000);
          }),
          Rule::finiteSamples, "not numbers" },
        { "8-bit.wav", bytesFile ([&] { return wav (stereo, 48000.0, 8); }), std::nullopt, "" },
        { "streamed-size-zero.wav", bytesFile ([&] { return streamed (wav (stereo, 48000.0, 24), 0); }), std::nullopt, "" },
        { "streamed-size-all-ones.wav", bytesFile ([&] { return streamed (wav (stereo, 48000.0, 24), 0xffffffffu); }), std::nullopt, "" },
        { "streamed-nothing.wav", bytesFile ([&] { return streamed (wav (juce::AudioBuffer<float> (2, 0), 48000.0, 24), 0xffffffffu); }), Rule::hasAudio, "length is zero" },
        { "thirty-seconds-claimed-over-one.wav", bytesFile ([&]
          {
              auto bytes = wav (stereo, 48000.0, 16);
              // A 16-bit stereo frame takes 4 bytes, so this claims 5760000 bytes, exactly thirty
              // seconds, over the 38400 that are there. Being at the length limit and not past it,
              // the file must be refused for being cut short.
              writeNumber (bytes, bodyOf (bytes, "data") - 4, 4, false, 30 * 48000 * 4);
              return bytes;
          }),
          Rule::isWhole, "cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made before the clock starts, so the time to encode and write the file does not count
        // against the read.
        const auto file = c.make (*this, folder.getChildFile (c.name));
        const auto start = Clock::now();
        const auto result = UserImpulseFile::read (file);
        EXPECT_LT (secondsSince (start), generousSeconds);

        if (! c.broken)
        {
            // The streamed text is evaluated only when the assertion fails, which is when the
            // result does hold a refusal.
            ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (result)) << std::get<UserImpulseFile::Refusal> (result).message;
            // It plays: prepared at the host's rate it is sound, not silence.
            const auto& audio = std::get<UserImpulseFile::Audio> (result);
            const auto prepared = ImpulseResponse::prepare (audio.samples, audio.sampleRate, 48000.0);
            ASSERT_GT (prepared.getNumSamples(), 0);
            EXPECT_GT (prepared.getMagnitude (0, prepared.getNumSamples()), 1.0e-3f);
            // Needed beside the check above, which an infinite magnitude would pass.
            EXPECT_TRUE (std::isfinite (prepared.getMagnitude (0, prepared.getNumSamples())));
            continue;
        }
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        // Ends the test here if the file was accepted, as the lines below follow the pointer.
        ASSERT_NE (refusal, nullptr) << "accepted";
        EXPECT_EQ (refusal->broken, *c.broken) << refusal->message;
        EXPECT_TRUE (refusal->message.contains (c.saying)) << refusal->message;
        // One line that starts with the file's name, as a tool prints it.
        EXPECT_TRUE (refusal->message.startsWith (juce::String::fromUTF8 ("\u201c") + file.getFileName())) << refusal->message;
        EXPECT_FALSE (refusal->message.containsAnyOf ("\r\n")) << refusal->message;
    }
}

// The kinds other tools write come back as written: 64-bit samples rounded to floats, 8-bit ones
// on their steps, a streamed WAV as the same WAV with its sizes.
TEST_F (OddFilesTest, WavKindsOtherToolsWriteReadSampleForSample)
{
    const auto audio = decayingNoise (2, 44100.0, 0.3);
    // A change of one part in 1e9 is far finer than the spacing of floats, about one part in 1e7,
    // so reading must round and not merely copy.
    const auto doubles = doublesOf (audio, 1.0 + 1.0e-9);
    const auto eightBit = wav (audio, 44100.0, 8);
    // Decodes straight from memory, with no file involved. A refusal is thrown with its message,
    // so the test fails with the reason.
    const auto asRead = [&] (const juce::MemoryBlock& bytes)
    {
        auto result = UserImpulseFile::decode (bytes.getData(), bytes.getSize(), "Kind.wav");
        if (! std::holds_alternative<UserImpulseFile::Audio> (result))
            throw std::runtime_error (std::get<UserImpulseFile::Refusal> (result).message.toStdString());
        return std::get<UserImpulseFile::Audio> (std::move (result));
    };

    const auto read64 = asRead (doublesWav (doubles, 44100));
    EXPECT_EQ (read64.bitsPerSample, 64);
    EXPECT_TRUE (read64.floatingPoint);
    EXPECT_EQ (read64.sampleRate, 44100.0);
    ASSERT_EQ (read64.samples.getNumChannels(), 2);
    // Fatal on a mismatch, because the loops below index the samples read by the length of the
    // source.
    ASSERT_EQ (read64.samples.getNumSamples(), audio.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (read64.samples.getSample (channel, i), (float) doubles[(size_t) channel][(size_t) i]) << channel << ", " << i;

    // 8-bit WAV samples are unsigned, 128 being silence: each is a step of 1/128.
    const auto read8 = asRead (eightBit);
    EXPECT_EQ (read8.bitsPerSample, 8);
    ASSERT_EQ (read8.samples.getNumSamples(), audio.getNumSamples());
    const auto data = bodyOf (eightBit, "data");
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Samples are interleaved, so frame i of a channel is at 2 * i + channel. The cast to
            // an unsigned byte matters where char is signed: 192 would otherwise come out as -64.
            const auto stored = (int) (std::uint8_t) eightBit[data + (size_t) (2 * i + channel)];
            // A stored 192 gives 64 / 128 = 0.5, 0 gives -1 and 255 gives 0.9921875. These are
            // exact in a float, so the comparison needs no tolerance.
            ASSERT_EQ (read8.samples.getSample (channel, i), (float) (stored - 128) / 128.0f) << channel << ", " << i;
        }

    const auto whole = wav (audio, 44100.0, 24);
    // The reference is the same WAV read with its true sizes, not the source audio, which 24-bit
    // steps have already rounded.
    const auto original = asRead (whole);
    for (const auto unknownSize : { 0u, 0xffffffffu })
    {
        SCOPED_TRACE (unknownSize);
        EXPECT_TRUE (sameSamples (asRead (streamed (whole, unknownSize)).samples, original.samples));
    }
}

// A shown name keeps no character that would reverse or reorder the text after it.
TEST_F (OddFilesTest, AShownNameDropsBidirectionalControls)
{
    // The embeddings, overrides and their end mark, then the isolates and theirs.
    for (const auto* control : { "\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069" })
    {
        const auto name = "Hall" + juce::String::fromUTF8 (control) + "vaw.wav";
        const auto shown = UserImpulseFile::shownName (name);
        // The control is invisible in a test's output, so a failure prints its code as a number.
        EXPECT_EQ (shown, "Hallvaw.wav") << (int) juce::String::fromUTF8 (control)[0];
        // A refusal must clean the name too, not just the function that shows it.
        EXPECT_TRUE (UserImpulseFile::refuse (Rule::opens, name).message.contains ("Hallvaw.wav"));
    }
}

/** A file's bytes, handed over slowly: a feeding thread lets a few more through at a time, and a
    read waits a moment for them, as a stalled disk or share would. */
class SlowStream final : public juce::InputStream
{
public:
    explicit SlowStream (juce::MemoryBlock fileBytes) : bytes (std::move (fileBytes)), feeder ([this] { feed(); }) {}

    // Sets the flag under the lock, so the feeder cannot miss it between testing it and starting
    // to wait, then joins the thread before the members it uses are destroyed.
    ~SlowStream() override
    {
        {
            const std::scoped_lock lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        feeder.join();
    }

    // The full size is known from the start, though few of the bytes can be read yet.
    juce::int64 getTotalLength() override { return (juce::int64) bytes.getSize(); }
    juce::int64 getPosition() override { return (juce::int64) position; }
    // The stream goes forwards only: bytes cannot be skipped or read again.
    bool setPosition (juce::int64) override { return false; }
    // Measured against the whole file and not what has been fed, so a read that got nothing is not
    // mistaken for the end.
    bool isExhausted() override { return position == bytes.getSize(); }

    // Returns what has been fed and not yet read, up to maxBytes. After 5 ms with nothing new it
    // returns 0, which here means "not yet": the caller gets control back and can look at its
    // deadline or cancellation.
    int read (void* destination, int maxBytes) override
    {
        std::unique_lock lock (mutex);
        changed.wait_for (lock, std::chrono::milliseconds (5), [this] { return fed > position; });
        const auto count = std::min ((size_t) maxBytes, fed - position);
        std::memcpy (destination, bytes.begin() + position, count);
        position += count;
        return (int) count;
    }

private:
    // Lets 256 bytes through about every 10 ms, at most some 25600 a second. The one-second stereo
    // 24-bit files of these tests hold 288000 bytes of samples, so they need over eleven seconds.
    void feed()
    {
        std::unique_lock lock (mutex);
        while (! stopping && fed < bytes.getSize())
        {
            fed = std::min (bytes.getSize(), fed + 256);
            changed.notify_all();
            // Serves as the pause between pieces and as the way out: it releases the lock so a
            // read can proceed, and ends early once the stream is being destroyed.
            changed.wait_for (lock, std::chrono::milliseconds (10), [this] { return stopping; });
        }
    }

    const juce::MemoryBlock bytes;
    std::mutex mutex;
    std::condition_variable changed;
    // The feeder advances fed and the reader advances position. fed never falls below position,
    // which keeps the subtraction in read from wrapping round.
    size_t fed = 0, position = 0;
    bool stopping = false;
    // Declared last so that it starts last: the thread uses the lock, the bytes and the counters
    // at once, and they must be built by then.
    std::thread feeder;
};

// An opener that loads the real file at full speed and then hands out its bytes through a
// SlowStream, so the slowness lies in the reads and not in the opening.
UserImpulseFile::Opener slowly()
{
    return [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return std::make_unique<SlowStream> (std::move (bytes));
    };
}

// A read that would take minutes ends at its deadline, or as soon as it is cancelled.
TEST_F (OddFilesTest, AReadEndsAtItsDeadlineOrWhenCancelled)
{
    const auto file = write ("Slow.wav", wav (decayingNoise (2, 48000.0, 1.0), 48000.0, 24));
    std::atomic<bool> cancelled { false };
    struct Case
    {
        const char* name;
        UserImpulseFile::ReadLimits limits;
        // Runs on a second thread beside the read. The cancellation may land before the read
        // begins or during it, and the answer must be the same.
        std::function<void()> meanwhile;
        Rule broken;
    } cases[] = {
        { "deadline", { nullptr, 0.1 }, [] {}, Rule::readInTime },
        { "cancelled", { &cancelled, UserImpulseFile::longestReadSeconds }, [&cancelled] { cancelled = true; }, Rule::readUncancelled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto start = Clock::now();
        std::thread other (c.meanwhile);
        const auto result = UserImpulseFile::read (file, c.limits, slowly());
        // Joined before any fatal assertion, since returning with the thread still joinable would
        // end the whole program.
        other.join();
        EXPECT_LT (secondsSince (start), generousSeconds);
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        ASSERT_NE (refusal, nullptr);
        EXPECT_EQ (refusal->broken, c.broken) << refusal->message;
        EXPECT_TRUE (refusal->message.startsWith (juce::String::fromUTF8 ("\u201cSlow.wav\u201d"))) << refusal->message;
    }
}

// A load of a slow file, or of a pipe, leaves another space's load to finish on its own, and the
// loader's end does not wait for it.
TEST_F (OddFilesTest, ASlowOrPipedFileHoldsUpNeitherAnotherSpacesLoadNorTheEnd)
{
    const auto slowFile = write ("Slow.wav", wav (decayingNoise (2, 48000.0, 1.0), 48000.0, 24));
    const auto quickFile = write ("Quick.wav", wav (decayingNoise (2, 48000.0, 0.2), 48000.0, 24));
    SignalChain chain;
    // Held by pointer so that the test can end the loader itself and time it.
    auto loader = std::make_unique<SpaceLoader> (chain, [] {}, [] {}, [] (const SpaceLoader::KeptInLibrary&) {});

    std::map<int, SpaceLoader::Loaded> replies;
    const auto replyFor = [&replies] (int space) { return [&replies, space] (const SpaceLoader::Loaded& loaded) { replies.emplace (space, loaded); }; };
    // The slow load is asked for first, so the others must get past it while it is still under
    // way.
    loader->load (3, slowFile, replyFor (3), slowly());
    // The spaces that must answer. Space 3, the slow one, is left out on purpose.
    auto spaces = std::vector<int> { 0 };
#if ! JUCE_WINDOWS
    const auto pipe = folder.getChildFile ("Pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Opened without waiting for a writer, and then not taken for an ordinary file.
    EXPECT_EQ (UserImpulseFile::openOrdinaryFile (pipe), nullptr);
    loader->load (2, pipe, replyFor (2));
    spaces.push_back (2);
#endif
    loader->load (0, quickFile, replyFor (0));

    const auto start = Clock::now();
    const auto answered = [&] { return std::all_of (spaces.begin(), spaces.end(), [&] (int space) { return replies.count (space) == 1; }); };
    // Ten seconds is less than the slow file needs to come through, so loads that waited for it to
    // be read whole would not be answered in time.
    while (! answered() && secondsSince (start) < 10.0)
    {
        loader->deliverReplies();
        std::this_thread::yield();
    }
    ASSERT_TRUE (answered());
    EXPECT_TRUE (std::holds_alternative<StoredImpulse::Copy> (replies.at (0)));
    EXPECT_EQ (loader->getPlaying()->spaces[0].fileName, "Quick.wav");
#if ! JUCE_WINDOWS
    ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Refusal> (replies.at (2)));
    EXPECT_EQ (std::get<UserImpulseFile::Refusal> (replies.at (2)).broken, Rule::isOrdinaryFile);
#endif
    // The slow load must still be running here, or ending the loader below would prove nothing
    // about waiting for it.
    EXPECT_EQ (replies.count (3), 0u);
    EXPECT_TRUE (loader->isBusy());

    const auto ending = Clock::now();
    loader.reset();
    EXPECT_LT (secondsSince (ending), generousSeconds);
    // Ending the loader drops the unfinished load without a late reply.
    EXPECT_EQ (replies.count (3), 0u);
}

/** The file's own stream, which changes the file on disk once its first chunk has been read. */
class ChangingStream final : public juce::InputStream
{
public:
    ChangingStream (std::unique_ptr<juce::InputStream> fileStream, std::function<void()> changeFile)
        : stream (std::move (fileStream)), change (std::move (changeFile)) {}

    juce::int64 getTotalLength() override { return stream->getTotalLength(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 position) override { return stream->setPosition (position); }
    bool isExhausted() override { return stream->isExhausted(); }

    // The change comes after the first read has returned, so the reader already holds bytes of the
    // old file when the rest is altered.
    int read (void* destination, int maxBytes) override
    {
        const auto got = stream->read (destination, maxBytes);
        // Clears the flag as it tests it, so the file is changed once, however many reads follow.
        if (std::exchange (firstChunk, false))
            change();
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> stream;
    std::function<void()> change;
    bool firstChunk = true;
};

// Cut short, grown or rewritten between two chunks of its read: the file is refused, not read with
// the wrong samples.
TEST_F (OddFilesTest, AFileThatChangesWhileItIsReadIsRefused)
{
    const auto bytes = wav (decayingNoise (4, 48000.0, 5.0), 48000.0, 32);
    // Four channels of 240000 frames at 4 bytes make 3840000 bytes of samples. The cut to 1048576
    // bytes therefore removes samples, and much is left to read after a first chunk.
    ASSERT_GT (bytes.getSize(), (size_t) 3 << 20);
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> change;
    } cases[] = {
        { "cut to a mebibyte", [] (const juce::File& file)
          {
              juce::FileOutputStream out (file);
              // JUCE opens an existing file without emptying it, and truncate cuts at the current
              // position, so this seek decides what is kept.
              ASSERT_TRUE (out.setPosition (1 << 20));
              ASSERT_TRUE (out.truncate().wasOk());
          } },
        { "grown", [] (const juce::File& file) { ASSERT_TRUE (file.appendData ("more", 4)); } },
        { "rewritten in place", [&bytes] (const juce::File& file)
          {
              juce::FileOutputStream out (file);
              ASSERT_TRUE (out.openedOk());
              // Overwrites 4096 bytes in the middle. The length stays the same, so a check of the
              // size alone would not see it.
              out.setPosition (bytes.getSize() / 2);
              out.writeRepeatedByte (0x7f, 4096);
              // Written out before the time is set, as a later write would move the time again.
              out.flush();
              // The file's time must move on for its rewrite to show.
              file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written afresh for each case, because the one before left the file altered.
        const auto file = write ("Changing.wav", bytes);
        const auto result = UserImpulseFile::read (file, {}, [&c] (const juce::File& opened)
                                                   { return std::make_unique<ChangingStream> (UserImpulseFile::openOrdinaryFile (opened), [&c, opened] { c.change (opened); }); });
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        ASSERT_NE (refusal, nullptr) << "accepted";
        EXPECT_EQ (refusal->broken, Rule::unchangedWhileRead);
        EXPECT_TRUE (refusal->message.contains ("changed while it was read: try again")) << refusal->message;
    }

    // Left alone, the same file and stream read whole.
    const auto file = write ("Changing.wav", bytes);
    // Shows that the refusals above come from the change and not from the wrapping stream.
    const auto result = UserImpulseFile::read (file, {}, [] (const juce::File& opened)
                                               { return std::make_unique<ChangingStream> (UserImpulseFile::openOrdinaryFile (opened), [] {}); });
    EXPECT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (result));
}

// A stored copy that breaks a file's rule says which, in the very words the file's refusal uses.
TEST_F (OddFilesTest, AStoredCopyIsRefusedInTheWordsOfTheRuleItsFileBreaks)
{
    const auto mono = decayingNoise (1, 48000.0, 1.0);
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
        Rule broken;
    } cases[] = {
        { "NaN.wav", [&]
          {
              auto bytes = wav (mono, 48000.0, 32);
              const auto nan = std::numeric_limits<float>::quiet_NaN();
              std::uint32_t bits;
              // Copies the bits as they are, since converting the value to an integer would not
              // keep the NaN.
              std::memcpy (&bits, &nan, 4);
              // Byte 400 is sample 100 of the mono floats, so the start of the audio is sound.
              writeNumber (bytes, bodyOf (bytes, "data") + 400, 4, false, bits);
              return bytes;
          },
          Rule::finiteSamples },
        { "65-channels.wav", [&]
          {
              auto bytes = wav (mono, 48000.0, 16);
              // The channel count follows the two-byte format tag. The rest of the header still
              // describes one channel.
              writeNumber (bytes, bodyOf (bytes, "fmt ") + 2, 2, false, 65);
              return bytes;
          },
          Rule::plausibleChannelCount },
        { "30-s-over-1-s.wav", [&]
          {
              auto bytes = wav (mono, 48000.0, 16);
              // Claims 2880000 bytes, thirty seconds of 16-bit mono, over the 96000 that are
              // there.
              writeNumber (bytes, bodyOf (bytes, "data") - 4, 4, false, 30 * 48000 * 2);
              return bytes;
          },
          Rule::isWhole },
    };
    // Kept inside the test's folder, so it is removed along with it.
    const ResponseLibrary library (folder.getChildFile ("Library"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        // The file and the copy share one name, without which their messages could not match word
        // for word.
        const auto fromFile = UserImpulseFile::read (write (c.name, bytes));
        // As the previous release embedded it: the name and the audio, nothing declared.
        const StoredImpulse::Copy copy { c.name, juce::Base64::toBase64 (zlibOf (bytes).getData(), zlibOf (bytes).getSize()) };
        const auto fromCopy = StoredImpulse::fromCopy (copy, library);

        const auto* fileRefusal = std::get_if<UserImpulseFile::Refusal> (&fromFile);
        const auto* copyRefusal = std::get_if<UserImpulseFile::Refusal> (&fromCopy);
        ASSERT_NE (fileRefusal, nullptr);
        ASSERT_NE (copyRefusal, nullptr);
        EXPECT_EQ (fileRefusal->broken, c.broken) << fileRefusal->message;
        EXPECT_EQ (copyRefusal->broken, c.broken) << copyRefusal->message;
        EXPECT_EQ (copyRefusal->message, fileRefusal->message);
    }

    // A copy damaged beyond reading, or holding other than it declares, is named first too, as a
    // tool's line of error reads best.
    auto holdsLess = StoredImpulse::Copy { "Less.wav", juce::Base64::toBase64 (zlibOf (wav (mono, 48000.0, 16)).getData(), zlibOf (wav (mono, 48000.0, 16)).getSize()) };
    // Declares two seconds over audio that holds one. The rate and channel count below are true,
    // which leaves the length as the sole mismatch.
    holdsLess.lengthInSamples = 96000;
    holdsLess.sampleRate = 48000.0;
    holdsLess.numChannels = 1;
    // The first copy's text is not Base64 at all. The second unpacks well and fails on what it
    // declares.
    for (const auto& [copy, broken] : { std::pair { StoredImpulse::Copy { "Garbled.wav", "%%%%" }, Rule::intactStoredCopy },
                                        std::pair { holdsLess, Rule::copyHoldsWhatItDeclares } })
    {
        const auto refused = StoredImpulse::fromCopy (copy, library);
        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Refusal> (refused));
        const auto& refusal = std::get<UserImpulseFile::Refusal> (refused);
        EXPECT_EQ (refusal.broken, broken) << refusal.message;
        EXPECT_TRUE (refusal.message.startsWith (juce::String::fromUTF8 ("\u201c") + copy.fileName + juce::String::fromUTF8 ("\u201d"))) << refusal.message;
    }

    // A copy that declares what no file could hold is refused by the same rules.
    auto declared = StoredImpulse::Copy { "Declared.wav", juce::Base64::toBase64 (zlibOf (wav (mono, 48000.0, 16)).getData(), zlibOf (wav (mono, 48000.0, 16)).getSize()) };
    declared.lengthInSamples = 48000;
    declared.sampleRate = 48000.0;
    // The audio itself is good mono, and the length and rate are true, so the declared count is
    // what must be refused.
    declared.numChannels = 65;
    // Goes through the saved tree and back first, so the declared numbers are checked as they
    // would come from a saved state.
    const auto result = StoredImpulse::fromCopy (StoredImpulse::copyOf (StoredImpulse::toTree (0, declared)), library);
    ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Refusal> (result));
    EXPECT_EQ (std::get<UserImpulseFile::Refusal> (result).message, UserImpulseFile::refuse (Rule::plausibleChannelCount, "Declared.wav", 65).message);
}
} // namespace
