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

/** One response as the convolver runs it: its shared partitions, whether it is named and since
    when, and per level which of the current job's sums is its. A response that goes idle and is
    named again restarts from silence: it hears no input from before the call that names it, not
    even in the segment of each level that this call falls in (its entry segment), whose heard
    part it transforms apart.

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

    /** Takes the free workspace and hears the input from the sample at stream position now on. */
    void enter (ResponseWorkspace& freeWorkspace, std::int64_t now, const ConvolverPlan& plan) noexcept;

    /** Goes idle and gives its workspace back. */
    void leave() noexcept;

    int getNumPartitions (size_t levelIndex) const noexcept { return levelStates[levelIndex].numPartitions; }
    int getSumInJob (size_t levelIndex) const noexcept { return levelStates[levelIndex].sumInJob; }
    void setSumInJob (size_t levelIndex, int sumIndex) noexcept { levelStates[levelIndex].sumInJob = sumIndex; }

    // While it is active: its spectra and samples in the workspace.
    SplitSpectra& getSum (size_t levelIndex, int channel) noexcept { return workspace->levelSpectra[levelIndex].sum[(size_t) channel]; }
    SampleRing& getPendingOutput (int channel) noexcept { return workspace->pendingOutput[(size_t) channel]; }

    /** Whether it entered after this segment of the level began, so that it hears only its end. */
    bool enteredDuring (size_t levelIndex, std::int64_t segment) const noexcept
    {
        const auto& state = levelStates[levelIndex];
        return state.enteredMidSegment && state.entrySegment == segment;
    }

    /** Of the segment's first segmentLength samples, from segmentStart on, the part it hears,
        transformed into its entry spectrum for the level. */
    void transformHeardPart (ConvolverLevel& level, InputHistory& inputHistory, int channel, std::int64_t segmentStart, int segmentLength) noexcept;

    /** sum += its partition times the spectrum of the level's segment as it hears it. */
    void accumulate (const ConvolverLevel& level, int channel, int partition, std::int64_t segment, SplitSpectra& sum) const noexcept;

private:
    struct LevelState
    {
        int numPartitions = 0;          // of the level's, those it fills: none when it ends before the level
        int sumInJob = -1;              // which of the level's current job's sums is its; -1 when idle as the job began
        std::int64_t entrySegment = 0;  // the segment of the level that holds its first heard sample
        bool enteredMidSegment = false; // whether that sample is not the segment's first
    };

    int length = 0;                                       // samples
    int numResponseChannels = 0;                          // 1 or 2: a mono response serves both inputs
    std::shared_ptr<const ResponsePartitions> partitions; // its spectra for the plan, maybe shared
    std::int64_t firstHeardSample = 0;                    // the stream position it last entered at
    std::vector<LevelState> levelStates;                  // per level
    ResponseWorkspace* workspace = nullptr;               // where it computes, while active
};

// Nothing of a segment before the entry; of the entry segment, the part transformed apart. Inline,
// because the jobs and the head call it once per partition.
inline void ConvolverResponse::accumulate (const ConvolverLevel& level, int channel, int partition, std::int64_t segment, SplitSpectra& sum) const noexcept
{
    const auto levelIndex = level.getIndex();
    const auto& state = levelStates[levelIndex];
    if (segment < 0 || segment < state.entrySegment)
        return;

    const auto heardInPart = segment == state.entrySegment && state.enteredMidSegment;
    const auto& segmentSpectra = heardInPart ? workspace->levelSpectra[levelIndex].entrySpectrum[(size_t) channel] : level.getInputSpectra (channel);
    const auto spectrumIndex = heardInPart ? 0 : level.ringIndexOf (segment);
    const auto& responseSpectra = partitions->get (levelIndex, std::min (channel, numResponseChannels - 1));
    SplitSpectra::multiplyAdd (sum.real (0), sum.imag (0), responseSpectra.real (partition), responseSpectra.imag (partition),
                               segmentSpectra.real (spectrumIndex), segmentSpectra.imag (spectrumIndex), sum.stride);
}
