#pragma once

#include "ConvolverPlan.h"
#include "SampleRing.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

/** The convolver's recent input, per channel, and the zero-padded frames the levels transform
    from it: a run of input padded to twice the level's partition.

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing. */
class InputHistory
{
public:
    void prepare (const ConvolverPlan& plan);
    void clear() noexcept;

    /** Keeps count samples of the input, from its sample inputStart on, as those at stream
        position `position` on. */
    void write (const juce::dsp::AudioBlock<const float>& input, size_t inputStart, std::int64_t position, int count) noexcept;

    /** length samples of the input from start on, then zeros up to frameLength; valid until the
        next call. */
    const float* frame (int channel, std::int64_t start, int length, int frameLength) noexcept;

private:
    int numChannels = 0;                                      // input channels
    std::array<SampleRing, ConvolverPlan::maxChannels> rings; // each channel's last samples
    AlignedFloats frameScratch;                               // the frame last asked for
};
