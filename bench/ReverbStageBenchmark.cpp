// The shipped reverb stage's CPU time per block, and its time per block on the audio thread, where
// its worst blocks matter. Builds for Windows too (bench/windows-stage.sh), so nothing here reads
// Linux's own interfaces.
#include "StageBench.h"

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

void blockTimesArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block" })->Iterations (1)->Unit (benchmark::kMillisecond);
    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block });
}

BENCHMARK (BM_ReverbStage)->Apply (StageBench::stageArguments);
BENCHMARK (BM_BlockTimes)->Apply (blockTimesArguments);
BENCHMARK (BM_EnteringBlockTimes)->Apply (blockTimesArguments);
BENCHMARK (BM_UserHall)->ArgNames ({ "channels", "block" })->Args ({ 2, 256 })->Args ({ 4, 256 })->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
} // namespace
