#include "WidthStage.h"

void WidthStage::prepare (const juce::dsp::ProcessSpec& spec, float width)
{
    widthMakeupGain.setGainDecibels (width * widthMakeUpRangeDb);
    widthMakeupGain.setRampDurationSeconds (makeUpRampSeconds);
    widthMakeupGain.prepare (spec);
}

void WidthStage::process (juce::dsp::AudioBlock<float> block, float width) noexcept
{
    jassert (block.getNumChannels() == 2);
    const auto a = widthAmount * width;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = right[i] - left[i];
        left[i] = (1.0f - a) * left[i] + a * (mid - side);
        right[i] = (1.0f - a) * right[i] + a * (mid + side);
    }

    widthMakeupGain.setGainDecibels (width * widthMakeUpRangeDb);
    widthMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void WidthStage::reset() noexcept { widthMakeupGain.reset(); }
