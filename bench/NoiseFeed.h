#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

/** What the timed benchmarks share: stereo noise and the loop that feeds it to the code under
    test block by block.

    Thread: the benchmark's own. */
namespace NoiseFeed
{
/** Stereo white noise peaking at a quarter of full scale, the same for the same seed. */
inline juce::AudioBuffer<float> makeNoise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

/** Runs process (juce::AudioBuffer<float>&) on consecutive blocks of the noise, looping over it:
    three passes before the clock starts, so every partition of a reverb tail holds signal, then one
    block per iteration. Reports the multiple of real time as "xRealtime". */
template <typename Process>
void run (benchmark::State& state, const juce::AudioBuffer<float>& noise, double sampleRate, int blockSize, Process&& process)
{
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;
    const auto next = [&]
    {
        if (position + blockSize > noise.getNumSamples())
            position = 0;
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, noise, channel, position, blockSize);
        position += blockSize;
        process (block);
    };

    for (int i = 0; i < 3 * noise.getNumSamples() / blockSize; ++i)
        next();

    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["xRealtime"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace NoiseFeed
