#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Publishes a block's RMS level per side to a pair of atomics that a meter reads; a mono block
    feeds both sides, an empty one reads as silence.

    Thread: measure on the audio thread; the atomics are read anywhere. */
struct LevelMeter
{
    std::atomic<float>& left;
    std::atomic<float>& right;

    void measure (const juce::AudioBuffer<float>& buffer) const noexcept
    {
        const auto rms = [&buffer] (int channel)
        { return buffer.getNumSamples() == 0 ? 0.0f : buffer.getRMSLevel (channel, 0, buffer.getNumSamples()); };

        const auto leftLevel = buffer.getNumChannels() > 0 ? rms (0) : 0.0f;
        left.store (leftLevel);
        right.store (buffer.getNumChannels() == 2 ? rms (1) : leftLevel);
    }
};
