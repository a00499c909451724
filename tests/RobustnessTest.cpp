/*
 * Stress tests for the complete processor, looking at the health of the output instead of its
 * exact values. One feeds NaN and infinities into a running chain and then checks a second of
 * ordinary noise; the other plays the factory presets with two signals at two sample rates and
 * also listens for a tail after the input ends. Each combination gets a fresh harness, configured
 * before it is prepared, so no state carries over.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Sounding means above 0.001, or -60 dB. The latest such sample in any channel counts, and a
// silent buffer gives 0.
int lastSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    int last = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > 1.0e-3f)
                last = std::max (last, i);
    return last;
}

// min() is the smallest normal float, about 1.2e-38, so a nonzero value below it is subnormal.
// Zero needs its own case because it is below that limit yet acceptable.
bool isHealthy (float sample) { return std::isfinite (sample) && (sample == 0.0f || std::abs (sample) >= std::numeric_limits<float>::min()); }
} // namespace

// An upstream fault must not poison filters, oversamplers, delays or convolution history: once
// the input is finite again, so is the output, from the very next block.
TEST (RobustnessTest, NonFiniteInputDoesNotPoisonTheChain)
{
    const float poisons[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (int overSampling = 0; overSampling < 3; ++overSampling)
        for (auto poison : poisons)
        {
            SCOPED_TRACE ("oversampling " + std::to_string (overSampling) + ", poison " + std::to_string (poison));
            ProcessorHarness harness;
            harness.set ({ { "OverSampling", (float) overSampling }, { "Drive", 0.7f }, { "Width", 0.5f }, { "PreDelay", 20 } });
            harness.prepare (48000.0, 256);

            // Fills the filters and delay lines with ordinary signal first, so the fault meets a
            // chain that is already running.
            harness.process (makeNoise (2, 256 * 20, 0.5f, 1), 256);

            auto poisoned = makeNoise (2, 256 * 3, 0.5f, 2);
            // The step is odd, so i % 2 alternates: sample 0 hits the left channel, 7 the right,
            // 14 the left again.
            for (int i = 0; i < poisoned.getNumSamples(); i += 7)
                poisoned.setSample (i % 2, i, poison);
            harness.process (poisoned, 256);

            const auto after = harness.process (makeNoise (2, 48000, 0.5f, 3), 256);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < after.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (after.getSample (channel, i))) << "channel " << channel << " sample " << i;
            // An output stuck at silence would pass the finiteness check, so a level is required
            // as well.
            EXPECT_GT (after.getRMSLevel (0, 0, after.getNumSamples()), 0.01f);
        }
}

// Every factory preset on noise and on a drum-like signal, at two rates: the output stays finite,
// normal (no subnormals), below +6 dBFS, and reverberates after the input stops where the reverb is on.
TEST (RobustnessTest, EveryFactoryPresetStaysHealthy)
{
    // Four decaying hits start 6000 samples apart and last 4000 each, so the signal ends before
    // sample 22000 and the rest is silent. The fixed seed makes each run identical.
    const auto drums = []
    {
        juce::AudioBuffer<float> signal (2, 48000);
        signal.clear();
        juce::Random random (5);
        for (int hit = 0; hit < 4; ++hit)
            for (int i = 0; i < 4000; ++i)
            {
                const auto envelope = std::exp (-(float) i / 600.0f);
                const auto body = std::sin (juce::MathConstants<float>::twoPi * 60.0f * (float) i / 44100.0f);
                const auto value = 0.8f * envelope * (0.6f * body + 0.4f * (2.0f * random.nextFloat() - 1.0f));
                signal.setSample (0, hit * 6000 + i, value);
                signal.setSample (1, hit * 6000 + i, value);
            }
        return signal;
    }();

    for (auto rate : { 44100.0, 48000.0 })
    {
        ProcessorHarness catalogue;
        for (const auto& name : catalogue.processor.presetManager->factoryPresets)
        {
            for (const auto* signalName : { "noise", "drums" })
            {
                SCOPED_TRACE (name.toStdString() + " at " + std::to_string (rate) + " on " + signalName);
                ProcessorHarness harness;
                harness.processor.presetManager->loadPreset (name);
                harness.prepare (rate, 512);

                auto input = juce::String (signalName) == "noise" ? makeNoise (2, 48000, 0.25f, 6) : drums;
                // Measure before the buffer is extended: the next line adds one second of cleared
                // samples, which gives the tail room to ring. The input is a copy, so the shared
                // drum signal keeps its length.
                const auto inputEnd = lastSoundingSample (input);
                input.setSize (2, input.getNumSamples() + (int) rate, true, true);
                const auto output = harness.process (input, 512);

                float peak = 0.0f;
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < output.getNumSamples(); ++i)
                    {
                        const auto sample = output.getSample (channel, i);
                        ASSERT_TRUE (isHealthy (sample)) << "sample " << i << " is " << sample;
                        peak = std::max (peak, std::abs (sample));
                    }
                EXPECT_LT (peak, juce::Decibels::decibelsToGain (6.0f));

                // Read back from the loaded preset, since a preset with the reverb off or bypassed
                // owes no tail. At 48 kHz the window starts 2400 samples after the input's end and
                // spans 4800, well within the added second.
                if (harness.get ("TimeOn") >= 0.5f && harness.get ("Bypass") < 0.5f)
                {
                    // 50 to 150 ms after the input has stopped, the reverb must still be heard.
                    const auto tail = output.getRMSLevel (0, inputEnd + (int) (0.05 * rate), (int) (0.1 * rate));
                    EXPECT_GT (juce::Decibels::gainToDecibels (tail), -70.0f) << "no audible tail";
                }
            }
        }
    }
}
