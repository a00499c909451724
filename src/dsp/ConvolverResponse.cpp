/*
 * Sets a response up for a plan and moves it between idle and active. prepare fetches the
 * partitions and sizes the per-level states, which enter then fills from the plan's levels.
 * transformHeardPart and leave dereference the workspace, so enter must come first.
 */
#include "ConvolverResponse.h"

void ConvolverResponse::prepare (const ResponsePartitions::Samples& samples, const ConvolverPlan& plan, std::span<ConvolverLevel> levels)
{
    length = samples->getNumSamples();
    // At least 1, so that accumulate's numResponseChannels - 1 is never negative.
    numResponseChannels = juce::jlimit (1, ConvolverPlan::maxChannels, samples->getNumChannels());
    partitions = ResponsePartitions::find (samples, plan, levels);
    levelStates.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levelStates.size(); ++levelIndex)
        levelStates[levelIndex].numPartitions = partitions->get (levelIndex, 0).count;
    workspace = nullptr;
}

void ConvolverResponse::enter (ResponseWorkspace& freeWorkspace, std::int64_t now, const ConvolverPlan& plan) noexcept
{
    jassert (! freeWorkspace.taken);
    freeWorkspace.taken = true;
    freeWorkspace.clear();
    workspace = &freeWorkspace;
    firstHeardSample = now;
    for (size_t levelIndex = 0; levelIndex < levelStates.size(); ++levelIndex)
    {
        const auto partitionSize = plan.getLevels()[levelIndex].partitionSize;
        // With partitions of 256, entering at sample 1000 gives segment 3, 232 samples in, so
        // mid-segment; entering at 1024 gives segment 4, on its boundary.
        levelStates[levelIndex].entrySegment = now / partitionSize;
        levelStates[levelIndex].enteredMidSegment = now % partitionSize != 0;
    }
}

void ConvolverResponse::leave() noexcept
{
    // Released before the pointer is dropped, since the flag is reached through it.
    workspace->taken = false;
    workspace = nullptr;
}

void ConvolverResponse::transformHeardPart (ConvolverLevel& level, InputHistory& inputHistory, int channel, std::int64_t segmentStart, int segmentLength) noexcept
{
    auto& entrySpectrum = workspace->levelSpectra[level.getIndex()].entrySpectrum[(size_t) channel];
    level.transform (inputHistory.frame (channel, segmentStart, segmentLength, firstHeardSample, 2 * level.getPlan().partitionSize),
                     entrySpectrum.real (0), entrySpectrum.imag (0));
}
