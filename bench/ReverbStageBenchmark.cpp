// The shipped reverb stage's CPU time per block, and its time per block on the audio thread, where
// its worst blocks matter. Builds for Windows too (bench/windows-stage.sh), so nothing here reads
// Linux's own interfaces.
#include "BigHalls.h"
#include "StageBench.h"

#include <limits>

namespace
{
using StageBench::ShippedStage;

// Arguments: host rate, block size.
void BM_ReverbStage (benchmark::State& state)
{
    ShippedStage stage ((double) state.range (0), (int) state.range (1));
    StageBench::runStage (state, stage, (double) state.range (0), (int) state.range (1));
}

void BM_BlockTimes (benchmark::State& state) { StageBench::measureBlocks<ShippedStage> (state, [] (auto&, int) {}); }

// Time jumping between the two ends every half second: both spaces of the new pair enter at once
// and catch up on the work done without them in that block.
void BM_EnteringBlockTimes (benchmark::State& state)
{
    const auto blocksPerHalfSecond = (int) (0.5 * (double) state.range (0)) / (int) state.range (1);
    StageBench::measureBlocks<ShippedStage> (state, [blocksPerHalfSecond] (ShippedStage& stage, int block)
                                             { stage.settings.time = (block / blocksPerHalfSecond) % 2 == 0 ? 0.1f : 0.9f; });
}

// A user's 4 s hall alone in the pair at 48 kHz, stereo or true stereo (argument: its channels):
// what the second convolver of a true-stereo response costs.
void BM_UserHall (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto blockSize = (int) state.range (1);
    ShippedStage stage (sampleRate, blockSize);
    juce::Random random (7);
    auto hall = std::make_shared<juce::AudioBuffer<float>> ((int) state.range (0), (int) (4.0 * sampleRate));
    for (int channel = 0; channel < hall->getNumChannels(); ++channel)
        for (int i = 0; i < hall->getNumSamples(); ++i)
            hall->setSample (channel, i, (2.0f * random.nextFloat() - 1.0f) * std::exp (-1.7f * (float) i / (float) sampleRate));
    ReverbStage::UserResponses responses {};
    responses[3] = { hall, sampleRate, {} };
    stage.stage.setUserResponses (responses);
    stage.settings.time = 1.0f;
    stage.stage.jumpTo (stage.settings);
    StageBench::runStage (state, stage, sampleRate, blockSize);
}

// The stage playing the four halls prepared at the host rate (argument: 48 or 96 kHz) in blocks of
// 64, Time sweeping from one end to the other and back every two seconds, so that each space enters
// the pair in turn and catches up on the work done without it. The sweep is the same at every run,
// so a block's least time over the runs is its own cost, whatever preempted it in another run:
// mean, 99th percentile and worst of those.
void BM_BigHallsSweepBlockTimes (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int blockSize = 64, runs = 5;
    const int blocksPerSecond = (int) sampleRate / blockSize;
    const int numBlocks = 7 * blocksPerSecond, warmUpBlocks = blocksPerSecond;
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate, 5);

    std::vector<double> leastMicros ((size_t) (numBlocks - warmUpBlocks), std::numeric_limits<double>::max());
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
        for (int run = 0; run < runs; ++run)
        {
            ShippedStage stage (sampleRate, blockSize);
            stage.stage.setUserResponses (BigHalls::responses());
            for (int i = 0, position = 0; i < numBlocks; ++i, position = (position + blockSize) % (noise.getNumSamples() - blockSize))
            {
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, noise, channel, position, blockSize);
                const auto phase = (float) (i % (2 * blocksPerSecond)) / (float) blocksPerSecond;
                stage.settings.time = phase <= 1.0f ? phase : 2.0f - phase;
                const auto start = std::chrono::steady_clock::now();
                stage.process (juce::dsp::AudioBlock<float> (block));
                const auto elapsed = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
                if (i >= warmUpBlocks)
                    leastMicros[(size_t) (i - warmUpBlocks)] = std::min (leastMicros[(size_t) (i - warmUpBlocks)], elapsed);
            }
        }

    std::sort (leastMicros.begin(), leastMicros.end());
    state.counters["meanUs"] = std::accumulate (leastMicros.begin(), leastMicros.end(), 0.0) / (double) leastMicros.size();
    state.counters["p99Us"] = leastMicros[(size_t) ((double) (leastMicros.size() - 1) * 0.99)];
    state.counters["maxUs"] = leastMicros.back();
    state.counters["budgetUs"] = 1.0e6 * blockSize / sampleRate;
}

void blockTimesArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block" })->Iterations (1)->Unit (benchmark::kMillisecond);
    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block });
}

BENCHMARK (BM_ReverbStage)->Apply (StageBench::stageArguments);
BENCHMARK (BM_BlockTimes)->Apply (blockTimesArguments);
BENCHMARK (BM_EnteringBlockTimes)->Apply (blockTimesArguments);
BENCHMARK (BM_BigHallsSweepBlockTimes)->ArgName ("rate")->Arg (48000)->Arg (96000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UserHall)->ArgNames ({ "channels", "block" })->Args ({ 2, 256 })->Args ({ 4, 256 })->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
} // namespace
