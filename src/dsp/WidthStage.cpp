#include "WidthStage.h"

#include "Decibels.h"

namespace
{
float makeUpGain (const ChainSettings& settings) { return Decibels::toGain (settings.width * WidthStage::widthMakeUpRangeDb); }

void widen (float& left, float& right, float a) noexcept
{
    // Each side comes out as the mid plus or minus (1 + a) times the side.
    const auto mid = (left + right) * 0.5f;
    const auto side = (left - right) * 0.5f;
    left = (1.0f - a) * left + a * (mid + 2.0f * side);
    right = (1.0f - a) * right + a * (mid - 2.0f * side);
}
} // namespace

void WidthStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    widthSmoothed.reset (spec.sampleRate, Ramp::seconds);
    widthMakeupGain.reset (spec.sampleRate, Ramp::seconds);
    ran = false;
}

void WidthStage::jumpTo (const ChainSettings& settings) noexcept
{
    widthSmoothed.setCurrentAndTargetValue (settings.width);
    widthMakeupGain.setCurrentAndTargetValue (makeUpGain (settings));
}

void WidthStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    ran = settings.widthOn && block.getNumChannels() == 2;
    if (! ran)
    {
        // Nothing of the stage is heard: it waits at its setting.
        jumpTo (settings);
        return;
    }

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    widthSmoothed.setTargetValue (settings.width);
    if (widthSmoothed.isSmoothing())
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            widen (left[i], right[i], widthAmount * widthSmoothed.getNextValue());
    }
    else
    {
        const auto a = widthAmount * widthSmoothed.getTargetValue();
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            widen (left[i], right[i], a);
    }

    widthMakeupGain.setTargetValue (makeUpGain (settings));
    Ramp::applyGain (block, widthMakeupGain);
}

// The stage keeps no signal; its ramps go straight to their settings.
void WidthStage::reset() noexcept
{
    widthSmoothed.setCurrentAndTargetValue (widthSmoothed.getTargetValue());
    widthMakeupGain.setCurrentAndTargetValue (widthMakeupGain.getTargetValue());
}
