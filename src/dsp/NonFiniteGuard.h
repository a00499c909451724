#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** Keeps NaN and infinite samples out of the chain's recursive state: an upstream fault or an
    overflow inside must not ring on for seconds.

    Thread: any; the audio thread calls it on every block. */
namespace NonFiniteGuard
{
/** Replaces every NaN and infinite sample with silence; returns whether there was any. */
inline bool replaceWithSilence (const juce::dsp::AudioBlock<float>& block) noexcept
{
    auto replaced = false;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                replaced = true;
            }
        }
    }
    return replaced;
}
} // namespace NonFiniteGuard
