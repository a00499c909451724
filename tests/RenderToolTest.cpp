/*
 * Runs the marovine-render command-line tool as a child process and checks its exit code, its text
 * and the files it leaves. Tests that render work in a fresh folder, write their input there and
 * then decode, digest or list what the tool has made. The equality tests play the same input
 * through a ProcessorHarness configured to match the tool's options, and accept differences up to
 * the rounding of 24-bit files. The error tests compare snapshots of the folder taken before and
 * after the run, so a stray temporary file shows as well as a changed one.
 */
#include "PluginProcessor.h"

#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/ProcessRunner.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"
#include "state/Parameters.h"
#include "state/ResponseLibrary.h"
#include "state/StoredImpulse.h"
#include "state/StoredShape.h"
#include "state/TypedValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <spawn.h>
 #include <sys/wait.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child runs
// in the same environment as the test.
extern char** environ;
#endif

namespace
{
// The rate of every file writeAudio writes, and the one the harness is prepared with; the two must
// agree for the renders to be comparable.
constexpr double sampleRate = 48000.0;
// Half a second at 48 kHz. The automation times below rely on it: 0.25 s falls inside the input,
// 3600 s far past the end.
constexpr int inputLength = 24000;
// 24-bit files hold steps of 2^-23; two of them cover the rounding on either side.
const float quantisationTolerance = std::ldexp (1.0f, -22);

// Waits for the tool and returns its exit code and output. Each argument is an array entry of its
// own, so a name with spaces such as "Vocal Concert hall" is given without quotes.
ProcessResult render (const juce::StringArray& arguments)
{
    juce::StringArray command { MAROVINE_TOOLS_DIR "/marovine-render" };
    command.addArray (arguments);
    return runProcess (command);
}

// The name is one not yet taken, and the folder is created before returning, so the next call has
// to choose another. Every call thus starts from an empty folder, which the counts and snapshots
// of files rely on.
juce::File freshFolder()
{
    auto folder = temporaryHomeFolder().getNonexistentChildFile ("render", "", false);
    folder.createDirectory();
    return folder;
}

// Anything that is not .wav is written as AIFF, so .aif and .aiff both work. This serves writing
// alone; readAudio finds the format from the file.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    if (file.hasFileExtension (".wav"))
        return std::make_unique<juce::WavAudioFormat>();
    return std::make_unique<juce::AiffAudioFormat>();
}

// The file must not exist yet, because juce::FileOutputStream appends to one that does. A failed
// ASSERT leaves this function but not its caller, which goes on without a usable file.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, int bitsPerSample)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        formatFor (file)->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream only once it has been created, so the release waits until after
    // the null check. On failure the unique_ptr still frees the stream. The header gets its final
    // length when the writer is destroyed at the end of the function.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// An audio file's samples along with the format it was stored in. The buffer is float whatever the
// file holds, so the depth and the float flag have to be carried separately.
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

Decoded readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An unreadable file gives no channels, no samples and a rate of 0, which the callers' checks
    // of length and channels then report.
    if (reader == nullptr)
        return {};
    Decoded decoded { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate,
                      (int) reader->bitsPerSample, reader->usesFloatingPointData };
    reader->read (decoded.audio.getArrayOfWritePointers(), decoded.audio.getNumChannels(), 0, decoded.audio.getNumSamples());
    return decoded;
}

// Noise bursts with gaps, so that the reverb's tail shows between them and after the end.
juce::AudioBuffer<float> testSignal (int channels)
{
    auto signal = makeNoise (channels, inputLength, 0.1f, 77);
    // Clears 4000 samples from 4000, 12000 and 20000, which leaves sound at 0-3999, 8000-11999 and
    // 16000-19999. The input therefore ends in silence, and min keeps the last gap inside the
    // buffer if the length changes.
    for (int start = 4000; start < inputLength; start += 8000)
        signal.clear (start, std::min (4000, inputLength - start));
    return signal;
}

// The tail of a processor at its defaults, rounded up to whole samples. It fits renders that leave
// the tail alone; where shapes or responses are changed, the length has to come from the
// configured processor.
int tailSamples()
{
    const MarovineVerbAudioProcessor processor;
    return (int) std::ceil (processor.getTailLengthSeconds() * sampleRate);
}

// The mean of the channels' RMS levels. A buffer without channels gives 0/0, which is not a number
// and so fails the EXPECT_GT checks made on it.
float rmsOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    float sum = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        sum += audio.getRMSLevel (channel, start, length);
    return sum / (float) audio.getNumChannels();
}

// FNV-1a over the file's bytes: enough to see whether a file changed.
juce::String digestOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A file that cannot be read leaves no bytes, so its digest is the starting value of the hash.
    // Two missing files would compare equal, which is why renderGainDropAt checks the exit code
    // too.
    file.loadFileAsData (bytes);
    juce::uint64 hash = 14695981039346656037ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) hash);
}

// Every file in the folder (recursively) with a digest of its bytes.
std::map<juce::String, juce::String> snapshot (const juce::File& folder)
{
    // Keyed by relative path and sorted by the map, so two snapshots compare equal whatever order
    // the system lists the files in. Folders are entered as well, so a new empty one counts as a
    // change.
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        files[file.getRelativePathFrom (folder)] = file.isDirectory() ? juce::String ("folder") : digestOf (file);
    return files;
}

juce::StringArray factoryNamesFromTable()
{
    juce::StringArray lines;
    lines.addLines (juce::File (MAROVINE_FACTORY_PRESET_TABLE).loadFileAsString());
    // Done before counting, so that a blank line at the end does not become an empty name.
    lines.removeEmptyStrings();
    juce::StringArray names;
    // Starts at 1 because the first line is the table's heading. A preset's name is the text
    // before the first tab.
    for (int i = 1; i < lines.size(); ++i)
        names.add (lines[i].upToFirstOccurrenceOf ("\t", false, false));
    return names;
}

// A short stereo response of the user's, the same file for every test that asks.
juce::File userResponse()
{
    const auto file = temporaryHomeFolder().getChildFile ("Stairwell.wav");
    // Written on the first call and reused afterwards. The tool and the in-process harness thus
    // load the same bytes, and a second write would append to the file.
    if (! file.existsAsFile())
        writeAudio (file, decayingNoise (2, sampleRate, 0.8), 24);
    return file;
}

// What a host would save after configure has changed a default processor; an empty configure gives
// the state of the defaults.
juce::MemoryBlock savedState (const std::function<void (ProcessorHarness&)>& configure)
{
    ProcessorHarness harness;
    configure (harness);
    juce::MemoryBlock block;
    harness.processor.getStateInformation (block);
    return block;
}

// The start of the tool's refusal of a shape setting's value: the key, its range and the value.
juce::String shapeRefusal (const char* keyName, const char* value)
{
    // The range comes from StoredShape, so the expected text follows a change of the range. The
    // key has to be a known one, because the result of findKey is dereferenced unchecked.
    return juce::String (keyName) + " takes " + StoredShape::rangeText (*StoredShape::findKey (keyName)) + ", got \"" + value + "\"";
}

// The harness's pass-through settings as the tool's --set options; switches read 0 or 1.
juce::StringArray passThroughOptions()
{
    juce::StringArray options;
    for (const auto& [id, value] : passThroughSettings())
    {
        // Whole values are written without a decimal part, so a switch at 1.0 reads "1", while
        // 0.25 keeps its fraction.
        const auto text = value == std::round (value) ? juce::String (juce::roundToInt (value)) : juce::String (value);
        options.addArray ({ "--set", id.toString() + "=" + text });
    }
    return options;
}
} // namespace

// One input format and the output format it should lead to. The expected depth stands apart from
// the input's because an AIFF output turns 32-bit float into 24-bit integers.
struct HappyCase
{
    const char* name;
    int channels;
    int inputBits;
    const char* inputExtension;
    const char* outputExtension;
    int expectedBits;
    bool expectedFloat;
};

TEST (RenderToolTest, RendersInputPlusTailAtTheInputsRateAndDepthInStereo)
{
    const HappyCase cases[] = {
        { "stereo 24-bit WAV", 2, 24, ".wav", ".wav", 24, false },
        { "mono 16-bit AIFF", 1, 16, ".aiff", ".aiff", 16, false },
        { "stereo float WAV", 2, 32, ".wav", ".wav", 32, true },
        { "float WAV into AIFF, which has no float", 2, 32, ".wav", ".aif", 24, false },
    };
    const auto tail = tailSamples();
    // Makes sure that the tenth of a second measured after the input's end lies well inside the
    // tail.
    ASSERT_GT (tail, (int) sampleRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder();
        const auto input = folder.getChildFile (juce::String ("in") + c.inputExtension);
        const auto output = folder.getChildFile (juce::String ("out") + c.outputExtension);
        writeAudio (input, testSignal (c.channels), c.inputBits);
        const auto inputDigest = digestOf (input);

        // No options, so the tool renders with its defaults, the same settings tailSamples reads
        // the tail from.
        const auto result = render ({ input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.startsWith ("wrote ")) << result.output;

        const auto rendered = readAudio (output);
        EXPECT_EQ (rendered.audio.getNumChannels(), 2);
        EXPECT_EQ (rendered.audio.getNumSamples(), inputLength + tail);
        EXPECT_EQ (rendered.sampleRate, sampleRate);
        EXPECT_EQ (rendered.bitsPerSample, c.expectedBits);
        EXPECT_EQ (rendered.isFloat, c.expectedFloat);
        // A file of the right length could still be silent, so the level is checked over the
        // input's part too.
        EXPECT_GT (rmsOf (rendered.audio, 0, inputLength), 1.0e-3f);
        // The reverb rings on after the input has ended.
        EXPECT_GT (rmsOf (rendered.audio, inputLength, (int) sampleRate / 10), 1.0e-5f);
        EXPECT_EQ (digestOf (input), inputDigest);
        // The input and the output and nothing else, so no temporary file is left behind.
        EXPECT_EQ (snapshot (folder).size(), 2u);
    }
}

// The same settings told twice: as the tool's arguments, and as calls on a harness. Both must
// describe the same end result, and a change to one side needs the matching change to the other.
struct EqualityCase
{
    const char* name;
    int channels;
    int blockSize;
    std::function<juce::StringArray (const juce::File& stateFile)> arguments;
    std::function<void (ProcessorHarness&, const juce::MemoryBlock& state)> configure;
};

TEST (RenderToolTest, RenderEqualsTheSameBlocksProcessedInProcess)
{
    // A state a host could have saved; the tool's --preset and --set values come before and after it.
    const auto state = savedState ([] (ProcessorHarness& source)
    {
        // A preset with two parameters moved away from it, so that restoring the state can be told
        // from loading the preset alone.
        source.processor.presetManager->loadPreset ("Dreamy Vocal tail");
        source.set ({ { "PreDelay", 35 }, { "Lowpass", 6000 } });
    });

    const EqualityCase cases[] = {
        { "factory preset", 2, 512,
          [] (const juce::File&) { return juce::StringArray { "--preset", "Vocal Concert hall" }; },
          [] (ProcessorHarness& h, const juce::MemoryBlock&) { h.processor.presetManager->loadPreset ("Vocal Concert hall"); } },
        { "mono input, odd block size", 1, 100,
          [] (const juce::File&) { return juce::StringArray { "--preset", "Marovines on Springs", "--block-size", "100" }; },
          [] (ProcessorHarness& h, const juce::MemoryBlock&) { h.processor.presetManager->loadPreset ("Marovines on Springs"); } },
        { "preset, then state, then settings, later wins", 2, 512,
          [] (const juce::File& stateFile)
          {
              // The options apply from left to right. Width=0.9 is overwritten by the preset and
              // then by the state, while Width=0.3 comes after both and stays. If the tool
              // gathered all its --set values before loading the state, Width, DriveOn and Time
              // would end up as the state has them.
              return juce::StringArray { "--set", "Width=0.9", "--preset", "Tobren Vask - Wild room", "--state", stateFile.getFullPathName(),
                                         "--set", "Width=0.3", "--oversampling", "4X", "--set", "DriveOn=off", "--set", "Time=0.8" };
          },
          [] (ProcessorHarness& h, const juce::MemoryBlock& block)
          {
              h.processor.presetManager->loadPreset ("Tobren Vask - Wild room");
              h.processor.setStateInformation (block.getData(), (int) block.getSize());
              // Width=0.9 has no counterpart here, as the preset and the state after it replace
              // it. 4X is the choice at index 2.
              h.set ({ { "Width", 0.3f }, { "OverSampling", 2 }, { "DriveOn", 0 }, { "Time", 0.8f } });
          } },
        { "a file of the user's in the plate", 2, 512,
          [] (const juce::File&) { return juce::StringArray { "--set", "Time=0.4", "--impulse", "plate=" + userResponse().getFullPathName() }; },
          [] (ProcessorHarness& h, const juce::MemoryBlock&)
          {
              h.set ("Time", 0.4f);
              // Spaces are numbered in the order room, plate, spring, hall, so 1 is the plate. The
              // loaded file is put to use by the applyState that follows.
              ASSERT_TRUE (h.processor.userSpaces->loadNow (1, userResponse()).wasOk());
              h.processor.userSpaces->applyState();
          } },
        { "shaped spaces, a user's file and a built-in, later keys win", 2, 512,
          [] (const juce::File&)
          {
              // Repeated options for one space add up key by key. The plate keeps start, length
              // and fadeout from its first option, gains level=-6 from the second and has
              // reverse=on undone by reverse=off. PLATE also shows that the case of a space's name
              // does not matter.
              return juce::StringArray { "--set", "Time=0.5", "--impulse", "plate=" + userResponse().getFullPathName(),
                                         "--shape", "plate:start=20,length=0.25,fadeout=30,reverse=on", "--shape", "spring:size=150,decay=0.5",
                                         "--shape", "PLATE:level=-6,reverse=off", "--shape", "spring:trim=off,fadein=5" };
          },
          [] (ProcessorHarness& h, const juce::MemoryBlock&)
          {
              h.set ("Time", 0.5f);
              auto& spaces = *h.processor.userSpaces;
              ASSERT_TRUE (spaces.loadNow (1, userResponse()).wasOk());
              // The merged result of the two plate options. Reverse is left out because its last
              // value, off, is the default.
              spaces.setShape (1, { .startMs = 20.0f, .lengthSeconds = 0.25f, .fadeOutPercent = 30.0f, .levelDb = -6.0f });
              spaces.setShape (2, { .fadeInMs = 5.0f, .decay = 0.5f, .sizePercent = 150.0f, .trim = false });
              spaces.applyState();
          } },
        { "switches in any of their words, shape values in their units", 2, 512,
          [] (const juce::File&)
          {
              // DriveOn is given twice and the later true holds. In the shape, 0.02s is 20 ms, "5
              // ms" may hold a space and -3dB may not need one, and length=all asks for the
              // default length.
              return juce::StringArray { "--set", "Time=1", "--set", "DriveOn=false", "--set", "Drive=0.4", "--set", "DriveOn=true",
                                         "--set", "WidthOn=off", "--set", "HighPassOn=FALSE", "--set", "LowPassOn=1",
                                         "--shape", "hall:start=0.02s,length=all,fadein=5 ms,level=-3dB,trim=false,reverse=TRUE" };
          },
          [] (ProcessorHarness& h, const juce::MemoryBlock&)
          {
              h.set ({ { "Time", 1.0f }, { "Drive", 0.4f }, { "DriveOn", 1 }, { "WidthOn", 0 }, { "HighPassOn", 0 }, { "LowPassOn", 1 } });
              // No lengthSeconds here: the default already stands for length=all.
              h.processor.userSpaces->setShape (3, { .startMs = 20.0f, .fadeInMs = 5.0f, .reverse = true, .levelDb = -3.0f, .trim = false });
              h.processor.userSpaces->applyState();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder();
        const auto input = folder.getChildFile ("in.wav");
        const auto output = folder.getChildFile ("out.wav");
        const auto stateFile = folder.getChildFile ("session.state");
        // Written for each case, though just one passes it to the tool; the others ignore the path
        // they are given.
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
        writeAudio (input, testSignal (c.channels), 24);

        auto arguments = c.arguments (stateFile);
        arguments.addArray ({ input.getFullPathName(), output.getFullPathName() });
        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // The tail is the configured processor's: shapes change it.
        ProcessorHarness harness (c.channels, 2);
        // Configured before prepare, as the start of a render should be, so that no parameter
        // glides from its default during the first blocks.
        c.configure (harness, state);
        // Read back from the file rather than taken from testSignal, so that both sides start from
        // the same samples after 24-bit rounding.
        auto dry = readAudio (input).audio;
        // Keeps the input's samples and clears the added ones: the tail is played with silence
        // going in.
        dry.setSize (c.channels, inputLength + (int) std::ceil (harness.processor.getTailLengthSeconds() * sampleRate), true, true);
        harness.prepare (sampleRate, c.blockSize);
        const auto expected = harness.process (dry, c.blockSize);

        const auto rendered = readAudio (output).audio;
        // The comparison below reads both buffers over this length, so a mismatch has to stop the
        // test here.
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
        ASSERT_EQ (rendered.getNumChannels(), 2);
        // Below full scale, so the file's clipping plays no part in the comparison.
        ASSERT_LT (expected.getMagnitude (0, expected.getNumSamples()), 1.0f);
        // Two nearly silent renders would agree whatever their settings, so the expected one must
        // be audible.
        ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
        EXPECT_LT (maxDifference (rendered, expected, 0, expected.getNumSamples()), quantisationTolerance);
    }
}

// An automation point already converted to a block: seconds times 48000 over the block size,
// rounded to the nearest. With blocks of 512, 0.25 s is 23.4 and gives block 23; 0.1 s is 9.4 and
// gives 9.
struct AutomatedChange
{
    int block; // the change comes just before this block
    const char* id;
    float realValue;
};

// Points past the end of the render are left out of changes, and points merged from several
// options are listed in the order they take effect.
struct AutomationCase
{
    const char* name;
    int blockSize;
    juce::StringArray automation;         // the tool's --automate options
    std::vector<AutomatedChange> changes; // the same points at their blocks, in the order they apply
};

// Each case is rendered by the tool twice, with and without its automation, and played once
// through a harness that makes the changes at block starts. The automated render must match the
// harness and differ clearly from the steady one.
TEST (RenderToolTest, AutomationEqualsTheSameChangesAtTheSameBlocksInProcess)
{
    // Blocks of 512 at 48 kHz last 10.67 ms, of 100 last 2.08 ms.
    const AutomationCase cases[] = {
        { "gain falls during the input, points out of order", 512, { "--automate", "OutGain=0.25:-12,0:0" },
          { { 0, "OutGain", 0.0f }, { 23, "OutGain", -12.0f } } },
        { "of two points at one time the later wins; a point past the end is never reached", 512,
          { "--automate", "OutGain=0.1:-6,0.1:6,3600:-18" },
          { { 9, "OutGain", -6.0f }, { 9, "OutGain", 6.0f } } },
        { "points at 0 s are where the render starts, with no glide", 512, { "--automate", "HighPassOn=0:on", "--automate", "Highpass=0:400" },
          { { 0, "HighPassOn", 1.0f }, { 0, "Highpass", 400.0f } } },
        { "a switch and a choice, options merged, the later option wins, odd block size", 100,
          { "--block-size", "100", "--automate", "DriveOn=0.1:on,0.3:off", "--automate", "OverSampling=0.2:2X", "--automate", "DriveOn=0.3:1" },
          { { 48, "DriveOn", 1.0f }, { 96, "OverSampling", 1.0f }, { 144, "DriveOn", 0.0f }, { 144, "DriveOn", 1.0f } } },
    };
    const auto tail = tailSamples();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder();
        const auto input = folder.getChildFile ("in.wav");
        const auto automated = folder.getChildFile ("automated.wav");
        const auto steady = folder.getChildFile ("steady.wav");
        // Steady noise with every stage off: whatever the automation changes shows at once.
        writeAudio (input, makeNoise (2, inputLength, 0.1f, 31), 24);

        auto steadyArguments = passThroughOptions();
        steadyArguments.addArray ({ "--block-size", juce::String (c.blockSize), input.getFullPathName() });
        // The automation goes in front of the --set options, and its values are still expected to
        // hold from their block on. The output path comes last, after the input.
        auto automatedArguments = c.automation;
        automatedArguments.addArray (steadyArguments);
        automatedArguments.add (automated.getFullPathName());
        steadyArguments.add (steady.getFullPathName());
        for (const auto& arguments : { automatedArguments, steadyArguments })
        {
            const auto result = render (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }

        auto dry = readAudio (input).audio;
        dry.setSize (2, inputLength + tail, true, true);
        // Changes at the first block are where the render starts, set before prepare as --set's.
        ProcessorHarness harness;
        harness.switchEveryStageOff();
        for (const auto& change : c.changes)
            if (change.block == 0)
                harness.set (change.id, change.realValue);
        harness.prepare (sampleRate, c.blockSize);
        // The callback gets the first sample of each block before it is processed. For block 9 of
        // 512 samples that is 4608, where both changes of the second case are made in list order
        // and the later one, 6 dB, stays.
        const auto expected = harness.process (dry, c.blockSize, [&] (int start)
        {
            for (const auto& change : c.changes)
                if (change.block > 0 && change.block * c.blockSize == start)
                    harness.set (change.id, change.realValue);
        });

        const auto rendered = readAudio (automated).audio;
        const auto unautomated = readAudio (steady).audio;
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
        ASSERT_EQ (unautomated.getNumSamples(), expected.getNumSamples());
        ASSERT_EQ (rendered.getNumChannels(), 2);
        ASSERT_LT (expected.getMagnitude (0, expected.getNumSamples()), 1.0f);
        EXPECT_LT (maxDifference (rendered, expected, 0, expected.getNumSamples()), quantisationTolerance);
        // A hundred times the rounding tolerance, so that the difference can come from the
        // automation alone. Without this check, a tool that ignored --automate would be caught
        // only by the comparison above.
        EXPECT_GT (maxDifference (rendered, unautomated, 0, expected.getNumSamples()), 100.0f * quantisationTolerance);
    }
}

// A time between two block starts, with the block it should be moved to and the neighbour it
// should not.
struct BoundaryCase
{
    const char* seconds;
    int nearerBlock, fartherBlock;
};

// Multiplied by 93.75 blocks a second, 0.315 s is block 29.53 and 0.325 s is block 30.47, and both
// round to 30. The render must equal, byte for byte, one with its point exactly at the start of
// block 30, and differ from one at the block on the other side.
TEST (RenderToolTest, AnAutomationPointTakesEffectAtTheNearestBlockBoundary)
{
    constexpr int blockSize = 512; // the tool's default
    // Block 30 starts at 0.32 s exactly, block 29 at 0.3093 s and block 31 at 0.3307 s.
    const BoundaryCase cases[] = {
        { "0.315", 30, 29 },
        { "0.325", 30, 31 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        const auto folder = freshFolder();
        const auto input = folder.getChildFile ("in.wav");
        writeAudio (input, makeNoise (2, inputLength, 0.1f, 31), 24);

        const auto renderGainDropAt = [&] (const juce::String& seconds)
        {
            // A new name for each render, because the tool refuses to overwrite an existing output
            // without --force.
            const auto output = folder.getNonexistentChildFile ("out", ".wav", false);
            auto arguments = passThroughOptions();
            arguments.addArray ({ "--automate", "OutGain=" + seconds + ":-12", input.getFullPathName(), output.getFullPathName() });
            const auto result = render (arguments);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return digestOf (output);
        };
        // Twelve decimals keep the time close enough to the boundary to round to the intended
        // block: block 31 becomes 0.330666666667.
        const auto blockStart = [] (int block) { return juce::String (block * blockSize / sampleRate, 12); };

        const auto between = renderGainDropAt (c.seconds);
        EXPECT_EQ (between, renderGainDropAt (blockStart (c.nearerBlock)));
        // Shows that moving the point by one block changes the file, without which the equality
        // above would prove little.
        EXPECT_NE (between, renderGainDropAt (blockStart (c.fartherBlock)));
    }
}

// The arguments are made by a function because the paths depend on the folder, which is created
// afresh for each case.
struct ErrorCase
{
    const char* name;
    std::function<juce::StringArray (const juce::File& folder)> arguments;
    juce::String keyword;
};

TEST (RenderToolTest, BadInputGetsOneLineAnErrorCodeAndLeavesTheFolderAsItWas)
{
    const auto path = [] (const juce::File& folder, const char* name) { return folder.getChildFile (name).getFullPathName(); };
    // Wraps options that should fail on their own account: the input is valid and the output does
    // not exist yet, so neither can be the cause of the error.
    const auto withFiles = [path] (juce::StringArray options)
    {
        // Options and path are captured by copy, since the returned function is called after
        // withFiles has ended.
        return [path, options] (const juce::File& folder)
        {
            auto arguments = options;
            arguments.addArray ({ path (folder, "in.wav"), path (folder, "out.wav") });
            return arguments;
        };
    };
    // For cases in which the files themselves are at fault; a name may point to something missing,
    // a folder or a path below a folder that does not exist.
    const auto files = [path] (const char* input, const char* output)
    {
        return [path, input, output] (const juce::File& folder) { return juce::StringArray { path (folder, input), path (folder, output) }; };
    };

    // Each keyword is the part of the message that tells this error from the others. Wordings that
    // the state classes own, such as ranges and the problem with a switch, are taken from them
    // rather than repeated. Values in other units are judged after conversion: start=0.6 s is 600
    // ms and is refused just as 501 is.
    const ErrorCase cases[] = {
        { "missing input", files ("missing.wav", "out.wav"), "does not exist" },
        { "input is a folder", files ("sub", "out.wav"), "folder" },
        { "input is not audio", files ("notes.wav", "out.wav"), "not a WAV or AIFF" },
        { "unknown preset", withFiles ({ "--preset", "No Such Preset" }), "unknown preset" },
        { "preset names are case-sensitive", withFiles ({ "--preset", "default preset" }), "unknown preset" },
        { "unknown parameter", withFiles ({ "--set", "Loudness=1" }), "unknown parameter" },
        { "value above the range", withFiles ({ "--set", "Highpass=5000" }), "60..2000" },
        { "value below the range", withFiles ({ "--set", "OutGain=-30" }), "-18..18" },
        { "fraction for a whole-number parameter", withFiles ({ "--set", "PreDelay=2.5" }), "whole number" },
        { "value that is no number", withFiles ({ "--set", "Time=long" }), "Time=long: Not a number (range 0..1)" },
        { "number with text after it", withFiles ({ "--set", "Time=0.5s" }), "Time=0.5s: Text after the number: \"s\"" },
        { "number with a comma", withFiles ({ "--set", "OutGain=1,5" }), "OutGain=1,5: Text after the number" },
        { "number that is not finite", withFiles ({ "--set", "Width=nan" }), "Width=nan: Not a finite number" },
        { "number beyond a double", withFiles ({ "--set", "OutGain=1e400" }), "OutGain=1e400: Too large" },
        { "unknown choice", withFiles ({ "--oversampling", "8X" }), "OFF, 2X, 4X" },
        { "choice index out of range", withFiles ({ "--set", "OverSampling=3" }), "OFF, 2X, 4X" },
        { "bad switch", withFiles ({ "--set", "DriveOn=maybe" }), "DriveOn=maybe: " + TypedValue::readSwitch ("maybe").problem },
        { "switch given a number", withFiles ({ "--set", "TimeOn=2" }), "TimeOn=2: " + TypedValue::readSwitch ("2").problem },
        { "setting without a value", withFiles ({ "--set", "Time" }), "ID=VALUE" },
        { "existing output without --force", files ("in.wav", "existing.wav"), "--force" },
        { "output is the input", [path] (const juce::File& folder) { return juce::StringArray { "--force", path (folder, "in.wav"), path (folder, "in.wav") }; }, "is the input" },
        { "output is the input by another path",
          [path] (const juce::File& folder)
          { return juce::StringArray { "--force", path (folder, "in.wav"), folder.getFullPathName() + "/sub/../in.wav" }; },
          "is the input" },
        { "block size zero", withFiles ({ "--block-size", "0" }), "block size" },
        { "block size too large", withFiles ({ "--block-size", "8193" }), "block size" },
        { "block size that is no number", withFiles ({ "--block-size", "big" }), "block size" },
        { "block size that is no whole number", withFiles ({ "--block-size", "2.5" }), "got \"2.5\"" },
        { "block size beyond a double", withFiles ({ "--block-size", "1e400" }), "got \"1e400\"" },
        { "missing state file", withFiles ({ "--state", "/nonexistent/session.state" }), "does not exist" },
        { "state file without the header", [withFiles, path] (const juce::File& folder)
          { return withFiles ({ "--state", path (folder, "notes.wav") }) (folder); }, juce::String (StateBlock::magic, sizeof (StateBlock::magic)) },
        { "state file with broken XML", [withFiles, path] (const juce::File& folder)
          { return withFiles ({ "--state", path (folder, "broken.state") }) (folder); }, "XML" },
        { "truncated state file", [withFiles, path] (const juce::File& folder)
          { return withFiles ({ "--state", path (folder, "truncated.state") }) (folder); }, "truncated" },
        { "unknown space", withFiles ({ "--impulse", "lobby=" + userResponse().getFullPathName() }), "one of room, plate, spring, hall" },
        { "space without a file", withFiles ({ "--impulse", "hall" }), "SPACE=FILE" },
        { "impulse response that is no audio", [withFiles, path] (const juce::File& folder)
          { return withFiles ({ "--impulse", "hall=" + path (folder, "notes.wav") }) (folder); }, "not an audio file" },
        { "missing impulse response", withFiles ({ "--impulse", "room=/nonexistent/room.wav" }), "cannot be opened" },
        { "automation without a parameter", withFiles ({ "--automate", "0:60,0.5:400" }), "\"0:60,0.5:400\"" },
        { "automation without points", withFiles ({ "--automate", "Highpass=" }), "\"Highpass=\"" },
        { "automation point without a time", withFiles ({ "--automate", "Highpass=0:60,400" }), "\"400\" is not SECONDS:VALUE" },
        { "automation with an empty point", withFiles ({ "--automate", "Highpass=0:60,,1:400" }), "\"\" is not SECONDS:VALUE" },
        { "automation time that is no number", withFiles ({ "--automate", "Highpass=soon:400" }), "\"soon\"" },
        { "negative automation time", withFiles ({ "--automate", "Highpass=0:60,-0.5:400" }), "\"-0.5\"" },
        { "endless automation time", withFiles ({ "--automate", "Highpass=inf:400" }), "\"inf\"" },
        { "automation of an unknown parameter", withFiles ({ "--automate", "Loudness=0:1" }), "unknown parameter" },
        { "automated value above the range", withFiles ({ "--automate", "Highpass=0:60,0.5:5000" }), "60..2000" },
        { "automated value past the end", withFiles ({ "--automate", "OutGain=3600:-30" }), "-18..18" },
        { "automated value without text", withFiles ({ "--automate", "Highpass=0.5:" }), "Highpass=: Empty" },
        { "automated switch that is no switch", withFiles ({ "--automate", "DriveOn=1:maybe" }), "DriveOn=maybe: " + TypedValue::readSwitch ("maybe").problem },
        { "automation time with text after it", withFiles ({ "--automate", "Highpass=1s:400" }), "\"1s\"" },
        { "automated choice that is no choice", withFiles ({ "--automate", "OverSampling=0.5:8X" }), "OFF, 2X, 4X" },
        { "shape of an unknown space", withFiles ({ "--shape", "lobby:start=20" }), "one of room, plate, spring, hall" },
        { "shape without settings", withFiles ({ "--shape", "hall" }), "SPACE:KEY=VALUE" },
        { "unknown shape key", withFiles ({ "--shape", "hall:start=20,stretch=2" }), "\"stretch=2\" is not KEY=VALUE with KEY one of trim, size" },
        { "shape setting without a value", withFiles ({ "--shape", "hall:reverse" }), "\"reverse\" is not KEY=VALUE" },
        { "shape value above its range", withFiles ({ "--shape", "hall:start=501" }), shapeRefusal ("start", "501") },
        { "shape value above its range in another unit", withFiles ({ "--shape", "hall:start=0.6 s" }), shapeRefusal ("start", "0.6 s") },
        { "shape value below its range", withFiles ({ "--shape", "room:decay=0.2" }), shapeRefusal ("decay", "0.2") },
        { "shape length below its range", withFiles ({ "--shape", "room:length=0.049" }), shapeRefusal ("length", "0.049") },
        { "shape value that is no number", withFiles ({ "--shape", "room:level=loud" }), shapeRefusal ("level", "loud") + " (Not a number" },
        { "shape value in a unit not its own", withFiles ({ "--shape", "room:fadein=2 kHz" }), shapeRefusal ("fadein", "2 kHz") + " (\"kHz\" is not the unit here" },
        { "shape value with text after it", withFiles ({ "--shape", "room:start=12x" }), shapeRefusal ("start", "12x") + " (\"x\" is not the unit here" },
        { "shape value that is not finite", withFiles ({ "--shape", "room:size=nan" }), shapeRefusal ("size", "nan") + " (Not a finite number" },
        { "shape switch that is no switch", withFiles ({ "--shape", "spring:trim=maybe" }), shapeRefusal ("trim", "maybe") + " (" + TypedValue::readSwitch ("maybe").problem },
        { "unknown option", withFiles ({ "--louder" }), "unknown option" },
        { "output format unknown", files ("in.wav", "out.mp3"), "unknown format" },
        { "output folder missing", files ("in.wav", "nowhere/out.wav"), "does not exist" },
        { "output missing", [path] (const juce::File& folder) { return juce::StringArray { path (folder, "in.wav") }; }, "INPUT and an OUTPUT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Holds every file the cases name, whether or not this case uses it, so any of them being
        // changed or removed would show in the snapshot.
        const auto folder = freshFolder();
        writeAudio (folder.getChildFile ("in.wav"), testSignal (2), 24);
        writeAudio (folder.getChildFile ("existing.wav"), testSignal (1), 16);
        folder.getChildFile ("sub").createDirectory();
        // The extension promises audio and the content is plain text, so the tool has to judge by
        // the content.
        folder.getChildFile ("notes.wav").replaceWithText ("not audio at all");
        // The quote after Lost is not closed, so the text cannot be parsed as XML although the
        // block around it is whole.
        const auto broken = blockWithText ("<Parameters Name=\"Lost></Parameters>");
        folder.getChildFile ("broken.state").replaceWithData (broken.getData(), broken.getSize());
        // A real state with its second half lost.
        const auto state = savedState ([] (ProcessorHarness&) {});
        folder.getChildFile ("truncated.state").replaceWithData (state.getData(), state.getSize() / 2);
        // Taken after the last file is written and just before the tool runs, so any difference
        // later is the tool's doing.
        const auto before = snapshot (folder);

        const auto result = render (c.arguments (folder));
        const auto message = result.output.trimEnd();
        // A failure must be an exit code of its own; the check does not settle which one.
        EXPECT_GT (result.exitCode, 0) << message;
        EXPECT_TRUE (message.startsWith ("marovine-render: error: ")) << message;
        EXPECT_FALSE (message.containsAnyOf ("\r\n")) << message;
        EXPECT_TRUE (message.contains (c.keyword)) << message;
        EXPECT_EQ (snapshot (folder), before);
    }
}

// A way to make a state and what the tool should say of it. The value of partName picks one of
// three outcomes, so null and empty must not be mixed up.
struct RefusedStateCase
{
    const char* name;
    // Writes the files the state needs into the folder and returns the state.
    std::function<juce::MemoryBlock (const juce::File& folder)> makeState;
    // The part the restore refuses or replaces: a copy's name, a parameter's, a shape's key; empty
    // for a state taken whole, nullptr for a state refused whole.
    const char* partName;
};

// A state of the default settings changed as the edit says, as a state from elsewhere may come.
juce::MemoryBlock editedState (const std::function<void (juce::ValueTree& tree)>& edit)
{
    MarovineVerbAudioProcessor processor;
    // A copy of the processor's state, so the edit changes what is written below and leaves the
    // processor alone.
    auto tree = processor.parameterState.copyState();
    edit (tree);
    juce::MemoryBlock block;
    StateBlock::write (tree, "Edited", false, block);
    return block;
}

// The parameter's child of the tree, with its value replaced.
std::function<juce::MemoryBlock (const juce::File&)> withStoredValue (const char* id, const char* value)
{
    return [id, value] (const juce::File&)
    {
        // Stored as text, which lets a case put in words such as "wide" or "nan" that the
        // parameter itself could not hold.
        return editedState ([id, value] (juce::ValueTree& tree) { tree.getChildWithProperty (Names::Id, id).setProperty (Names::Value, value, nullptr); });
    };
}

// The hall's shape child holding one setting as text.
std::function<juce::MemoryBlock (const juce::File&)> withStoredShape (const char* key, const char* value)
{
    return [key, value] (const juce::File&)
    {
        // Space 3 is the hall. The child is appended to a default state, so the setting under test
        // is the one thing that can be refused.
        return editedState ([key, value] (juce::ValueTree& tree)
                            { tree.appendChild (juce::ValueTree (StoredShape::type, { { StoredImpulse::space, 3 }, { key, value } }), nullptr); });
    };
}

// A state of the default settings whose hall holds a copy of a file of the user's.
juce::MemoryBlock stateWithHallCopy (const StoredImpulse::Copy& copy)
{
    constexpr int hall = 3;
    MarovineVerbAudioProcessor processor;
    auto tree = processor.parameterState.copyState();
    // The copy goes in as one more child of the tree, next to the parameters.
    tree.appendChild (StoredImpulse::toTree (hall, copy), nullptr);
    juce::MemoryBlock block;
    StateBlock::write (tree, "Chapel", false, block);
    return block;
}

// A file of the user's in the folder, with a content of its own, and its copy: embedded, or a
// reference to it that the library keeps as well.
std::pair<juce::File, StoredImpulse::Copy> chapel (const juce::File& folder, juce::int64 seed, bool embedded)
{
    const auto file = folder.getChildFile ("Chapel.wav");
    // The seed gives each case its own audio and so its own content hash. A response that another
    // case left in the library can then not be mistaken for this one.
    writeAudio (file, decayingNoise (2, sampleRate, 0.3, seed), 24);
    const auto audio = std::get<UserImpulseFile::Audio> (UserImpulseFile::read (file));
    // The second argument decides the kind of copy: with 0 the audio is embedded, with the whole
    // embedding budget it becomes a reference.
    return { file, StoredImpulse::toCopy (audio, embedded ? 0 : StoredImpulse::embeddingBudget) };
}

// A --state the plug-in would not take whole stops the render with the plug-in's own words for
// it (the same a restore in the plug-in gives), exit code 1 and no output.
TEST (RenderToolTest, ARefusedPartOfAStateStopsTheRenderWithThePluginsOwnWords)
{
    // A reference can be served from the library as well as from the original file. The cases that
    // need it to fail must therefore remove the library's copy too.
    const auto forgetInLibrary = [] (const StoredImpulse::Copy& copy)
    {
        if (const auto kept = ResponseLibrary::ofUser().find (copy.contentHash))
            kept->deleteFile();
    };
    const RefusedStateCase cases[] = {
        { "intact copy, which renders", [] (const juce::File& folder) { return stateWithHallCopy (chapel (folder, 41, true).second); }, "" },
        { "intact reference, which renders", [] (const juce::File& folder) { return stateWithHallCopy (chapel (folder, 42, false).second); }, "" },
        { "damaged copy", [] (const juce::File& folder)
          {
              auto copy = chapel (folder, 43, true).second;
              const auto middle = copy.audioText.length() / 2;
              // Swaps 16 characters in the middle for others and keeps the length, so the damage
              // lies in the content and not in a cut-off text.
              copy.audioText = copy.audioText.replaceSection (middle, 16, "AAAAAAAAAAAAAAAA");
              return stateWithHallCopy (copy);
          }, "Chapel.wav" },
        { "referenced file missing", [forgetInLibrary] (const juce::File& folder)
          {
              const auto [file, copy] = chapel (folder, 44, false);
              // The copy was made while the file existed. Deleting the file and the library's copy
              // afterwards leaves the reference with nothing to point to.
              file.deleteFile();
              forgetInLibrary (copy);
              return stateWithHallCopy (copy);
          }, "Chapel.wav" },
        { "referenced file with another hash", [forgetInLibrary] (const juce::File& folder)
          {
              const auto [file, copy] = chapel (folder, 45, false);
              juce::MemoryBlock bytes;
              file.loadFileAsData (bytes);
              // Flips a single bit near the end. The size stays the same, so what gives the file
              // away is its hash.
              bytes[bytes.getSize() - 3] ^= 1;
              file.replaceWithData (bytes.getData(), bytes.getSize());
              forgetInLibrary (copy);
              return stateWithHallCopy (copy);
          }, "Chapel.wav" },
        { "truncated state", [] (const juce::File&)
          {
              const auto state = savedState ([] (ProcessorHarness&) {});
              // The header survives in the first half, so the state is recognised and then found
              // to be too short.
              return juce::MemoryBlock (state.getData(), state.getSize() / 2);
          }, nullptr },
        { "broken XML", [] (const juce::File&) { return blockWithText ("<Parameters Name=\"Lost></Parameters>"); }, nullptr },
        { "no header", [] (const juce::File&) { return juce::MemoryBlock ("VC3!....", 8); }, nullptr },
        { "shape value inside its range, which renders", withStoredShape ("start", "20"), "" },
        { "shape value above its range", withStoredShape ("start", "900"), "start" },
        { "shape value below its range", withStoredShape ("decay", "0.1"), "decay" },
        { "shape value that is no number", withStoredShape ("level", "loud"), "level" },
        { "parameter value above its range", withStoredValue ("Highpass", "5000"), "Highpass" },
        { "parameter value that is no number", withStoredValue ("Width", "wide"), "Width" },
        { "parameter value that is not finite", withStoredValue ("Drive", "nan"), "Drive" },
        { "parameter this version does not have", [] (const juce::File&)
          {
              // A well-formed parameter entry whose id the processor does not know.
              return editedState ([] (juce::ValueTree& tree) { tree.appendChild (juce::ValueTree (Names::Param, { { Names::Id, "Loudness" }, { Names::Value, 1 } }), nullptr); });
          }, "Loudness" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder();
        const auto input = folder.getChildFile ("in.wav");
        const auto output = folder.getChildFile ("out.wav");
        writeAudio (input, testSignal (2), 24);
        const auto stateFile = folder.getChildFile ("session.state");
        const auto state = c.makeState (folder);
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

        // What the plug-in itself says of the same state.
        MarovineVerbAudioProcessor plugIn;
        plugIn.setStateInformation (state.getData(), (int) state.getSize());
        // The restore may still be fetching the response after setStateInformation returns, and
        // getProblem is complete only once it has finished.
        plugIn.userSpaces->waitUntilRestored();
        const auto copyProblem = plugIn.userSpaces->getProblem();
        const auto wholeRefusal = plugIn.stateRefusal.get();
        const auto contents = StateBlock::read (state.getData(), state.getSize());
        // A state refused whole may have no XML to compare, in which case the list of replaced
        // parts stays empty.
        const auto replaced = contents.xml != nullptr ? StateBlock::replacedParts (juce::ValueTree::fromXml (*contents.xml), plugIn.parameterState)
                                                      : juce::StringArray();

        // The folder already holds the state file and whatever the case wrote, so the tool must
        // add nothing to them.
        const auto before = snapshot (folder);
        const auto result = render ({ "--state", stateFile.getFullPathName(), input.getFullPathName(), output.getFullPathName() });
        const auto message = result.output.trimEnd();
        // The null check has to come first: null stands for a state refused whole, while an empty
        // name stands for one that renders.
        if (c.partName != nullptr && juce::String (c.partName).isEmpty())
        {
            EXPECT_EQ (result.exitCode, 0) << message;
            EXPECT_EQ (copyProblem, juce::String());
            EXPECT_TRUE (replaced.isEmpty()) << replaced.joinIntoString ("\n");
            EXPECT_TRUE (output.existsAsFile());
            continue;
        }

        EXPECT_EQ (result.exitCode, 1) << message;
        EXPECT_TRUE (message.startsWith ("marovine-render: error: state file " + stateFile.getFullPathName() + ": ")) << message;
        EXPECT_FALSE (message.containsAnyOf ("\r\n")) << message;
        // A refused render leaves no output and no temporary file.
        EXPECT_EQ (snapshot (folder), before);
        if (c.partName != nullptr)
        {
            // The plug-in's words, naming the part, then why.
            const auto words = (replaced.joinIntoString (" ") + " " + copyProblem).trim();
            ASSERT_TRUE (words.contains (c.partName)) << words;
            EXPECT_TRUE (message.endsWith (": " + words)) << message;
            // More than eight characters must follow the name, so that the message gives a reason
            // and does not stop at the part.
            EXPECT_GT (words.fromFirstOccurrenceOf (c.partName, false, false).trim().length(), 8) << words;
            // A refused part does not make the plug-in refuse the state as a whole.
            EXPECT_EQ (wholeRefusal, juce::String());
        }
        else
        {
            // The plug-in's stored refusal must match the one read straight from the block, and
            // the tool's message must end in the same words.
            EXPECT_EQ (wholeRefusal, StateBlock::refusalOf (StateBlock::read (state.getData(), state.getSize())));
            EXPECT_TRUE (message.endsWith (": " + wholeRefusal)) << message;
            EXPECT_EQ (copyProblem, juce::String());
        }
    }
}

#if ! JUCE_WINDOWS
// Stopping a render half-way (Ctrl-C, a closed terminal, a kill) leaves neither the output nor its
// temporary file, and the tool ends by the signal it was sent.
TEST (RenderToolTest, AnInterruptedRenderLeavesTheFolderAsItWas)
{
    const auto folder = freshFolder();
    const auto input = folder.getChildFile ("long.wav");
    // A minute of input keeps the render busy well past the moment its output appears.
    writeAudio (input, makeNoise (2, 60 * (int) sampleRate, 0.1f, 5), 24);
    const auto before = snapshot (folder);

    const std::string program = MAROVINE_TOOLS_DIR "/marovine-render";
    // Kept in strings outside the loop, because the argument array below holds bare pointers into
    // them.
    const std::string inputPath = input.getFullPathName().toStdString();
    const std::string outputPath = folder.getChildFile ("out.wav").getFullPathName().toStdString();

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        // posix_spawn wants pointers to non-const characters and a null at the end of the list,
        // hence the casts and the last entry.
        char* arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (inputPath.c_str()),
                              const_cast<char*> (outputPath.c_str()), nullptr };
        pid_t child = 0;
        // posix_spawn returns the error number itself, so 0 means that the child has started.
        ASSERT_EQ (posix_spawn (&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);

        // Wait for the output to be under way, or for the tool to end early (which fails below).
        int status = 0;
        bool ended = false;
        // A new entry in the folder means that the tool has begun to write. The test of ended
        // comes first so that the loop also stops for a child that exits before making a file.
        while (! ended && snapshot (folder).size() == before.size())
        {
            // With WNOHANG, waitpid returns 0 at once while the child runs and its id once it has
            // ended, which also collects its status.
            ended = waitpid (child, &status, WNOHANG) == child;
            juce::Thread::yield();
        }
        // Must stop here: an ended child has already been collected, and its id could by now
        // belong to another process.
        ASSERT_FALSE (ended) << "the render ended before it could be interrupted";

        ASSERT_EQ (kill (child, signalNumber), 0);
        // Blocks until the child is gone, so the folder is looked at after the tool's own
        // clean-up.
        ASSERT_EQ (waitpid (child, &status, 0), child);
        // True for a process ended by a signal, false for one that catches it and calls exit, even
        // with a code such as 130.
        EXPECT_TRUE (WIFSIGNALED (status));
        // WTERMSIG has a meaning only when WIFSIGNALED holds.
        if (WIFSIGNALED (status))
        {
            EXPECT_EQ (WTERMSIG (status), signalNumber);
        }
        // The same folder serves all three signals, so this also makes sure that the next round
        // starts from the same files.
        EXPECT_EQ (snapshot (folder), before);
    }
}
#endif

TEST (RenderToolTest, ListPresetsNamesEveryFactoryPresetInOrder)
{
    const auto names = factoryNamesFromTable();
    // Catches a table that was not found or was read wrongly, which would otherwise leave no names
    // to compare and let the test pass.
    ASSERT_EQ (names.size(), 24);

    const auto result = render ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::StringArray listed;
    listed.addLines (result.output.trimEnd());
    // The list may go on after the factory presets; what is fixed is that they come first and in
    // the table's order.
    ASSERT_GE (listed.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (listed[i], names[i]);
}

TEST (RenderToolTest, ListParametersShowsEveryParameterWithItsRange)
{
    const auto result = render ({ "--list-parameters" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines (result.output);

    MarovineVerbAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        // The range is available on RangedAudioParameter, so a parameter of another type fails the
        // test here.
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        juce::StringArray expectedWords;
        // A choice must show all its words and a number both ends of its range. A switch expects
        // no words, and its line just has to be there.
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (ranged))
            expectedWords = choice->choices;
        else if (dynamic_cast<const juce::AudioParameterBool*> (ranged) == nullptr)
            expectedWords = { juce::String (ranged->getNormalisableRange().start), juce::String (ranged->getNormalisableRange().end) };

        int matches = 0;
        for (const auto& line : lines)
        {
            // The space after the id keeps "Drive" from matching the line of "DriveOn".
            if (! line.startsWith (id + " "))
                continue;
            ++matches;
            for (const auto& word : expectedWords)
                EXPECT_TRUE (line.contains (word)) << id << ": " << line;
        }
        // Exactly one line for each parameter: 0 means that it is missing, 2 that it is listed
        // twice.
        EXPECT_EQ (matches, 1) << id;
    }
}

// The help lists every shape key with its range and default as the window and the manual write them.
TEST (RenderToolTest, HelpListsEveryShapeKeyWithItsRangeAndDefault)
{
    const auto result = render ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines (result.output);
    // Goes through the same table of keys as the shape options, so a key added there must also
    // turn up in the help.
    for (const auto& key : StoredShape::keys)
    {
        const auto expected = juce::String (key.name) + ": " + StoredShape::rangeText (key) + ", default " + StoredShape::textOf (key, StoredShape::defaultOf (key));
        // StringArray::contains compares whole lines, so the indent of 26 spaces and the end of
        // the line have to match too.
        EXPECT_TRUE (lines.contains (juce::String::repeatedString (" ", 26) + expected)) << expected << "\n" << result.output;
    }
}
