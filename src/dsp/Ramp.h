#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

/** How the chain's settings travel between values. Every continuous value glides per sample over
    a fixed time, never a number of blocks, so that a move sounds the same at every block size
    and a host's once-per-block automation is heard as a glide rather than a staircase of clicks.
    Where a change swaps one way of computing the sound for another (an oversampling choice, a
    pre-delay tap), the two run side by side for a moment and crossfade.

    Thread: audio thread, after prepare. */
namespace Ramp
{
// Short enough to feel immediate, long enough that no step is heard.
inline constexpr double seconds = 0.03;

using Linear = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
// For frequencies, whose moves are heard in octaves.
using Geometric = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

/** Multiplies every channel by the ramp, sample by sample while it moves. At rest a gain of 1
    leaves the block untouched and one of 0 clears it, non-finite samples included. */
inline void applyGain (juce::dsp::AudioBlock<float> block, Linear& gain) noexcept
{
    if (gain.isSmoothing())
        block.multiplyBy (gain);
    else if (const auto value = gain.getTargetValue(); value == 0.0f)
        block.clear();
    else if (value != 1.0f)
        block.multiplyBy (value);
}

/** A move from one value to another by crossfading the sound computed with each: the new one's
    weight rises over `seconds` along a raised cosine, whose smooth start and end add nothing far
    from the sound's own frequencies (a linear fade's corners do, some 75 dB down). A new target
    is taken only once the crossfade before it has ended, so that at most two values ever sound;
    follow() may be called per sample. */
template <typename Value>
class Crossfade
{
public:
    static constexpr double seconds = 0.01;

    /** Allocates the crossfade's curve for the rate. */
    void prepare (double sampleRate)
    {
        length = std::max (1, juce::roundToInt (seconds * sampleRate));
        position = length;
        curve.resize ((size_t) length);
        for (int i = 0; i < length; ++i)
            curve[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (i + 1) / (float) length);
    }

    /** Straight to the value, as after a restore: nothing fades. */
    void jumpTo (Value value) noexcept
    {
        current = previous = value;
        position = length;
    }

    /** Starts the crossfade to the target when it differs and none is running; true if it started. */
    bool follow (Value target) noexcept
    {
        if (target == current || isRunning())
            return false;
        previous = std::exchange (current, target);
        position = 0;
        return true;
    }

    bool isRunning() const noexcept { return position < length; }

    /** The current value's weight at the next sample, 1 once the crossfade has ended. */
    float nextWeight() noexcept { return isRunning() ? curve[(size_t) position++] : 1.0f; }

    /** into = fadingOut + (into - fadingOut) x the current value's weight, sample by sample: the
        sound computed with the previous value crossfaded into the sound computed with the current
        one. The blocks are the same size. */
    void mixFrom (const juce::dsp::AudioBlock<float>& fadingOut, juce::dsp::AudioBlock<float>& into) noexcept
    {
        for (size_t i = 0; i < into.getNumSamples(); ++i)
        {
            const auto weight = nextWeight();
            for (size_t channel = 0; channel < into.getNumChannels(); ++channel)
            {
                auto& sample = into.getChannelPointer (channel)[i];
                const auto old = fadingOut.getChannelPointer (channel)[i];
                sample = old + (sample - old) * weight;
            }
        }
    }

    /** Moves the crossfade on by numSamples without computing it. */
    void skip (int numSamples) noexcept { position = std::min (length, position + numSamples); }

    Value current {}, previous {}; // the value fading in, and the one fading out while isRunning()

private:
    int length = 1, position = 1;
    std::vector<float> curve; // the weight at each sample of the crossfade, reaching 1 at its end
};
} // namespace Ramp
