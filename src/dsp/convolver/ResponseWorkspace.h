#pragma once

#include "ConvolverPlan.h"
#include "SampleRing.h"
#include "SplitSpectra.h"

#include <array>
#include <cstdint>
#include <vector>

/** What a response computes in while a call hears it or keeps it ready. A response keeps nothing
    while idle, so only as many as a call computes are needed; a response takes one as it enters
    and leaves it when it goes idle.

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing. */
struct ResponseWorkspace
{
    void prepare (const ConvolverPlan& plan);

    /** Nothing computed yet, for a response that enters. */
    void clear() noexcept;

    /** A level's sums that the jobs which began before the response entered owe it: those of
        segments nextSegment to lastSegment, each one channel after the other, summed in slices
        (ConvolverLevel::catchUp). */
    struct OwedSums
    {
        std::int64_t nextSegment = 0;  // the segment whose sum is under way or next
        std::int64_t lastSegment = -1; // the last one owed; none are when it is before nextSegment
        int channel = 0;               // the input channel of the sum under way
        int nextPartition = 0;         // the partitions that sum holds so far
        SplitSpectra sum;              // that sum so far

        bool arePaid() const noexcept { return nextSegment > lastSegment; }
    };

    struct LevelSpectra
    {
        std::array<SplitSpectra, ConvolverPlan::maxChannels> sum; // the output spectrum the level is building
        OwedSums owed;                                            // the catch-up's, beside the jobs' sums
    };

    std::vector<LevelSpectra> levelSpectra;                           // per level
    std::array<SampleRing, ConvolverPlan::maxChannels> pendingOutput; // what the levels have computed ahead of the samples put out
    bool taken = false;                                               // by a response, while it is named
    // The catch-up's bin multiply-adds still to do over every level, and how many each of its
    // slices does.
    std::int64_t binsToCatchUp = 0;
    std::int64_t binsPerSlice = 0;
};
