#pragma once

#include "ConvolverPlan.h"
#include "SampleRing.h"
#include "SplitSpectra.h"

#include <array>
#include <vector>

/** What a named response computes in. A response keeps nothing while idle, so only as many as a
    call names are needed; a response takes one as it enters and leaves it when it goes idle.

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing. */
struct ResponseWorkspace
{
    void prepare (const ConvolverPlan& plan);

    /** Nothing computed yet, for a response that enters. */
    void clear() noexcept;

    struct LevelSpectra
    {
        std::array<SplitSpectra, ConvolverPlan::maxChannels> sum; // the output spectrum the level is building
    };

    std::vector<LevelSpectra> levelSpectra;                           // per level
    std::array<SampleRing, ConvolverPlan::maxChannels> pendingOutput; // what the levels have computed ahead of the samples put out
    bool taken = false;                                               // by a response, while it is named
};
