#include "ResponseWorkspace.h"

void ResponseWorkspace::prepare (const ConvolverPlan& plan)
{
    taken = false;
    levelSpectra.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levelSpectra.size(); ++levelIndex)
    {
        const auto numBins = plan.getLevels()[levelIndex].partitionSize + 1;
        for (int channel = 0; channel < plan.getNumChannels(); ++channel)
        {
            levelSpectra[levelIndex].sum[(size_t) channel].allocate (numBins, 1);
            levelSpectra[levelIndex].entrySpectrum[(size_t) channel].allocate (numBins, 1);
        }
    }
    for (int channel = 0; channel < plan.getNumChannels(); ++channel)
        pendingOutput[(size_t) channel].allocate (plan.outputRingLength());
}

// The entry spectra too: a skip over silence may pass the job that would have written them, and
// the workspace's last user left its spectra there.
void ResponseWorkspace::clear() noexcept
{
    for (auto& level : levelSpectra)
    {
        for (auto& spectra : level.sum)
            spectra.clear();
        for (auto& spectra : level.entrySpectrum)
            spectra.clear();
    }
    for (auto& ring : pendingOutput)
        ring.clear();
}
