#include "WidthStage.h"

namespace
{
float makeUpGainDb (const ChainSettings& settings) { return settings.width * WidthStage::widthMakeUpRangeDb; }
} // namespace

void WidthStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    widthMakeupGain.setRampDurationSeconds (makeUpRampSeconds);
    widthMakeupGain.prepare (spec);
    ran = false;
}

void WidthStage::jumpTo (const ChainSettings& settings) noexcept
{
    widthMakeupGain.setGainDecibels (makeUpGainDb (settings));
    widthMakeupGain.reset();
}

void WidthStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    ran = settings.widthOn && block.getNumChannels() == 2;
    if (! ran)
        return;

    const auto a = widthAmount * settings.width;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = right[i] - left[i];
        left[i] = (1.0f - a) * left[i] + a * (mid - side);
        right[i] = (1.0f - a) * right[i] + a * (mid + side);
    }

    widthMakeupGain.setGainDecibels (makeUpGainDb (settings));
    widthMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// The stage keeps no signal; its make-up gain goes straight to its setting.
void WidthStage::reset() noexcept { widthMakeupGain.reset(); }
