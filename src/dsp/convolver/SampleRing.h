#pragma once

#include "Fft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>

/** Samples kept by their place in the stream: the sample at stream position p sits at
    p modulo the ring's length, a power of two, so that a run from any position is one or two
    contiguous spans, split where it wraps, and the copies and sums over them vectorise.

    Thread: allocate on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing. */
class SampleRing
{
public:
    void allocate (int powerOfTwoLength)
    {
        jassert (juce::isPowerOfTwo (powerOfTwoLength));
        samples.assign ((size_t) powerOfTwoLength, 0.0f);
        mask = powerOfTwoLength - 1;
    }

    void clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

    /** Calls span (ringIndex, runIndex, length) for each contiguous piece of the run of count
        samples from position on. */
    template <typename Span>
    void forEachSpan (std::int64_t position, int count, Span&& span) const
    {
        const auto start = (int) (position & mask);
        const auto first = std::min (count, mask + 1 - start);
        span (start, 0, first);
        if (first < count)
            span (0, first, count - first);
    }

    void write (std::int64_t position, const float* source, int count) noexcept
    {
        forEachSpan (position, count, [&] (int ringIndex, int runIndex, int length)
                     { juce::FloatVectorOperations::copy (samples.data() + ringIndex, source + runIndex, length); });
    }

    void read (std::int64_t position, float* destination, int count) const noexcept
    {
        forEachSpan (position, count, [&] (int ringIndex, int runIndex, int length)
                     { juce::FloatVectorOperations::copy (destination + runIndex, samples.data() + ringIndex, length); });
    }

    void add (std::int64_t position, const float* source, int count) noexcept
    {
        forEachSpan (position, count, [&] (int ringIndex, int runIndex, int length)
                     { juce::FloatVectorOperations::add (samples.data() + ringIndex, source + runIndex, length); });
    }

    /** destination = source + the ring's samples, which it then clears for the next time round. */
    void takeAdding (std::int64_t position, const float* source, float* destination, int count) noexcept
    {
        forEachSpan (position, count, [&] (int ringIndex, int runIndex, int length)
        {
            juce::FloatVectorOperations::add (destination + runIndex, source + runIndex, samples.data() + ringIndex, length);
            juce::FloatVectorOperations::clear (samples.data() + ringIndex, length);
        });
    }

private:
    AlignedFloats samples; // the last length samples of the stream, or the next ones
    int mask = 0;          // length - 1
};
