#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
const char* const continuousParameters[] = { "Drive", "Width", "Time", "PreDelay", "Highpass", "Lowpass", "OutGain", "BlendAmount" };
const char* const switches[] = { "Bypass", "DriveOn", "WidthOn", "TimeOn", "LowPassOn", "HighPassOn", "PreDelayOn" };

void moveEveryParameter (ProcessorHarness& harness, juce::Random& random)
{
    auto& state = harness.processor.parameterState;
    for (auto* id : continuousParameters)
        state.getParameter (id)->setValueNotifyingHost (random.nextFloat());
    for (auto* id : switches)
        state.getParameter (id)->setValueNotifyingHost (random.nextInt (4) == 0 ? 0.0f : 1.0f);
    state.getParameter ("Bypass")->setValueNotifyingHost (random.nextInt (10) == 0 ? 1.0f : 0.0f);
}

int lastSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    int last = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > 1.0e-3f)
                last = std::max (last, i);
    return last;
}

bool isHealthy (float sample) { return std::isfinite (sample) && (sample == 0.0f || std::abs (sample) >= std::numeric_limits<float>::min()); }
} // namespace

// The audio thread may not touch the heap or take a lock: run thousands of blocks of every size
// from 1 to 4096 samples while every parameter moves, at every oversampling choice.
TEST (RealtimeTest, ProcessBlockNeverAllocatesNorLocks)
{
    constexpr int maximumBlock = 4096;
    juce::Random random (2024);

    for (int overSampling = 0; overSampling < 3; ++overSampling)
    {
        SCOPED_TRACE ("oversampling " + std::to_string (overSampling));
        ProcessorHarness harness;
        harness.set ("OverSampling", (float) overSampling);
        harness.prepare (48000.0, maximumBlock);

        auto audio = makeNoise (2, maximumBlock, 0.5f, overSampling);
        juce::MidiBuffer midi;

        std::size_t heapCalls = 0, lockCalls = 0, allocations = 0;
        for (int block = 0; block < 1500; ++block)
        {
            moveEveryParameter (harness, random);
            const auto size = block < 4 ? std::array<int, 4> { 1, 2, 4095, 4096 }[(size_t) block] : 1 + random.nextInt (maximumBlock);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, size);

            ScopedAllocationCounter allocationCounter;
            ScopedRealtimeGuard guard;
            harness.processor.processBlock (view, midi);
            heapCalls += guard.getNumHeapCalls();
            lockCalls += guard.getNumLockCalls();
            allocations += allocationCounter.getNumAllocations();

            // Keep the signal alive and bounded for the next block.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < maximumBlock; ++i)
                    audio.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        }

        EXPECT_EQ (heapCalls, 0u);
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (lockCalls, 0u);
    }
}

TEST (RealtimeTest, GuardsSeeHeapAndLockUse)
{
    std::size_t heapCalls = 0, lockCalls = 0;
    {
        ScopedRealtimeGuard guard;
        auto* volatile memory = std::malloc (16);
        std::free (memory);
        auto vector = std::make_unique<std::vector<int>> (100);
        vector.reset();
        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
        heapCalls = guard.getNumHeapCalls();
        lockCalls = guard.getNumLockCalls();
    }
    EXPECT_EQ (heapCalls, 6u);
    EXPECT_EQ (lockCalls, 2u);
}

// An upstream fault must not poison filters, oversamplers, delays or convolution history: once
// the input is finite again, so is the output, from the very next block.
TEST (RealtimeTest, NonFiniteInputDoesNotPoisonTheChain)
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

            harness.process (makeNoise (2, 256 * 20, 0.5f, 1), 256);

            auto poisoned = makeNoise (2, 256 * 3, 0.5f, 2);
            for (int i = 0; i < poisoned.getNumSamples(); i += 7)
                poisoned.setSample (i % 2, i, poison);
            harness.process (poisoned, 256);

            const auto after = harness.process (makeNoise (2, 48000, 0.5f, 3), 256);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < after.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (after.getSample (channel, i))) << "channel " << channel << " sample " << i;
            EXPECT_GT (after.getRMSLevel (0, 0, after.getNumSamples()), 0.01f);
        }
}

// Every factory preset on noise and on a drum-like signal, at two rates: the output stays finite,
// normal (no subnormals), below +6 dBFS, and reverberates after the input stops where the reverb is on.
TEST (RealtimeTest, EveryFactoryPresetStaysHealthy)
{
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
