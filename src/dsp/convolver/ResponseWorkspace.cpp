/*
 * Sizes a response's sums and output rings from the plan, and empties them for the next response
 * without allocating.
 */
#include "ResponseWorkspace.h"

void ResponseWorkspace::prepare (const ConvolverPlan& plan)
{
    taken = false;
    levelSpectra.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levelSpectra.size(); ++levelIndex)
    {
        // A frame of twice the partition size has this many bins in its real transform: 512
        // samples give 257.
        const auto numBins = plan.getLevels()[levelIndex].partitionSize + 1;
        for (int channel = 0; channel < plan.getNumChannels(); ++channel)
            levelSpectra[levelIndex].sum[(size_t) channel].allocate (numBins, 1);
        levelSpectra[levelIndex].owed.sum.allocate (numBins, 1);
    }
    for (int channel = 0; channel < plan.getNumChannels(); ++channel)
        pendingOutput[(size_t) channel].allocate (plan.outputRingLength());
}

void ResponseWorkspace::clear() noexcept
{
    for (auto& level : levelSpectra)
    {
        for (auto& spectra : level.sum)
            spectra.clear();
        // A first segment past the last makes arePaid true, so the old owed sum can stay as it is.
        level.owed.nextSegment = 0;
        level.owed.lastSegment = -1;
    }
    binsToCatchUp = 0;
    for (auto& ring : pendingOutput)
        ring.clear();
}
