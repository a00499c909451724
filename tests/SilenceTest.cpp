/*
 * Each test builds a stereo signal of noise bursts and gaps and, except for the meter test, hands
 * it to compare. That function feeds both processors the same call sizes, applies each event to
 * both before the same call, and gathers the difference with evidence of what the shortcut did.
 * The evidence matters as much as the difference, because two processors that both computed
 * everything would agree without proving anything. So the tests also check the number of skipped
 * calls, or that a change landed while skipping. The meter test needs no reference and drives a
 * single harness.
 */
#include "state/Parameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

// The chain stops computing once silence has emptied every stage; these tests run one processor
// with that shortcut and one that computes everything, side by side on the same calls, and
// require their outputs to stay within -120 dBFS of each other.
namespace
{
using SilentInput = MarovineVerbAudioProcessor::SilentInput;

constexpr double sampleRate = 44100.0;
constexpr float largestDifference = 1.0e-6f; // -120 dBFS
constexpr float burstSeconds = 0.3f;

// Rounds to the nearest sample: burstSeconds is a float slightly above 0.3 once widened to double,
// and still gives 13230.
int samplesOf (double seconds) { return (int) std::lround (seconds * sampleRate); }

// Silences are measured in the tail the processor itself reports, so they follow it if it changes.
// Each call constructs and destroys a whole processor.
double tailSeconds() { return MarovineVerbAudioProcessor().getTailLengthSeconds(); }

/** Something the host does before the call that holds the sample atSample. */
struct Event
{
    // A position in the input, not a call boundary. With calls of 256, an event at 1000 is applied
    // before the call that starts at 768. Lists must be in ascending order, since compare walks
    // them once, forwards.
    int atSample;
    std::function<void (ProcessorHarness&)> apply;
};

struct Comparison
{
    float difference = 0.0f;
    // Taken from the computing processor. It shows that there was sound to compare, as two silent
    // outputs would also have no difference.
    float outputPeak = 0.0f;
    int skippedCalls = 0;
    // Tells a test that its change really arrived during the shortcut and not before it began or
    // after it ended.
    int eventsWhileSkipping = 0;
};

// Every stage on, the drive oversampled, half dry: each memory of the chain takes part.
void everyStageOn (ProcessorHarness& harness)
{
    const auto& ids = Parameters::ids;
    harness.set ({ { ids.DriveOn, 1 }, { ids.Drive, 0.4f }, { ids.OverSampling, 1 }, { ids.HighPassOn, 1 }, { ids.Highpass, 120 },
                   { ids.PreDelayOn, 1 }, { ids.PreDelay, 30 }, { ids.TimeOn, 1 }, { ids.Time, 0.5f }, { ids.LowPassOn, 1 },
                   { ids.Lowpass, 9000 }, { ids.WidthOn, 1 }, { ids.Width, 0.3f }, { ids.BlendAmount, 0.5f }, { ids.Bypass, 0 } });
}

Comparison compare (const juce::AudioBuffer<float>& input, int preparedBlock, const std::function<int()>& nextCallSize,
                    const std::vector<Event>& events)
{
    ProcessorHarness skipping (2, 2, SilentInput::skip), computing (2, 2, SilentInput::compute);
    // processBlock works in place, so each processor needs its own copy, and the input stays
    // intact for the next case.
    juce::AudioBuffer<float> skipped (input), computed (input);
    for (auto* harness : { &skipping, &computing })
    {
        everyStageOn (*harness);
        harness->prepare (sampleRate, preparedBlock);
    }

    Comparison result;
    juce::MidiBuffer midi;
    auto nextEvent = events.begin();
    for (int start = 0; start < input.getNumSamples();)
    {
        // The last call is cut to what remains. A size of zero would never advance start, so
        // nextCallSize must return at least 1.
        const auto size = std::min (nextCallSize(), input.getNumSamples() - start);
        for (; nextEvent != events.end() && nextEvent->atSample < start + size; ++nextEvent)
        {
            // Read before the event is applied, so it reports the state the previous call left
            // behind and not an effect of the change.
            result.eventsWhileSkipping += skipping.processor.isSkippingSilence() ? 1 : 0;
            nextEvent->apply (skipping);
            nextEvent->apply (computing);
        }

        // These buffers refer to the samples of the full ones without copying, so the processed
        // output lands at its place in skipped and computed.
        juce::AudioBuffer<float> skippedCall (skipped.getArrayOfWritePointers(), 2, start, size);
        juce::AudioBuffer<float> computedCall (computed.getArrayOfWritePointers(), 2, start, size);
        skipping.processor.processBlock (skippedCall, midi);
        computing.processor.processBlock (computedCall, midi);
        result.skippedCalls += skipping.processor.isSkippingSilence() ? 1 : 0;
        start += size;
    }

    result.difference = maxDifference (skipped, computed, 0, input.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        result.outputPeak = std::max (result.outputPeak, computed.getMagnitude (channel, 0, computed.getNumSamples()));
    return result;
}

/** Noise bursts, each followed by a silence of the given length; returns where each burst starts. */
std::vector<int> addBursts (juce::AudioBuffer<float>& signal, const std::vector<double>& silences)
{
    std::vector<int> starts;
    auto position = 0;
    for (size_t i = 0; i < silences.size(); ++i)
    {
        const auto burst = makeNoise (2, samplesOf (burstSeconds), 0.5f, 100 + (juce::int64) i);
        // Copied over what is there, not mixed with it: a signal already filled with quiet noise
        // keeps that noise only between the bursts.
        for (int channel = 0; channel < 2; ++channel)
            signal.copyFrom (channel, position, burst, channel, 0, burst.getNumSamples());
        starts.push_back (position);
        // A burst followed by 1 s of silence moves the next start on by 13230 + 44100 = 57330
        // samples. The signal must be long enough for every burst.
        position += burst.getNumSamples() + samplesOf (silences[i]);
    }
    return starts;
}

juce::AudioBuffer<float> silence (double seconds)
{
    juce::AudioBuffer<float> buffer (2, samplesOf (seconds));
    // A new AudioBuffer holds undefined samples until it is cleared.
    buffer.clear();
    return buffer;
}

std::function<int()> fixedCalls (int size)
{
    return [size] { return size; };
}

void setTime (ProcessorHarness& harness, float time) { harness.set (Parameters::ids.Time, time); }
} // namespace

// Silences shorter than, as long as and longer than the tail, with Time moved during sound and
// while the shortcut skips, at every kind of call size.
TEST (SilenceTest, SkippingSilenceChangesNoOutputBeyondMinus120Dbfs)
{
    const auto tail = tailSeconds();
    const std::vector<double> silences { 0.5 * tail, tail, 2.0 * tail, 1.0 };
    double total = 0.0;
    for (const auto seconds : silences)
        total += burstSeconds + seconds;

    auto input = silence (total);
    const auto starts = addBursts (input, silences);
    // During the second burst, and late in the long silence, when the shortcut has begun.
    const std::vector<Event> timeMoves { { starts[1] + samplesOf (0.1), [] (auto& h) { setTime (h, 0.2f); } },
                                         { starts[3] - samplesOf (1.0), [] (auto& h) { setTime (h, 0.9f); } } };

    struct Case
    {
        const char* name;
        int preparedBlock;
        // Makes a fresh source of call sizes when its case runs, so a source that keeps state
        // starts from its seed.
        std::function<std::function<int()>()> calls;
    };
    const Case cases[] = {
        { "calls of 1", 1, [] { return fixedCalls (1); } },
        { "calls of 64", 64, [] { return fixedCalls (64); } },
        { "calls of 511", 511, [] { return fixedCalls (511); } },
        { "calls of 4096", 4096, [] { return fixedCalls (4096); } },
        { "calls of 1 to 1500, prepared for 1024", 1024, []
          {
              // The lambda's captures are const in its body, so the generator sits behind a
              // pointer to be able to advance. Sizes above 1024 also exercise calls larger than
              // the processor was prepared for.
              return [random = std::make_shared<std::mt19937> (5)] { return std::uniform_int_distribution (1, 1500) (*random); };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = compare (input, c.preparedBlock, c.calls(), timeMoves);
        EXPECT_GT (result.outputPeak, 0.05f);
        EXPECT_GT (result.skippedCalls, 0) << "the shortcut never began";
        // The first move falls 4410 samples into a burst. Even with calls of 4096, the call before
        // it has already taken in at least 315 samples of that burst, so only the second move may
        // count.
        EXPECT_EQ (result.eventsWhileSkipping, 1) << "Time should move once while skipping";
        EXPECT_LT (result.difference, largestDifference);
    }
}

// Whatever the host changes while the chain skips, the next sound comes out as if it had run.
TEST (SilenceTest, ChangesWhileSkippingLeaveTheChainWhereItWouldHaveBeen)
{
    // A separate processor supplies the state, so the restore brings in a preset that neither
    // compared processor has loaded.
    MarovineVerbAudioProcessor restoredFrom;
    restoredFrom.presetManager->loadPreset ("Vocal Concert hall");
    juce::MemoryBlock savedState;
    restoredFrom.getStateInformation (savedState);

    const struct
    {
        const char* name;
        std::function<void (ProcessorHarness&)> change;
    } cases[] = {
        { "Time", [] (auto& h) { setTime (h, 0.95f); } },
        { "filters", [] (auto& h) { h.set ({ { "Highpass", 700 }, { "Lowpass", 3000 } }); } },
        { "drive off", [] (auto& h) { h.set ("DriveOn", 0); } },
        { "oversampling 4X and more drive", [] (auto& h) { h.set ({ { "OverSampling", 2 }, { "Drive", 0.9f } }); } },
        { "reverb off", [] (auto& h) { h.set ("TimeOn", 0); } },
        { "output gain and blend", [] (auto& h) { h.set ({ { "OutGain", -6 }, { "BlendAmount", 0.8f } }); } },
        { "a preset", [] (auto& h) { h.processor.presetManager->loadPreset ("Vocal Concert hall"); } },
        { "a state restore", [&savedState] (auto& h) { h.processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); } },
    };

    const auto tail = tailSeconds();
    auto input = silence (burstSeconds + 1.5 * tail + burstSeconds + tail);
    const auto starts = addBursts (input, { 1.5 * tail, tail });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The change comes 8820 samples, about 34 calls, before the second burst. That burst then
        // reveals whether the skipping processor took the change in as the computing one did.
        const auto result = compare (input, 256, fixedCalls (256), { { starts[1] - samplesOf (0.2), c.change } });
        EXPECT_EQ (result.eventsWhileSkipping, 1) << "the change should come while skipping";
        EXPECT_GT (result.outputPeak, 0.05f);
        EXPECT_LT (result.difference, largestDifference);
    }
}

// Only zeros and denormals count as silence: quiet noise and an offset keep the chain running, and
// denormals make no difference to what is heard.
TEST (SilenceTest, QuietSignalsKeepTheChainRunningAndDenormalsChangeNothing)
{
    const struct
    {
        const char* name;
        // 1.0e-39 lies below the smallest normal float, about 1.18e-38, while 1.0e-7 is far above
        // it.
        float level;
        bool constant;
        bool skips;
    } cases[] = {
        { "noise at -140 dBFS", 1.0e-7f, false, false },
        { "DC offset of -140 dBFS", 1.0e-7f, true, false },
        { "denormals", 1.0e-39f, false, true },
    };

    const auto tail = tailSeconds();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = silence (burstSeconds + 2.0 * tail);
        // Left empty for a constant level, where the loop below never reads it.
        const auto quiet = c.constant ? juce::AudioBuffer<float>() : makeNoise (2, input.getNumSamples(), c.level, 9);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (channel, i, c.constant ? c.level : quiet.getSample (channel, i));
        addBursts (input, { 2.0 * tail });

        const auto result = compare (input, 256, fixedCalls (256), {});
        // Checks both directions: noise and offset must not skip a single call, and denormals must
        // skip at least one.
        EXPECT_EQ (result.skippedCalls > 0, c.skips);
        EXPECT_LT (result.difference, largestDifference);
    }
}

TEST (SilenceTest, MetersReadSilenceWhileSkipping)
{
    ProcessorHarness harness;
    everyStageOn (harness);
    harness.prepare (sampleRate, 512);
    auto input = silence (burstSeconds + 2.0 * tailSeconds());
    addBursts (input, { 2.0 * tailSeconds() });

    harness.process (input, 512);
    // Without this, zero meters would say nothing about skipping. The state is the one left by the
    // last call of the silence.
    ASSERT_TRUE (harness.processor.isSkippingSilence());
    const auto& meters = harness.processor.vuMeterState;
    for (const auto* level : { &meters.inputLeft, &meters.inputRight, &meters.outputLeft, &meters.outputRight })
        EXPECT_EQ (level->load(), 0.0f);
}
