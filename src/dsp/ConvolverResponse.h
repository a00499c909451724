#pragma once

#include "ConvolverLevel.h"
#include "ConvolverPlan.h"
#include "InputHistory.h"
#include "ResponsePartitions.h"
#include "ResponseWorkspace.h"
#include "SampleRing.h"
#include "SplitSpectra.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/** One response as the convolver runs it: its shared partitions, whether it is named, and per
    level which of the current job's sums is its. A response that goes idle keeps nothing; named
    again, it is caught up on the work done without it (see PartitionedConvolver).

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing, locks nothing and waits on nothing. */
class ConvolverResponse
{
public:
    void prepare (const ResponsePartitions::Samples& samples, const ConvolverPlan& plan, std::span<ConvolverLevel> levels);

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

    /** sum += its partition times the spectrum of the level's segment as it hears it. */
    void accumulate (const ConvolverLevel& level, int channel, int partition, std::int64_t segment, SplitSpectra& sum) const noexcept;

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

// Nothing of the silence before the stream or skipped over. Inline, because the jobs and the head
// call it once per partition.
inline void ConvolverResponse::accumulate (const ConvolverLevel& level, int channel, int partition, std::int64_t segment, SplitSpectra& sum) const noexcept
{
    if (segment < level.getFirstHeldSegment())
        return;

    const auto levelIndex = level.getIndex();
    const auto& segmentSpectra = level.getInputSpectra (channel);
    const auto spectrumIndex = level.ringIndexOf (segment);
    const auto& responseSpectra = partitions->get (levelIndex, std::min (channel, numResponseChannels - 1));
    SplitSpectra::multiplyAdd (sum.real (0), sum.imag (0), responseSpectra.real (partition), responseSpectra.imag (partition),
                               segmentSpectra.real (spectrumIndex), segmentSpectra.imag (spectrumIndex), sum.stride);
}
