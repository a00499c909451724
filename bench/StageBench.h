#pragma once

#include "NoiseFeed.h"
#include "dsp/ReverbStage.h"
#include "state/ResourceCatalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

/** What the reverb stage's benchmarks and its comparison with zita-convolver share: the shipped
    stage, the impulse files it plays, and the two ways a stage is timed (CPU per block, wall time
    of every block).

    Thread: the benchmark's own. */
namespace StageBench
{
// Default Preset's Time: plate and spring, 0.515 of the way to the spring.
constexpr float defaultPresetTime = 0.5f;

inline EmbeddedResource impulseFile (int space)
{
    const auto* name = EmbeddedLists::impulseResponseFiles[(size_t) space];
    const auto resource = findResourceByFileName (name);
    if (! resource)
        throw std::runtime_error (std::string ("no embedded impulse response ") + name);
    return resource;
}

/** The processor's reverb stage with the four impulse responses, prepared for stereo. */
struct ShippedStage
{
    ShippedStage (double sampleRate, int blockSize)
    {
        for (int space = 0; space < ReverbStage::numSpaces; ++space)
        {
            const auto resource = impulseFile (space);
            stage.setImpulseResponse (space, resource.data, (size_t) resource.size);
        }
        settings.time = defaultPresetTime;
        stage.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        stage.jumpTo (settings);
    }

    void process (juce::dsp::AudioBlock<float> block) { stage.process (block, settings); }

    ChainSettings settings;
    ReverbStage stage;
};

template <typename Stage>
void runStage (benchmark::State& state, Stage& stage, double sampleRate, int blockSize)
{
    NoiseFeed::run (state, NoiseFeed::makeNoise ((int) sampleRate, 99), sampleRate, blockSize,
                    [&stage] (juce::AudioBuffer<float>& block) { stage.process (juce::dsp::AudioBlock<float> (block)); });
}

/** The arguments of a stage's CPU time per block: host rate and block size, at 44.1 and 48 kHz and
    blocks 64, 256 and 1024. Process CPU time: a stage's work on other threads counts too. */
inline void stageArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block" })->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            benchmark->Args ({ rate, block });
}

/** Wall time of every block over ten seconds of noise, after a second to fill the tails: mean,
    99th percentile and worst, in microseconds and as a share of the block's real-time budget.
    beforeBlock (stage, block) may change the stage's settings first. */
template <typename Stage, typename BeforeBlock>
void measureBlocks (benchmark::State& state, BeforeBlock&& beforeBlock)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Stage stage (sampleRate, blockSize);
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate, 5);
    const auto numBlocks = 11 * (int) sampleRate / blockSize;
    const auto warmUpBlocks = (int) sampleRate / blockSize;

    std::vector<double> micros;
    micros.reserve ((size_t) numBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        micros.clear();
        for (int i = 0, position = 0; i < numBlocks; ++i, position = (position + blockSize) % (noise.getNumSamples() - blockSize))
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, noise, channel, position, blockSize);
            beforeBlock (stage, i);
            const auto start = std::chrono::steady_clock::now();
            stage.process (juce::dsp::AudioBlock<float> (block));
            const auto elapsed = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            if (i >= warmUpBlocks)
                micros.push_back (elapsed);
        }
    }

    std::sort (micros.begin(), micros.end());
    const auto budget = 1.0e6 * blockSize / sampleRate;
    const auto p99 = micros[(size_t) ((double) (micros.size() - 1) * 0.99)];
    state.counters["meanUs"] = std::accumulate (micros.begin(), micros.end(), 0.0) / (double) micros.size();
    state.counters["p99Us"] = p99;
    state.counters["maxUs"] = micros.back();
    state.counters["budgetUs"] = budget;
}
} // namespace StageBench
