#pragma once

#include "ConvolverLevel.h"
#include "ConvolverPlan.h"
#include "ConvolverResponse.h"
#include "Fft.h"
#include "InputHistory.h"
#include "SplitSpectra.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

/** The head, which answers every call without delay: the tick so far, transformed at every call,
    times each named response's first partition, plus the older head partitions' contribution,
    gathered once per tick, plus what the larger levels computed earlier for these samples.

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing, locks nothing and waits on nothing. */
class ConvolverHead
{
public:
    void prepare (const ConvolverPlan& plan);

    /** Transforms the tick so far, up to the end of the call's part of it: partLength samples
        from stream position partStart on. */
    void transformTick (ConvolverLevel& headLevel, InputHistory& inputHistory, std::int64_t partStart, int partLength) noexcept;

    /** Writes the response's output for that part of the tick into destination, from its sample
        destinationStart on. */
    void answer (ConvolverLevel& headLevel, ConvolverResponse& response, std::int64_t partStart, int partLength,
                 const juce::dsp::AudioBlock<float>& destination, size_t destinationStart) noexcept;

    /** For a response entering at stream position now: the head's work of the tick before, and of
        this tick's earlier calls, that it missed. */
    void catchUp (ConvolverLevel& headLevel, ConvolverResponse& response, std::int64_t now) noexcept;

private:
    void gatherOlderPartitions (ConvolverLevel& headLevel, ConvolverResponse& response, int channel, std::int64_t tickIndex) noexcept;

    int tick = 0;              // samples
    int numChannels = 0;       // input channels
    SplitSpectra partialSum;   // the older partitions' sum plus the tick so far, at calls that leave the tick incomplete
    AlignedFloats tickSamples; // the total's inverse transform: this tick's output, then the next tick's share
};
