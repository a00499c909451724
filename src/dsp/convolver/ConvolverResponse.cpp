/*
 * Readies a response's spectra and per-level counts ahead of time, so that entering and leaving
 * only borrow and return a workspace.
 */
#include "ConvolverResponse.h"

void ConvolverResponse::prepare (const ResponsePartitions::Samples& samples, const ConvolverPlan& plan, const ResponsePartitions::Transform& transform)
{
    length = samples->getNumSamples();
    numResponseChannels = juce::jlimit (1, ConvolverPlan::maxChannels, samples->getNumChannels());
    partitions = ResponsePartitions::find (samples, plan, transform);
    levelStates.resize (plan.getLevels().size());
    // Channel 0's count stands for both channels.
    for (size_t levelIndex = 0; levelIndex < levelStates.size(); ++levelIndex)
        levelStates[levelIndex].numPartitions = partitions->get (levelIndex, 0).count;
    workspace = nullptr;
}

void ConvolverResponse::enter (ResponseWorkspace& freeWorkspace) noexcept
{
    jassert (! freeWorkspace.taken);
    freeWorkspace.taken = true;
    freeWorkspace.clear();
    workspace = &freeWorkspace;
    // A slot kept from an earlier stay would claim a sum in a job that began without it.
    for (auto& state : levelStates)
        state.sumInJob = -1;
}

void ConvolverResponse::leave() noexcept
{
    // Needs a preceding enter: the workspace is dereferenced unchecked.
    workspace->taken = false;
    workspace = nullptr;
}
