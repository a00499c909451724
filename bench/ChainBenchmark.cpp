// The whole chain, as a host runs it: processBlock on stereo noise with a factory preset, at
// the common host rates and block sizes, with each oversampling setting.
#include "NoiseFeed.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int noiseSeconds = 1;

void setParameter (MarovineVerbAudioProcessor& processor, const char* id, float realValue)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Arguments: host rate, block size, oversampling index (0 off, 1 2X, 2 4X), drive amount in %.
void BM_Chain (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    MarovineVerbAudioProcessor processor;
    processor.presetManager->loadPreset ("Default Preset");
    setParameter (processor, "OverSampling", (float) state.range (2));
    if (state.range (3) > 0)
    {
        setParameter (processor, "DriveOn", 1.0f);
        setParameter (processor, "Drive", (float) state.range (3) / 100.0f);
    }

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    for (int engine = 0; engine < 4; ++engine)
    {
        if (processor.getImpulseResponseLength (engine) == 0)
        {
            state.SkipWithError ("an impulse response is not ready");
            return;
        }
    }

    const auto noise = NoiseFeed::makeNoise ((int) sampleRate * noiseSeconds, 1234);
    juce::MidiBuffer midi;
    NoiseFeed::run (state, noise, sampleRate, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    state.counters["samplesPerSecond"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate);
}

void chainArguments (benchmark::internal::Benchmark* benchmark)
{
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            for (const auto oversampling : { 0, 1, 2 })
                benchmark->Args ({ rate, block, oversampling, 0 });

    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block, 2, 100 });
}

BENCHMARK (BM_Chain)
    ->ArgNames ({ "rate", "block", "os", "drive" })
    ->Apply (chainArguments)
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
