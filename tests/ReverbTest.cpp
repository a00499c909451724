#include "dsp/ReverbStage.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr auto& impulseFiles = EmbeddedLists::impulseResponseFiles;

// The impulse response as the reverb should run it, worked out here from the committed
// file: two channels (a mono file feeds both), what lies 79 dB under the loudest sample trimmed
// from both ends, scaled so the louder channel has an energy of 1/64.
juce::AudioBuffer<float> referenceImpulse (int space)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = juce::File (MAROVINE_SOURCE_DIR).getChildFile ("resources/impulses").getChildFile (impulseFiles[space]);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> raw ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&raw, 0, raw.getNumSamples(), 0, true, true);

    auto peak = 0.0f;
    for (int channel = 0; channel < raw.getNumChannels(); ++channel)
        for (int i = 0; i < raw.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (raw.getSample (channel, i)));
    const auto threshold = peak * std::pow (10.0f, -79.0f / 20.0f);
    int first = raw.getNumSamples(), last = -1;
    for (int channel = 0; channel < raw.getNumChannels(); ++channel)
        for (int i = 0; i < raw.getNumSamples(); ++i)
            if (std::abs (raw.getSample (channel, i)) >= threshold)
            {
                first = std::min (first, i);
                last = std::max (last, i);
            }

    juce::AudioBuffer<float> trimmed (2, last - first + 1);
    for (int channel = 0; channel < 2; ++channel)
        trimmed.copyFrom (channel, 0, raw, std::min (channel, raw.getNumChannels() - 1), first, trimmed.getNumSamples());

    double loudestEnergy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        double energy = 0.0;
        for (int i = 0; i < trimmed.getNumSamples(); ++i)
            energy += (double) trimmed.getSample (channel, i) * trimmed.getSample (channel, i);
        loudestEnergy = std::max (loudestEnergy, energy);
    }
    trimmed.applyGain ((float) (0.125 / std::sqrt (loudestEnergy)));
    return trimmed;
}

// Direct-form convolution of every input channel with the same channel of the impulse response.
juce::AudioBuffer<float> convolve (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& impulse, int length)
{
    // The result has a fixed length, so whatever rings on past it is dropped. The impulse needs at
    // least as many channels as the input; the reference has two, which covers mono and stereo.
    juce::AudioBuffer<float> result (input.getNumChannels(), length);
    result.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        for (int k = 0; k < input.getNumSamples(); ++k)
        {
            const auto x = input.getSample (channel, k);
            // Skipping zeros keeps this affordable: after a 64-sample burst the inner loop runs
            // for at most 64 input samples per channel instead of 16384.
            if (x == 0.0f)
                continue;
            const auto* h = impulse.getReadPointer (channel);
            auto* y = result.getWritePointer (channel);
            for (int n = k; n < std::min (length, k + impulse.getNumSamples()); ++n)
                y[n] += x * h[n - k];
        }
    return result;
}

// The length must be at least 64 to hold the burst. The short burst excites the whole impulse
// response while leaving little work for the direct convolution.
juce::AudioBuffer<float> burstThenSilence (int channels, int length)
{
    auto signal = makeNoise (channels, length, 0.0f, 1);
    const auto burst = makeNoise (channels, 64, 0.5f, 99);
    for (int channel = 0; channel < channels; ++channel)
        signal.copyFrom (channel, 0, burst, channel, 0, 64);
    return signal;
}

float peak (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float result = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        result = std::max (result, buffer.getMagnitude (channel, start, length));
    return result;
}

// A move of Time, over the samples after it has arrived, against Time held there all along: the
// same sound, within float rounding of the louder one.
void expectSoundsAsIfHeldThere (const juce::AudioBuffer<float>& moving, const juce::AudioBuffer<float>& held, int from, int length, const char* what)
{
    const auto heldPeak = peak (held, from, length);
    ASSERT_GT (heldPeak, 0.01f) << what;
    EXPECT_LT (maxDifference (moving, held, from, length), 1.0e-5f * heldPeak) << what;
}

// Used both for jumpTo and for the later process calls, so Time has no change to follow while two
// stages are compared.
const ChainSettings timeAtHalf { .time = 0.5f };

// The processor's reverb stage with its four embedded impulse responses, prepared for stereo.
std::unique_ptr<ReverbStage> preparedStage (double rate, int maximumBlockSize)
{
    auto stage = std::make_unique<ReverbStage>();
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
    {
        const auto resource = findResourceByFileName (impulseFiles[space]);
        stage->setImpulseResponse (space, resource.data, (size_t) resource.size);
    }
    stage->prepare ({ rate, (juce::uint32) maximumBlockSize, 2 });
    stage->jumpTo (timeAtHalf);
    return stage;
}

// Call this before prepare, as the tests here do, so that processing begins at the requested Time.
// With the other stages off, the output can be compared with a plain convolution.
void reverbOnly (ProcessorHarness& harness, float time)
{
    harness.switchEveryStageOff();
    harness.set ({ { Parameters::ids.TimeOn, 1 }, { Parameters::ids.Time, time } });
}
} // namespace

TEST (ReverbTest, EverySpaceRunsItsTrimmedImpulseResponseOncePrepared)
{
    ProcessorHarness harness;
    harness.prepare (sampleRate, blockSize);
    for (int space = 0; space < 4; ++space)
        EXPECT_EQ (harness.processor.getImpulseResponseLength (space), referenceImpulse (space).getNumSamples()) << impulseFiles[space];
}

// Time picks two neighbouring spaces and a crossfade position; compare with a convolution done here.
TEST (ReverbTest, TimeCrossfadesBetweenNeighbouringImpulseResponses)
{
    // The engines sit at Time 0, 0.33, 0.66 and 1, so the last span is 0.34 wide and the others
    // 0.33. Time 0.5 lies between engines 1 and 2 at 0.17 / 0.33 = 0.515, giving a mix of 48.5 %
    // of the first and 51.5 % of the second.
    struct Case { float time; int first, second; float position; int channels; };
    const Case cases[] = {
        { 0.0f, 0, 1, 0.0f, 2 },
        { 0.32f, 0, 1, 0.32f / 0.33f, 2 },
        { 0.5f, 1, 2, (0.5f - 0.33f) / 0.33f, 2 },
        { 1.0f, 2, 3, 1.0f, 2 },
        { 0.0f, 0, 1, 0.0f, 1 },
        { 0.8f, 2, 3, (0.8f - 0.66f) / 0.34f, 1 },
    };
    constexpr int length = 16384;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("Time " + std::to_string (c.time) + ", channels " + std::to_string (c.channels));
        ProcessorHarness harness (c.channels, c.channels);
        reverbOnly (harness, c.time);
        harness.prepare (sampleRate, blockSize);

        const auto input = burstThenSilence (c.channels, length);
        const auto output = harness.process (input, blockSize);

        const auto first = convolve (input, referenceImpulse (c.first), length);
        const auto second = convolve (input, referenceImpulse (c.second), length);
        // 18 dB is a factor of about 7.94; with the 0.5 below, the crossfaded pair is scaled by
        // about 3.97.
        const auto makeup = juce::Decibels::decibelsToGain (18.0f);
        juce::AudioBuffer<float> expected (c.channels, length);
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < length; ++i)
                expected.setSample (channel, i, makeup * 0.5f * ((1.0f - c.position) * first.getSample (channel, i) + c.position * second.getSample (channel, i)));

        const auto expectedPeak = peak (expected, 0, length);
        // The tolerance below is relative to this peak, so a nearly silent reference must fail
        // here instead of making the comparison meaningless. The comparison starts at sample 0, so
        // added latency would show up too.
        ASSERT_GT (expectedPeak, 0.01f);
        EXPECT_LT (maxDifference (output, expected, 0, length), 1.0e-3f * expectedPeak);
    }
}

// Time moving to the far end and back brings every space into the pair and out again, each
// entering mid-sound. Once Time has arrived, the reverb sounds exactly as one that sat there all
// along: an entering space neither replays a tail it held before nor starts from silence.
TEST (ReverbTest, SpacesEnteringThePairSoundAsIfTheyHadRunAllAlong)
{
    const auto input = makeNoise (2, blockSize * 200, 0.5f, 4);
    const auto playedAt = [&] (std::function<float (int block)> time)
    {
        ProcessorHarness harness;
        reverbOnly (harness, time (0));
        harness.prepare (sampleRate, blockSize);
        return harness.process (input, blockSize, [&] (int start) { harness.set ("Time", time (start / blockSize)); });
    };

    const auto still = playedAt ([] (int) { return 0.1f; });
    const auto stillFar = playedAt ([] (int) { return 0.9f; });
    const auto moving = playedAt ([] (int block) { return block < 40 || block >= 120 ? 0.1f : 0.9f; });

    // Compared once Time has arrived, however it glides.
    const auto settled = blockSize * 30;
    const auto compare = [&] (const juce::AudioBuffer<float>& held, int fromBlock, int toBlock, const char* what)
    {
        expectSoundsAsIfHeldThere (moving, held, fromBlock * blockSize + settled, (toBlock - fromBlock) * blockSize - settled, what);
    };
    compare (stillFar, 40, 120, "spring and hall entering");
    compare (still, 120, 200, "room and plate entering again");
}

TEST (ReverbTest, SwitchedOffTheSpacesKeepTheirHistory)
{
    ProcessorHarness harness;
    reverbOnly (harness, 0.5f);
    harness.prepare (sampleRate, blockSize);
    harness.process (makeNoise (2, blockSize * 20, 0.5f, 8), blockSize);

    juce::AudioBuffer<float> quiet (2, blockSize * 4);
    quiet.clear();
    harness.set ("TimeOn", 0.0f);
    const auto whileOff = harness.process (quiet, blockSize);
    EXPECT_EQ (peak (whileOff, 0, whileOff.getNumSamples()), 0.0f);

    harness.set ("TimeOn", 1.0f);
    const auto resumed = harness.process (quiet, blockSize);
    EXPECT_GT (peak (resumed, 0, blockSize), 0.01f) << "the tail should resume where it stopped";
}

TEST (ReverbTest, ReportsTheLongestImpulseResponsePlusPreDelayAsTail)
{
    MarovineVerbAudioProcessor processor;
    // 176400 / 44100 is 4 s, plus 0.1 s of pre-delay, gives 4.1 s. The processor has not been
    // prepared here, so the value must be available straight after construction.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 176400.0 / 44100.0 + 0.1, 1.0e-9);
}

// Every construction rewrites the four files in the shared user folder; several instances starting
// together must neither corrupt them nor load a half-written one.
TEST (ReverbTest, InstancesBuiltTogetherAllReverberateAndLeaveIntactFiles)
{
    std::array<std::unique_ptr<MarovineVerbAudioProcessor>, 4> processors;
    {
        std::vector<std::thread> threads;
        for (auto& processor : processors)
            threads.emplace_back ([&processor] { processor = std::make_unique<MarovineVerbAudioProcessor>(); });
        for (auto& thread : threads)
            thread.join();
    }

    const auto& folder = PresetManager::userDirectory;
    for (const auto* name : impulseFiles)
    {
        juce::MemoryBlock written, committed;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (written)) << name;
        ASSERT_TRUE (juce::File (MAROVINE_SOURCE_DIR).getChildFile ("resources/impulses").getChildFile (name).loadFileAsData (committed));
        EXPECT_TRUE (written == committed) << name;
    }
    juce::StringArray filesThere;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        filesThere.add (file.getFileName());
    EXPECT_EQ (filesThere.size(), 4) << "files left behind beside the four: " << filesThere.joinIntoString (", ");

    for (auto& processor : processors)
    {
        processor->prepareToPlay (sampleRate, blockSize);
        for (int space = 0; space < 4; ++space)
            EXPECT_EQ (processor->getImpulseResponseLength (space), referenceImpulse (space).getNumSamples()) << "space " << space;
    }
}

// Stages at the same rate and block size run one copy of each impulse response's spectra; another
// rate needs its own; the copies go with their last holder.
TEST (ReverbTest, StagesAtOneRateShareTheImpulseResponsesAndFreeThemWithTheLast)
{
    ASSERT_EQ (PartitionedConvolver::getNumPartitionSetsAlive(), 0);
    {
        const auto first = preparedStage (48000.0, 256);
        const auto second = preparedStage (48000.0, 256);
        const auto otherRate = preparedStage (44100.0, 256);

        EXPECT_TRUE (first->sharesImpulseResponsesWith (*second));
        EXPECT_FALSE (first->sharesImpulseResponsesWith (*otherRate));
        EXPECT_EQ (PartitionedConvolver::getNumPartitionSetsAlive(), 2 * ReverbStage::numSpaces);

        // Sharing changes nothing that is heard.
        const auto input = makeNoise (2, 4096, 0.5f, 3);
        juce::AudioBuffer<float> a (input), b (input);
        first->process (juce::dsp::AudioBlock<float> (a).getSubBlock (0, 256), timeAtHalf);
        second->process (juce::dsp::AudioBlock<float> (b).getSubBlock (0, 256), timeAtHalf);
        EXPECT_EQ (maxDifference (a, b, 0, 256), 0.0f);
    }
    EXPECT_EQ (PartitionedConvolver::getNumPartitionSetsAlive(), 0);
}

// Hosts prepare several instances on several threads at once: each impulse response is still
// partitioned once, and every stage runs that one copy.
TEST (ReverbTest, StagesPreparedOnFourThreadsAtOnceShareOneCopy)
{
    std::array<std::unique_ptr<ReverbStage>, 4> stages;
    {
        std::vector<std::thread> threads;
        for (auto& stage : stages)
            threads.emplace_back ([&stage] { stage = preparedStage (48000.0, 256); });
        for (auto& thread : threads)
            thread.join();
    }

    EXPECT_EQ (PartitionedConvolver::getNumPartitionSetsAlive(), ReverbStage::numSpaces);
    for (size_t i = 1; i < stages.size(); ++i)
        EXPECT_TRUE (stages[0]->sharesImpulseResponsesWith (*stages[i])) << "stage " << i;
}

namespace
{
// A user's true-stereo hall: four channels of decaying noise at 48 kHz.
std::shared_ptr<const juce::AudioBuffer<float>> userHall (double seconds, juce::int64 seed)
{
    constexpr double fileRate = 48000.0;
    juce::Random random (seed);
    auto hall = std::make_shared<juce::AudioBuffer<float>> (4, (int) (seconds * fileRate));
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < hall->getNumSamples(); ++i)
            hall->setSample (channel, i, (2.0f * random.nextFloat() - 1.0f) * std::exp (-3.0f * (float) i / (float) hall->getNumSamples()));
    return hall;
}

ImpulseShape sizedAt (float sizePercent)
{
    ImpulseShape shape;
    shape.sizePercent = sizePercent;
    return shape;
}
} // namespace

// At blocks of 64, where a space kept ready beside the pair catches up over the blocks before Time
// brings it in: users' 8 s true-stereo halls at size 150 % entering mid-sound sound, once Time has
// arrived, exactly as a stage that sat there all along.
TEST (ReverbTest, UsersHallsEnteringAtSmallBlocksSoundAsIfTheyHadRunAllAlong)
{
    constexpr double rate = 48000.0;
    constexpr int smallBlock = 64, numBlocks = 1500;
    ReverbStage::UserResponses halls {};
    halls[2] = { userHall (8.0, 31), rate, sizedAt (150.0f) };
    halls[3] = { userHall (8.0, 32), rate, sizedAt (150.0f) };
    const auto input = makeNoise (2, smallBlock * numBlocks, 0.5f, 5);

    const auto playedAt = [&] (std::function<float (int block)> time)
    {
        ReverbStage stage;
        for (int space = 0; space < ReverbStage::numSpaces; ++space)
        {
            const auto resource = findResourceByFileName (impulseFiles[space]);
            stage.setImpulseResponse (space, resource.data, (size_t) resource.size);
        }
        stage.setUserResponses (halls);
        stage.prepare ({ rate, (juce::uint32) smallBlock, 2 });
        ChainSettings settings { .time = time (0) };
        stage.jumpTo (settings);
        auto output = input;
        for (int block = 0; block < numBlocks; ++block)
        {
            settings.time = time (block);
            stage.process (juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) (block * smallBlock), (size_t) smallBlock), settings);
        }
        EXPECT_NEAR (stage.getImpulseResponseLength (3), 1.5 * 8.0 * rate, 0.05 * 12.0 * rate);
        return output;
    };

    const auto still = playedAt ([] (int) { return 0.1f; });
    const auto stillFar = playedAt ([] (int) { return 0.9f; });
    const auto moving = playedAt ([] (int block) { return block < 500 || block >= 1000 ? 0.1f : 0.9f; });

    const auto settled = (int) (2 * Ramp::seconds * rate);
    const auto compare = [&] (const juce::AudioBuffer<float>& held, int fromBlock, int toBlock, const char* what)
    {
        expectSoundsAsIfHeldThere (moving, held, fromBlock * smallBlock + settled, (toBlock - fromBlock) * smallBlock - settled, what);
    };
    compare (stillFar, 500, 1000, "the halls entering");
    compare (still, 1000, numBlocks, "room and plate entering again");
}

// Instances that play the same user's file at the same rate and shape share its prepared response
// and spectra, found by the samples' content, not by the buffer they came in; any other samples,
// rate or shape are prepared apart.
TEST (ReverbTest, StagesPlayingTheSameUsersFileShareItsPreparedResponse)
{
    const auto hall = userHall (1.0, 41);
    auto changedSample = std::make_shared<juce::AudioBuffer<float>> (*hall);
    changedSample->setSample (2, 1000, changedSample->getSample (2, 1000) + 1.0e-3f);
    const struct { const char* what; ReverbStage::UserResponse other; bool shared; } cases[] = {
        { "the same samples, decoded again into a buffer of their own", { std::make_shared<juce::AudioBuffer<float>> (*hall), 48000.0, {} }, true },
        { "one sample changed", { changedSample, 48000.0, {} }, false },
        { "another file rate", { hall, 44100.0, {} }, false },
        { "another shape", { hall, 48000.0, sizedAt (120.0f) }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::array<std::unique_ptr<ReverbStage>, 2> stages { preparedStage (48000.0, 256), preparedStage (48000.0, 256) };
        ReverbStage::UserResponses first {}, second {};
        first[3] = { hall, 48000.0, {} };
        second[3] = c.other;
        stages[0]->setUserResponses (first);
        stages[1]->setUserResponses (second);

        auto silence = makeNoise (2, 256, 0.0f, 1);
        for (auto& stage : stages)
            stage->process (juce::dsp::AudioBlock<float> (silence), timeAtHalf);
        EXPECT_EQ (stages[0]->sharesImpulseResponsesWith (*stages[1]), c.shared);
    }
}
