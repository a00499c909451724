#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>

/** What the chain counts as silence: samples smaller in magnitude than the smallest normal float,
    that is zeros and denormals. The audio thread runs with denormals flushed to zero, so every
    stage computes with such samples exactly as with zeros: a chain fed nothing else, whose
    memories hold nothing, can only put out zeros. Anything louder, -140 dBFS noise or a DC offset
    of any size, is sound.

    Thread: any. */
namespace Silence
{
inline constexpr float loudestSilentSample = std::numeric_limits<float>::min();

inline bool isSilent (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (channel), (int) block.getNumSamples());
        if (range.getStart() <= -loudestSilentSample || range.getEnd() >= loudestSilentSample)
            return false;
    }
    return true;
}
} // namespace Silence
