// The user's own impulse responses in the four spaces: a hand-loaded copy of a built-in file sounds
// exactly like the built-in space; the state and user presets carry the responses, exactly; a copy
// damaged in a saved state plays the built-in space and says so; replacing a response while audio
// plays crossfades without a step; a host's restore returns before its spaces are ready, a render
// waits for them, and restores racing loads end with the last choice.
#include "dsp/ReverbStage.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "state/StoredImpulse.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/GuiEvents.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"

#include <EmbeddedLists.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Time values whose pair plays one space alone: the first of pairs 0-1, 1-2, 2-3, then the second of 2-3.
constexpr std::array<float, 4> timeForSpace { 0.0f, 0.33f, 0.66f, 1.0f };

juce::File impulseSource (int space)
{
    return juce::File (MAROVINE_SOURCE_DIR).getChildFile ("resources/impulses").getChildFile (EmbeddedLists::impulseResponseFiles[(size_t) space]);
}

void reverbOnly (ProcessorHarness& harness, int space)
{
    harness.switchEveryStageOff();
    harness.set ({ { Parameters::ids.TimeOn, 1 }, { Parameters::ids.Time, timeForSpace[(size_t) space] } });
}

juce::AudioBuffer<float> played (ProcessorHarness& harness)
{
    harness.prepare (sampleRate, blockSize);
    return harness.process (makeNoise (2, (int) sampleRate, 0.5f, 3), blockSize);
}

juce::MemoryBlock stateOf (MarovineVerbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A file of decaying noise, different for each seed, in a temporary folder.
struct ResponseFolder
{
    ResponseFolder() { folder.createDirectory(); }
    ~ResponseFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    const juce::File folder = temporaryHomeFolder().getNonexistentChildFile ("user-spaces", "", false);
};

// A true-stereo 96 kHz hall long enough that decoding, resampling and partitioning it keeps the
// loader busy far longer than a restore takes to return.
UserImpulseFile::Audio longTrueStereoHall()
{
    return { "Long hall.wav", decayingNoise (4, 96000.0, 6.0, 31), 96000.0, 32, true };
}

} // namespace

TEST (UserSpacesTest, AHandLoadedCopyOfEachBuiltInFileSoundsLikeTheBuiltInSpace)
{
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        SCOPED_TRACE (EmbeddedLists::impulseResponseFiles[(size_t) space]);
        ProcessorHarness builtIn, handLoaded;
        reverbOnly (builtIn, space);
        reverbOnly (handLoaded, space);
        const auto result = handLoaded.processor.userSpaces->loadNow (space, impulseSource (space));
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        handLoaded.processor.userSpaces->applyState();
        EXPECT_EQ (handLoaded.processor.userSpaces->getFileName (space), impulseSource (space).getFileName());

        const auto expected = played (builtIn);
        const auto output = played (handLoaded);
        EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
        EXPECT_LE (maxDifference (output, expected, 0, expected.getNumSamples()), 1.0e-6f);
    }
}

// The stored copy is a compressed WAV at the file's own bit depth where that is 16 or 24 bits, so
// it reads back to the very samples the file gave, for every kind of file.
TEST (UserSpacesTest, TheStoredCopyReadsBackToTheFilesOwnSamples)
{
    const struct
    {
        const char* name;
        int bits, channels;
        double rate;
    } cases[] = { { "16-bit-mono-44k1.wav", 16, 1, 44100.0 }, { "24-bit-stereo-48k.wav", 24, 2, 48000.0 },
                  { "32-bit-float-stereo-96k.wav", 32, 2, 96000.0 }, { "16-bit-stereo-22k05.aiff", 16, 2, 22050.0 },
                  { "24-bit-mono-88k2.aiff", 24, 1, 88200.0 }, { "24-bit-true-stereo-48k.wav", 24, 4, 48000.0 } };
    ResponseFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String name (c.name);
        const auto audio = decayingNoise (c.channels, c.rate, 0.3, c.bits + c.channels);
        const auto bytes = name.endsWith (".aiff") ? encode (juce::AiffAudioFormat(), audio, c.rate, c.bits) : wav (audio, c.rate, c.bits);
        const auto read = UserImpulseFile::read (folder.write (name, bytes));
        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (read));
        const auto& original = std::get<UserImpulseFile::Audio> (read);

        const auto compressed = StoredImpulse::encode (original);
        const auto restored = StoredImpulse::decode (compressed.getData(), compressed.getSize(), name);
        ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (restored)) << std::get<UserImpulseFile::Refusal> (restored).message;
        const auto& copy = std::get<UserImpulseFile::Audio> (restored);
        EXPECT_EQ (copy.sampleRate, c.rate);
        EXPECT_TRUE (sameSamples (copy.samples, original.samples));
        EXPECT_LT (compressed.getSize(), bytes.getSize());
    }
}

// A true-stereo file's four channels: left in to left out, left in to right out, right in to left
// out, right in to right out. Without cross terms it is the stereo file of its direct terms;
// without direct terms it is the stereo file of its cross terms heard with the input's channels
// swapped; a mono input feeds both of its inputs.
TEST (UserSpacesTest, ATrueStereoFileConvolvesEachInputWithItsTwoResponses)
{
    constexpr int hall = 3;
    const std::array<juce::AudioBuffer<float>, 4> terms { decayingNoise (1, 48000.0, 0.6, 41), decayingNoise (1, 48000.0, 0.7, 42),
                                                          decayingNoise (1, 48000.0, 0.5, 43), decayingNoise (1, 48000.0, 0.8, 44) };
    const auto silent = [&] (int term) { auto none = terms[(size_t) term]; none.clear(); return none; };
    const auto joined = [] (std::initializer_list<juce::AudioBuffer<float>> channels)
    {
        auto length = 0;
        for (const auto& channel : channels)
            length = std::max (length, channel.getNumSamples());
        juce::AudioBuffer<float> buffer ((int) channels.size(), length);
        buffer.clear();
        auto index = 0;
        for (const auto& channel : channels)
            buffer.copyFrom (index++, 0, channel, 0, 0, channel.getNumSamples());
        return buffer;
    };
    const auto playing = [&] (const juce::AudioBuffer<float>& response, int numInputs, const juce::AudioBuffer<float>& input)
    {
        ProcessorHarness harness (numInputs, 2);
        reverbOnly (harness, hall);
        harness.processor.userSpaces->loadNow (hall, { "response.wav", response, 48000.0, 32, true });
        harness.prepare (sampleRate, blockSize);
        return harness.process (input, blockSize);
    };
    const auto input = makeNoise (2, (int) sampleRate, 0.5f, 3);
    auto swapped = input;
    swapped.copyFrom (0, 0, input, 1, 0, input.getNumSamples());
    swapped.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    const auto tolerance = [] (const juce::AudioBuffer<float>& expected) { return 1.0e-5f * expected.getMagnitude (0, expected.getNumSamples()); };

    const auto directOnly = playing (joined ({ terms[0], silent (1), silent (2), terms[3] }), 2, input);
    const auto direct = playing (joined ({ terms[0], terms[3] }), 2, input);
    EXPECT_LE (maxDifference (directOnly, direct, 0, direct.getNumSamples()), tolerance (direct));

    const auto crossOnly = playing (joined ({ silent (0), terms[1], terms[2], silent (3) }), 2, input);
    const auto cross = playing (joined ({ terms[2], terms[1] }), 2, swapped);
    EXPECT_LE (maxDifference (crossOnly, cross, 0, cross.getNumSamples()), tolerance (cross));
    EXPECT_GT (maxDifference (crossOnly, playing (joined ({ terms[2], terms[1] }), 2, input), 0, cross.getNumSamples()), 0.01f);

    const auto full = joined ({ terms[0], terms[1], terms[2], terms[3] });
    juce::AudioBuffer<float> mono (1, input.getNumSamples()), both (2, input.getNumSamples());
    mono.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    both.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    both.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    const auto fromBoth = playing (full, 2, both);
    EXPECT_LE (maxDifference (playing (full, 1, mono), fromBoth, 0, fromBoth.getNumSamples()), tolerance (fromBoth));
    EXPECT_GT (fromBoth.getMagnitude (0, fromBoth.getNumSamples()), 0.01f);
}

// A response is trimmed relative to its own peak and normalised, so a quiet export of a measurement
// keeps all of its decay and sounds as the same response at full scale.
TEST (UserSpacesTest, AQuietFileSoundsAsTheSameFileAtFullScale)
{
    constexpr int hall = 3;
    const auto response = decayingNoise (2, 48000.0, 1.5, 31);
    ProcessorHarness fullScale;
    reverbOnly (fullScale, hall);
    fullScale.processor.userSpaces->loadNow (hall, { "full.wav", response, 48000.0, 32, true });
    const auto expected = played (fullScale);
    const auto level = expected.getMagnitude (0, expected.getNumSamples());
    ASSERT_GT (level, 0.01f);

    for (const auto peakDb : { -60.0f, -100.0f })
    {
        SCOPED_TRACE ("peak " + std::to_string (peakDb) + " dB");
        auto quiet = response;
        quiet.applyGain (std::pow (10.0f, peakDb / 20.0f)); // the framework's conversion stops at -100 dB
        ProcessorHarness harness;
        reverbOnly (harness, hall);
        harness.processor.userSpaces->loadNow (hall, { "quiet.wav", quiet, 48000.0, 32, true });
        EXPECT_LE (maxDifference (played (harness), expected, 0, expected.getNumSamples()), level * juce::Decibels::decibelsToGain (-90.0f));
    }
}

// The window's load reads the file once, on the loader thread, and hands the message thread only
// the copy for the tree: the tree's change that follows decodes nothing. A restore decodes the
// stored copy once, and nothing after it.
TEST (UserSpacesTest, ALoadDecodesTheFileOnceAndARestoreDecodesItsCopyOnce)
{
    ResponseFolder folder;
    const auto file = folder.write ("Stairwell.wav", wav (decayingNoise (2, 48000.0, 1.0, 21), 48000.0, 24));
    constexpr int plate = 1;

    ProcessorHarness loaded;
    auto& spaces = *loaded.processor.userSpaces;
    const auto decodesBefore = UserImpulseFile::getNumDecodes();
    std::optional<juce::Result> result;
    spaces.load (plate, file, [&] (const juce::Result& outcome) { result = outcome; });
    EXPECT_FALSE (result.has_value()) << "the message thread hears of the load only after returning";
    ASSERT_TRUE (dispatchUntil ([&] { return result.has_value() && ! spaces.isBusy(); }));
    EXPECT_TRUE (result->wasOk()) << result->getErrorMessage();
    EXPECT_EQ (spaces.getFileName (plate), "Stairwell.wav");
    EXPECT_TRUE (loaded.processor.parameterState.state.getChildWithName (StoredImpulse::type).isValid());
    spaces.applyState();
    EXPECT_EQ (UserImpulseFile::getNumDecodes() - decodesBefore, 1);

    const auto state = stateOf (loaded.processor);
    ProcessorHarness restored;
    const auto decodesBeforeRestore = UserImpulseFile::getNumDecodes();
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (dispatchUntil ([&] { return ! restored.processor.userSpaces->isBusy(); }));
    EXPECT_EQ (restored.processor.userSpaces->getFileName (plate), "Stairwell.wav");
    EXPECT_EQ (UserImpulseFile::getNumDecodes() - decodesBeforeRestore, 1);
}

// A file the window loads plays as the same file loaded at once; a refusal reaches the window and
// changes nothing; a load that finishes after the user chose the built-in space again leaves the
// space built-in.
TEST (UserSpacesTest, TheWindowsLoadEndsAsTheUsersLastChoice)
{
    ResponseFolder folder;
    const auto file = folder.write ("Cellar.wav", wav (decayingNoise (2, 44100.0, 0.8, 22), 44100.0, 16));
    const auto notAudio = folder.write ("notes.wav", juce::MemoryBlock ("these are words", 15));
    constexpr int spring = 2;

    ProcessorHarness inWindow, atOnce;
    reverbOnly (inWindow, spring);
    reverbOnly (atOnce, spring);
    ASSERT_TRUE (atOnce.processor.userSpaces->loadNow (spring, file).wasOk());
    auto& spaces = *inWindow.processor.userSpaces;
    const auto waitFor = [&] (int space, const juce::File& chosen)
    {
        std::optional<juce::Result> outcome;
        spaces.load (space, chosen, [&] (const juce::Result& r) { outcome = r; });
        EXPECT_TRUE (dispatchUntil ([&] { return outcome.has_value() && ! spaces.isBusy(); }));
        return outcome.value_or (juce::Result::fail ("no answer"));
    };

    const auto refused = waitFor (spring, notAudio);
    EXPECT_TRUE (refused.failed() && refused.getErrorMessage().contains ("notes.wav"));
    EXPECT_EQ (spaces.getFileName (spring), juce::String());
    EXPECT_FALSE (inWindow.processor.parameterState.state.getChildWithName (StoredImpulse::type).isValid());

    ASSERT_TRUE (waitFor (spring, file).wasOk());
    const auto expected = played (atOnce);
    EXPECT_LE (maxDifference (played (inWindow), expected, 0, expected.getNumSamples()), 0.0f);

    spaces.useBuiltIn (spring);
    std::optional<juce::Result> late;
    spaces.load (spring, file, [&] (const juce::Result& r) { late = r; });
    spaces.useBuiltIn (spring);
    ASSERT_TRUE (dispatchUntil ([&] { return late.has_value() && ! spaces.isBusy(); }));
    EXPECT_EQ (spaces.getFileName (spring), juce::String());
    EXPECT_FALSE (inWindow.processor.parameterState.state.getChildWithName (StoredImpulse::type).isValid());
}

// A project saved with a space of the user's sounds the same when opened by another instance (as on
// another machine: the file is gone), and a state without copies brings the built-in spaces back.
TEST (UserSpacesTest, TheStateCarriesTheLoadedResponsesAndTheirNames)
{
    ResponseFolder folder;
    const auto file = folder.write ("Stairwell.wav", wav (decayingNoise (2, 44100.0, 1.5, 11), 44100.0, 24));
    constexpr int plate = 1;

    ProcessorHarness saved;
    reverbOnly (saved, plate);
    ASSERT_TRUE (saved.processor.userSpaces->loadNow (plate, file).wasOk());
    const auto state = stateOf (saved.processor);
    file.deleteFile();

    ProcessorHarness opened, builtIn;
    reverbOnly (builtIn, plate);
    opened.processor.setStateInformation (state.getData(), (int) state.getSize());
    opened.processor.userSpaces->waitUntilRestored();
    EXPECT_EQ (opened.processor.userSpaces->getFileName (plate), "Stairwell.wav");
    EXPECT_EQ (opened.processor.userSpaces->getProblem(), juce::String());
    for (int other : { 0, 2, 3 })
        EXPECT_EQ (opened.processor.userSpaces->getFileName (other), juce::String());

    saved.processor.userSpaces->applyState();
    const auto original = played (saved);
    EXPECT_LE (maxDifference (played (opened), original, 0, original.getNumSamples()), 0.0f);
    EXPECT_GT (maxDifference (played (builtIn), original, 0, original.getNumSamples()), 0.01f);

    const auto plainState = stateOf (builtIn.processor);
    opened.processor.setStateInformation (plainState.getData(), (int) plainState.getSize());
    opened.processor.userSpaces->waitUntilRestored();
    EXPECT_EQ (opened.processor.userSpaces->getFileName (plate), juce::String());
    EXPECT_LE (maxDifference (played (opened), played (builtIn), 0, original.getNumSamples()), 0.0f);
}

// A user preset saved while a space plays the user's response brings it back; a factory preset
// brings the built-in spaces back.
TEST (UserSpacesTest, UserPresetsRememberTheLoadedResponses)
{
    ResponseFolder folder;
    const auto file = folder.write ("Cellar.aiff", encode (juce::AiffAudioFormat(), decayingNoise (1, 48000.0, 0.8, 12), 48000.0, 16));
    constexpr int hall = 3;

    ProcessorHarness harness;
    auto& spaces = *harness.processor.userSpaces;
    auto& presets = *harness.processor.presetManager;
    ASSERT_TRUE (spaces.loadNow (hall, file).wasOk());
    ASSERT_TRUE (presets.savePreset ("With cellar", harness.processor.parameterState.copyState()).wasOk());
    file.deleteFile();

    presets.loadPreset (PresetManager::factoryPresetNames[0]);
    spaces.applyState();
    EXPECT_EQ (spaces.getFileName (hall), juce::String());

    presets.loadPreset ("With cellar");
    spaces.applyState();
    EXPECT_EQ (spaces.getFileName (hall), "Cellar.aiff");
}

// A copy damaged in a saved state or preset is never played: its space plays the built-in
// response, the problem is there for the user, and the rest of the state is restored. Malformed
// copies (no audio, a space out of range) are not copies at all and are left behind silently.
TEST (UserSpacesTest, ADamagedCopyPlaysTheBuiltInSpaceAndSaysWhy)
{
    const auto zlibOf = [] (const juce::MemoryBlock& bytes)
    {
        juce::MemoryOutputStream out;
        {
            juce::GZIPCompressorOutputStream zlib (out);
            zlib.write (bytes.getData(), bytes.getSize());
        }
        return juce::Base64::toBase64 (out.getData(), out.getDataSize());
    };
    const auto threeChannels = wav (decayingNoise (3, 48000.0, 0.1), 48000.0, 16);
    const auto stereo = wav (decayingNoise (2, 48000.0, 0.1), 48000.0, 24);
    auto withNaN = wav (decayingNoise (1, 48000.0, 0.1), 48000.0, 32);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy (static_cast<char*> (withNaN.getData()) + withNaN.getSize() - 4, &nan, 4);
    juce::MemoryBlock hugeZeros ((size_t) 190 << 20);
    hugeZeros.fillWith (0);

    const struct
    {
        const char* what;
        juce::String space, audio;
        bool damaged;
    } cases[] = {
        { "not base64", "2", "#### not base64 ####", true },
        { "base64 of no zlib stream", "2", juce::Base64::toBase64 ("just some text"), true },
        { "zlib of text", "2", zlibOf (juce::MemoryBlock ("not audio at all", 16)), true },
        { "zlib of a three-channel file", "2", zlibOf (threeChannels), true },
        { "zlib of a file with a NaN sample", "2", zlibOf (withNaN), true },
        { "zlib of a stream that inflates past the largest file", "2", zlibOf (hugeZeros), true },
        { "zlib of a file cut short", "2", zlibOf (juce::MemoryBlock (stereo.getData(), stereo.getSize() / 2)), true },
        { "space out of range", "4", zlibOf (stereo), false },
        { "negative space", "-1", zlibOf (stereo), false },
        { "space not a number", "1x", zlibOf (stereo), false },
    };
    ProcessorHarness builtIn;
    reverbOnly (builtIn, 2);
    const auto expected = played (builtIn);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto tree = builtIn.processor.parameterState.copyState();
        tree.appendChild (juce::ValueTree (StoredImpulse::type, { { StoredImpulse::space, c.space }, { StoredImpulse::file, "Broken\n\t.wav" }, { StoredImpulse::audio, c.audio } }),
                          nullptr);
        juce::MemoryBlock block;
        StateBlock::write (tree, "Default Preset", true, block);

        ProcessorHarness restored;
        restored.processor.setStateInformation (block.getData(), (int) block.getSize());
        restored.processor.userSpaces->waitUntilRestored();
        for (int space = 0; space < UserSpaces::numSpaces; ++space)
            EXPECT_EQ (restored.processor.userSpaces->getFileName (space), juce::String());
        const auto problem = restored.processor.userSpaces->getProblem();
        // A damaged copy names the rule its audio broke, as its file would.
        EXPECT_EQ (problem.isNotEmpty(), c.damaged) << problem;
        if (c.damaged)
        {
            EXPECT_TRUE (problem.contains ("Broken.wav")) << "the name is shown on one line, without control characters: " << problem;
        }
        EXPECT_EQ (restored.get (Parameters::ids.Time), builtIn.get (Parameters::ids.Time));
        EXPECT_LE (maxDifference (played (restored), expected, 0, expected.getNumSamples()), 0.0f);
    }
}

// Replacing a response while a steady tone plays: the old convolver fades out as the new one fades
// in, so no sample steps further than the reverberated tone's own steps do, and the new response
// plays once the fade is over.
TEST (UserSpacesTest, AResponseReplacedWhilePlayingCrossfadesWithoutAStep)
{
    ReverbStage stage;
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
    {
        const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
        stage.setImpulseResponse (space, resource.data, (size_t) resource.size);
    }
    constexpr int block = 256;
    stage.prepare ({ sampleRate, (juce::uint32) block, 2 });
    const ChainSettings hallOnly { .time = 1.0f };
    stage.jumpTo (hallOnly);

    const auto tone = [] (int i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * (float) i / (float) sampleRate); };
    juce::AudioBuffer<float> buffer (2, block);
    std::vector<float> left;
    const auto run = [&] (int numBlocks)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < block; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, tone ((int) left.size() + i));
            stage.process (juce::dsp::AudioBlock<float> (buffer), hallOnly);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    };
    const auto largestStep = [&] (size_t from, size_t to)
    {
        auto largest = 0.0f;
        for (auto i = std::max<size_t> (from, 1); i < to; ++i)
            largest = std::max (largest, std::abs (left[i] - left[i - 1]));
        return largest;
    };

    const auto shortRoom = std::make_shared<const juce::AudioBuffer<float>> (decayingNoise (2, 44100.0, 0.3, 21));
    const auto steadyBlocks = 4 * (int) sampleRate / block;
    run (steadyBlocks);
    const auto builtInLength = stage.getImpulseResponseLength (3);
    for (int swap = 0; swap < 3; ++swap)
    {
        SCOPED_TRACE ("swap " + std::to_string (swap));
        const auto swapAt = left.size();
        ReverbStage::UserResponses responses {};
        if (swap != 1)
            responses[3] = { shortRoom, 44100.0, {} };
        stage.setUserResponses (responses);
        run (steadyBlocks);

        // The tone's own steps before the swap, and once the new response rings fully.
        const auto second = (size_t) sampleRate;
        const auto ownStep = std::max (largestStep (swapAt - second, swapAt), largestStep (left.size() - second, left.size()));
        const auto fadeEnd = swapAt + (size_t) (2 * ReverbStage::fadeSeconds * sampleRate);
        EXPECT_GT (ownStep, 0.0f);
        EXPECT_LE (largestStep (swapAt, fadeEnd), 1.1f * ownStep);

        if (swap == 1)
            EXPECT_EQ (stage.getImpulseResponseLength (3), builtInLength);
        else
            EXPECT_NEAR (stage.getImpulseResponseLength (3), 0.3 * sampleRate, 0.05 * 0.3 * sampleRate);
    }
}

// The host changes its rate and block size while loads are under way on another thread: each
// prepare and each load takes its turn, and once both are done the reverb plays the last response
// loaded, at the rate last prepared.
TEST (UserSpacesTest, LoadsRacingTheHostsPreparesEndConsistent)
{
    constexpr int hall = 3, numLoads = 6;
    ProcessorHarness harness;
    harness.set (Parameters::ids.Time, 1.0f);
    auto& spaces = *harness.processor.userSpaces;
    const auto lengthOf = [] (int load) { return 0.2 + 0.1 * load; };

    std::atomic<bool> loadsDone { false };
    std::thread loader ([&]
    {
        for (int load = 0; load < numLoads; ++load)
        {
            spaces.loadNow (hall, { "response " + juce::String (load), decayingNoise (2, 44100.0, lengthOf (load), load), 44100.0, 24, false });
            spaces.applyState();
        }
        loadsDone = true;
    });

    const std::pair<double, int> hostSettings[] = { { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 128 }, { 48000.0, 1024 } };
    auto prepares = 0;
    for (; ! loadsDone || prepares < (int) std::size (hostSettings); ++prepares)
    {
        const auto [rate, block] = hostSettings[(size_t) prepares % std::size (hostSettings)];
        harness.prepare (rate, block);
        const auto output = harness.process (makeNoise (2, 4 * block, 0.5f, prepares), block);
        ASSERT_TRUE (std::isfinite (output.getMagnitude (0, output.getNumSamples())));
    }
    loader.join();

    harness.prepare (sampleRate, blockSize);
    EXPECT_EQ (spaces.getFileName (hall), "response " + juce::String (numLoads - 1));
    const auto expectedLength = lengthOf (numLoads - 1) * sampleRate;
    EXPECT_NEAR (harness.processor.getImpulseResponseLength (hall), expectedLength, 0.05 * expectedLength);
    const auto output = harness.process (makeNoise (2, blockSize * 8, 0.5f, 1), blockSize);
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

// A host's restore returns once it has replaced the tree, before the loader has decoded the copies
// it holds: what plays is unchanged then, while the state a host takes back already holds them.
// Once ready, the restored spaces sound exactly as the same files loaded by hand.
TEST (UserSpacesTest, ARestoreReturnsAtOnceAndItsSpacesThenPlayAsTheFilesLoadedByHand)
{
    constexpr int plate = 1, hall = 3;
    ProcessorHarness saved, handLoaded, restored;
    for (auto* harness : { &saved, &handLoaded, &restored })
        reverbOnly (*harness, hall);
    for (auto* harness : { &saved, &handLoaded })
    {
        harness->processor.userSpaces->loadNow (hall, longTrueStereoHall());
        harness->processor.userSpaces->loadNow (plate, { "plate.wav", decayingNoise (2, 44100.0, 0.5, 32), 44100.0, 24, false });
    }
    const auto state = stateOf (saved.processor);

    auto& spaces = *restored.processor.userSpaces;
    const auto before = spaces.getPlayingSpaces();
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (spaces.getPlayingSpaces()->version, before->version) << "the work went to the loader thread";
    EXPECT_EQ (spaces.getFileName (hall), juce::String());
    EXPECT_EQ (stateOf (restored.processor), state);

    spaces.waitUntilRestored();
    EXPECT_GT (spaces.getPlayingSpaces()->version, before->version);
    EXPECT_EQ (spaces.getFileName (hall), "Long hall.wav");
    EXPECT_EQ (spaces.getFileName (plate), "plate.wav");
    const auto expected = played (handLoaded);
    EXPECT_LE (maxDifference (played (restored), expected, 0, expected.getNumSamples()), 0.0f);
}

// Rendering offline (a host's export, the render tool), the first block after a restore waits for
// the restored spaces: a render sounds as one whose files were loaded by hand, whether the state
// came before the render prepared or after.
TEST (UserSpacesTest, ARendersFirstBlockAfterARestorePlaysTheRestoredSpaces)
{
    constexpr int hall = 3;
    ProcessorHarness saved;
    reverbOnly (saved, hall);
    saved.processor.userSpaces->loadNow (hall, longTrueStereoHall());
    const auto state = stateOf (saved.processor);
    const auto input = makeNoise (2, (int) sampleRate / 2, 0.5f, 7);

    const struct
    {
        const char* what;
        bool restoredBeforePrepare;
    } cases[] = { { "restored before the render prepares", true }, { "restored once it has prepared", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness rendered, handLoaded, builtIn;
        for (auto* harness : { &rendered, &handLoaded, &builtIn })
        {
            reverbOnly (*harness, hall);
            harness->processor.setNonRealtime (true);
        }
        // The restore comes last, right before the render prepares or plays.
        const auto loadAndRestore = [&]
        {
            handLoaded.processor.userSpaces->loadNow (hall, longTrueStereoHall());
            rendered.processor.setStateInformation (state.getData(), (int) state.getSize());
        };
        if (c.restoredBeforePrepare)
            loadAndRestore();
        for (auto* harness : { &rendered, &handLoaded, &builtIn })
            harness->prepare (sampleRate, blockSize);
        if (! c.restoredBeforePrepare)
            loadAndRestore();

        const auto output = rendered.process (input, blockSize);
        const auto expected = handLoaded.process (input, blockSize);
        EXPECT_LE (maxDifference (output, expected, 0, expected.getNumSamples()), 0.0f);
        EXPECT_GT (maxDifference (builtIn.process (input, blockSize), expected, 0, blockSize), 0.01f) << "the restored hall is heard from the first block";
    }
}

// The window's load and a host's restore of the same space, in either order: the later choice is
// what plays and what the tree keeps for the next save.
TEST (UserSpacesTest, RestoresRacingTheWindowsLoadsEndWithTheLastChoice)
{
    constexpr int spring = 2;
    ResponseFolder folder;
    const auto loadedFile = folder.write ("Loaded.wav", wav (decayingNoise (2, 48000.0, 2.0, 41), 48000.0, 24));
    ProcessorHarness withRestored, plain;
    withRestored.processor.userSpaces->loadNow (spring, { "Restored.wav", decayingNoise (2, 48000.0, 0.3, 42), 48000.0, 24, false });
    const auto restoredState = stateOf (withRestored.processor);
    const auto builtInState = stateOf (plain.processor);

    const struct
    {
        const char* what;
        bool loadFirst;
        const juce::MemoryBlock& state;
        const char* expected;
    } cases[] = {
        { "a restore while a load is on its way", true, restoredState, "Restored.wav" },
        { "a restore of the built-in space while a load is on its way", true, builtInState, "" },
        { "a load right after a restore", false, restoredState, "Loaded.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness harness;
        auto& spaces = *harness.processor.userSpaces;
        std::optional<juce::Result> loaded;
        const auto load = [&] { spaces.load (spring, loadedFile, [&] (const juce::Result& outcome) { loaded = outcome; }); };
        const auto restore = [&] { harness.processor.setStateInformation (c.state.getData(), (int) c.state.getSize()); };
        if (c.loadFirst)
        {
            load();
            restore();
        }
        else
        {
            restore();
            load();
        }
        ASSERT_TRUE (dispatchUntil ([&] { return loaded.has_value() && ! spaces.isBusy(); }));
        EXPECT_TRUE (loaded->wasOk()) << loaded->getErrorMessage();
        EXPECT_EQ (spaces.getFileName (spring), c.expected);
        const auto copy = harness.processor.parameterState.state.getChildWithName (StoredImpulse::type);
        EXPECT_EQ (copy.getProperty (StoredImpulse::file).toString(), c.expected) << "the tree holds what plays";
    }
}
