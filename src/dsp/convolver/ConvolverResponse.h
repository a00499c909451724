#pragma once

#include "ConvolverPlan.h"
#include "ResponsePartitions.h"
#include "ResponseWorkspace.h"
#include "SampleRing.h"
#include "SplitSpectra.h"

#include <algorithm>
#include <memory>
#include <vector>

/** One response as the convolver runs it: its shared partitions, whether it is named, and per
    level which of the current job's sums is its. It is the levels' data: ConvolverLevel and
    ConvolverHead do the work on it. A response that goes idle keeps nothing; named
    again, it is caught up on the work done without it (see PartitionedConvolver).

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing, locks nothing and waits on nothing. */
class ConvolverResponse
{
public:
    void prepare (const ResponsePartitions::Samples& samples, const ConvolverPlan& plan, const ResponsePartitions::Transform& transform);

    int getLength() const noexcept { return length; }
    bool sharesPartitionsWith (const ConvolverResponse& other) const noexcept { return partitions == other.partitions; }

    /** Whether it is named, and so computes in a workspace. */
    bool isActive() const noexcept { return workspace != nullptr; }

    /** Takes the free workspace, empty, and no part in the jobs under way. */
    void enter (ResponseWorkspace& freeWorkspace) noexcept;

    /** Goes idle and gives its workspace back. */
    void leave() noexcept;

    int getNumPartitions (size_t levelIndex) const noexcept { return levelStates[levelIndex].numPartitions; }
    int getSumInJob (size_t levelIndex) const noexcept { return levelStates[levelIndex].sumInJob; }
    void setSumInJob (size_t levelIndex, int sumIndex) noexcept { levelStates[levelIndex].sumInJob = sumIndex; }

    // While it is active: its spectra and samples in the workspace.
    SplitSpectra& getSum (size_t levelIndex, int channel) noexcept { return workspace->levelSpectra[levelIndex].sum[(size_t) channel]; }
    SampleRing& getPendingOutput (int channel) noexcept { return workspace->pendingOutput[(size_t) channel]; }
    ResponseWorkspace::OwedSums& getOwedSums (size_t levelIndex) noexcept { return workspace->levelSpectra[levelIndex].owed; }
    ResponseWorkspace& getWorkspace() noexcept { return *workspace; }

    /** Whether it is active and still owed work the jobs did before it entered. */
    bool isCatchingUp() const noexcept { return workspace != nullptr && workspace->binsToCatchUp > 0; }

    /** The level's partitions it multiplies an input channel's spectra with: a mono response
        serves both channels. */
    const SplitSpectra& getPartitions (size_t levelIndex, int inputChannel) const noexcept
    {
        return partitions->get (levelIndex, std::min (inputChannel, numResponseChannels - 1));
    }

private:
    struct LevelState
    {
        int numPartitions = 0; // of the level's, those it fills: none when it ends before the level
        int sumInJob = -1;     // which of the level's current job's sums is its; -1 when idle as the job began
    };

    int length = 0;                                       // samples
    int numResponseChannels = 0;                          // 1 or 2: a mono response serves both inputs
    std::shared_ptr<const ResponsePartitions> partitions; // its spectra for the plan, maybe shared
    std::vector<LevelState> levelStates;                  // per level
    ResponseWorkspace* workspace = nullptr;               // where it computes, while active
};
