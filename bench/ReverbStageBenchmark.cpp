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

void blockTimesArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block" })->Iterations (1)->Unit (benchmark::kMillisecond);
    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block });
}

BENCHMARK (BM_ReverbStage)->Apply (StageBench::stageArguments);
BENCHMARK (BM_BlockTimes)->Apply (blockTimesArguments);
BENCHMARK (BM_EnteringBlockTimes)->Apply (blockTimesArguments);
} // namespace
