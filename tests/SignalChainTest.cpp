/*
 * Feeds known signals through the whole processor and compares the output with a result worked out
 * by hand. A ProcessorHarness switches every stage off, takes the few settings under test, is
 * prepared, and then processes a buffer in blocks of a chosen size. Settings made before prepare
 * are in force from the first sample, while those made after it start a glide, so the order of
 * these calls is part of each test. Gains, delays and channel layouts are checked on the audio
 * itself, levels through the meter values the processor publishes.
 */
#include "dsp/Ramp.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// The channels differ in level, sign and phase (0.5 from phase 0, -0.3 from one radian), so
// swapped or mixed channels cannot pass as correct.
juce::AudioBuffer<float> makeSines (int channels, int samples, float frequency)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, (channel == 0 ? 0.5f : -0.3f) * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) sampleRate + (float) channel));
    return buffer;
}

// What a 2x or 4x oversampler of the framework delays the signal by, for the dry path to match.
float oversamplerLatency (int overSamplingIndex)
{
    if (overSamplingIndex == 0)
        return 0.0f;
    // The index is the exponent of the factor: 1 gives 2x, 2 gives 4x. The last argument leaves
    // the latency fractional, so the result need not be a whole number of samples. It holds for
    // the processor only while both use the same filter type and options.
    juce::dsp::Oversampling<float> oversampler (2, (size_t) overSamplingIndex, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing (blockSize);
    return oversampler.getLatencyInSamples();
}

struct LinearScenario
{
    const char* name;
    std::vector<ProcessorHarness::Setting> settings;
    float gain;        // output = gain x input, delayed by ...
    int delayedBy;     // ... the latency of this oversampling choice
};
} // namespace

// With the stages that shape the sound switched off, the chain is a gain and a delay; these are the
// combinations of switches, bypass, blend and output gain whose result can be written down.
TEST (SignalChainTest, LinearSettingsGiveTheExpectedGainAndDelay)
{
    // About 1.995, so the half blend with +6 dB expects 0.5 x 1.995 + 0.5, or about 1.498: the wet
    // half is raised, the dry half is not.
    const auto plus6 = juce::Decibels::decibelsToGain (6.0f);
    const std::vector<LinearScenario> scenarios = {
        { "everything off passes audio unchanged", {}, 1.0f, 0 },
        { "bypass is dry whatever else is on",
          { { "Bypass", 1 }, { "DriveOn", 1 }, { "Drive", 1 }, { "TimeOn", 1 }, { "WidthOn", 1 }, { "Width", 1 }, { "OutGain", 6 } }, 1.0f, 0 },
        { "bypass with 2X waits for the oversampler", { { "Bypass", 1 }, { "DriveOn", 1 }, { "OverSampling", 1 } }, 1.0f, 1 },
        { "bypass with 4X waits for the oversampler", { { "Bypass", 1 }, { "OverSampling", 2 } }, 1.0f, 2 },
        { "2X with the drive off still delays the dry path", { { "OverSampling", 1 }, { "BlendAmount", 0 } }, 1.0f, 1 },
        { "2X does not delay the wet path when the drive is off", { { "OverSampling", 1 } }, 1.0f, 0 },
        { "output gain reaches the wet path only", { { "BlendAmount", 0.5f }, { "OutGain", 6 } }, 0.5f * plus6 + 0.5f, 0 },
        { "output gain has no effect on a dry blend", { { "BlendAmount", 0 }, { "OutGain", 6 } }, 1.0f, 0 },
        { "width 0 leaves stereo as it is", { { "WidthOn", 1 }, { "Width", 0 } }, 1.0f, 0 },
        { "pre-delay of 0 ms is no delay", { { "PreDelayOn", 1 }, { "PreDelay", 0 } }, 1.0f, 0 },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        ProcessorHarness harness;
        // Everything off first, then the scenario's own settings on top, and prepare last so that
        // it sees the final values.
        harness.switchEveryStageOff();
        harness.set (scenario.settings);
        harness.prepare (sampleRate, blockSize);

        const auto input = makeSines (2, 44100, 150.0f);
        const auto output = harness.process (input, blockSize);

        // A low sine delayed by a fractional latency: compare with the sine shifted by that latency.
        const auto delay = oversamplerLatency (scenario.delayedBy);
        auto expected = makeSines (2, 44100, 150.0f);
        // The delay is taken off the sample's index inside the sine, which allows fractions of a
        // sample. At 150 Hz one sample is about 0.021 radians, up to 0.011 at level 0.5, so the
        // limit of 0.002 still catches an error of about a fifth of a sample.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                expected.setSample (channel, i, scenario.gain * (channel == 0 ? 0.5f : -0.3f)
                                                    * std::sin (juce::MathConstants<float>::twoPi * 150.0f * ((float) i - delay) / (float) sampleRate + (float) channel));

        // After the blend's own ramp (50 ms) the output must match to the sample.
        EXPECT_LT (maxDifference (output, expected, 4410, 44100 - 4410), 2.0e-3f);
    }
}

TEST (SignalChainTest, WidthLeavesAMonoLayoutAlone)
{
    ProcessorHarness harness (1, 1);
    harness.switchEveryStageOff();
    harness.set ({ { "WidthOn", 1 }, { "Width", 1 } });
    harness.prepare (sampleRate, blockSize);

    const auto input = makeNoise (1, 4096, 0.5f, 3);
    // Exactly equal, not just close: with a single channel there is no stereo difference to widen,
    // even at full width.
    EXPECT_EQ (maxDifference (harness.process (input, blockSize), input, 0, 4096), 0.0f);
}

TEST (SignalChainTest, MonoInputFeedsBothOutputChannels)
{
    ProcessorHarness harness (1, 2);
    harness.switchEveryStageOff();
    harness.prepare (sampleRate, blockSize);

    const auto input = makeNoise (1, 4096, 0.5f, 5);
    const auto output = harness.process (input, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (0, i)) << channel << " " << i;
}

// A new value glides there per sample over the ramp's time, at every block size: the output of a
// constant input settles on the sample the ramp ends, not at a block's end.
TEST (SignalChainTest, GainsGlideOverTheRampTimeAtEveryBlockSize)
{
    // The settings in before are made ahead of prepare and those in after follow it, so only the
    // second set glides.
    struct Case { const char* name; std::vector<ProcessorHarness::Setting> before, after; };
    const Case cases[] = {
        { "output gain 0 to +6 dB", {}, { { "OutGain", 6 } } },
        { "drive 0 to 100 %", { { "DriveOn", 1 }, { "Drive", 0 } }, { { "Drive", 1 } } },
        { "width 0 to 1", { { "WidthOn", 1 }, { "Width", 0 } }, { { "Width", 1 } } },
    };
    const auto rampSamples = juce::roundToInt (Ramp::seconds * sampleRate);

    for (const auto& c : cases)
        for (const auto size : { 64, 1024 })
        {
            SCOPED_TRACE (std::string (c.name) + " in blocks of " + std::to_string (size));
            ProcessorHarness harness;
            harness.switchEveryStageOff();
            harness.set (c.before);
            harness.prepare (sampleRate, size);
            harness.set (c.after);

            // Constant input, a different value per channel, so that width shows too.
            juce::AudioBuffer<float> input (2, 4 * rampSamples);
            juce::FloatVectorOperations::fill (input.getWritePointer (0), 0.1f, input.getNumSamples());
            juce::FloatVectorOperations::fill (input.getWritePointer (1), -0.05f, input.getNumSamples());
            const auto output = harness.process (input, size);

            const auto settled = output.getSample (0, output.getNumSamples() - 1);
            // Stays -1 if the output never moves, which fails the check below, as a jump without a
            // ramp would.
            auto lastMoving = -1;
            for (int i = 0; i < output.getNumSamples(); ++i)
                if (std::abs (output.getSample (0, i) - settled) > 1.0e-6f)
                    lastMoving = i;
            // A ramp of 1000 samples reaches its target on sample 999, so sample 998 is the last
            // that differs: rampSamples - 2, give or take one for rounding. A glide stretched to
            // the end of a 1024 block would miss this.
            EXPECT_NEAR (lastMoving, rampSamples - 2, 1) << "the ramp ends on its sample";
            EXPECT_GT (std::abs (output.getSample (0, 0) - settled), 1.0e-3f) << "the first sample is still near the old value";
        }
}

TEST (SignalChainTest, MetersPublishBlockRmsAndZeroForEmptyBlocks)
{
    ProcessorHarness harness;
    harness.switchEveryStageOff();
    harness.prepare (sampleRate, blockSize);
    auto& meters = harness.processor.vuMeterState;

    juce::AudioBuffer<float> input (2, blockSize);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 0.5f, blockSize);
    input.clear (1, 0, blockSize);
    harness.process (input, blockSize);
    // The RMS of a constant is its size, so 0.5 must read 0.5, and the silent right channel
    // exactly 0.
    EXPECT_NEAR (meters.inputLeft.load(), 0.5f, 1.0e-6f);
    EXPECT_EQ (meters.inputRight.load(), 0.0f);
    EXPECT_NEAR (meters.outputLeft.load(), 0.5f, 1.0e-6f);
    EXPECT_EQ (meters.outputRight.load(), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // The meters still show 0.5 from the block before, so the zeros prove that the empty block
    // wrote them. A mean taken over no samples would give NaN, which does not equal 0 either.
    harness.processor.processBlock (empty, midi);
    for (auto* field : { &meters.inputLeft, &meters.inputRight, &meters.outputLeft, &meters.outputRight })
        EXPECT_EQ (field->load(), 0.0f);
}

TEST (SignalChainTest, MonoMetersReportTheSameLevelTwice)
{
    ProcessorHarness harness (1, 1);
    harness.switchEveryStageOff();
    harness.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> input (1, blockSize);
    // Negative on purpose: the level must come out as +0.25.
    juce::FloatVectorOperations::fill (input.getWritePointer (0), -0.25f, blockSize);
    harness.process (input, blockSize);
    const auto& meters = harness.processor.vuMeterState;
    EXPECT_NEAR (meters.inputLeft.load(), 0.25f, 1.0e-6f);
    EXPECT_EQ (meters.inputRight.load(), meters.inputLeft.load());
    EXPECT_EQ (meters.outputRight.load(), meters.outputLeft.load());
}

TEST (SignalChainTest, BlocksLargerThanAnnouncedAreProcessedWhole)
{
    ProcessorHarness harness;
    harness.switchEveryStageOff();
    harness.set ({ { "OutGain", -6 } });
    // Announces 64 samples, then gets 1000 in one block, so buffers sized here are far too small
    // for a single pass. The gain is set before this, so no ramp bends the first samples away from
    // the plain -6 dB expected.
    harness.prepare (sampleRate, 64);

    const auto input = makeNoise (2, 1000, 0.5f, 11);
    const auto output = harness.process (input, 1000);
    auto expected = input;
    expected.applyGain (juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_LT (maxDifference (output, expected, 0, 1000), 1.0e-6f);
}
