#include "CutFilter.h"

CutFilter::CutFilter (juce::dsp::LinkwitzRileyFilterType type, float ChainSettings::*cutoffSetting, bool ChainSettings::*switchSetting)
    : cutoffHz (cutoffSetting), isOn (switchSetting)
{
    filter.setType (type);
}

void CutFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    filter.prepare (spec);
    highestCutoff = (float) spec.sampleRate * highestCutoffRatio;
}

// The cutoff is not smoothed, so jumping is following.
void CutFilter::jumpTo (const ChainSettings& settings) noexcept { followCutoff (settings); }

void CutFilter::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    followCutoff (settings);
    if (settings.*isOn)
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void CutFilter::reset() noexcept { filter.reset(); }

void CutFilter::followCutoff (const ChainSettings& settings) noexcept
{
    filter.setCutoffFrequency (std::min (settings.*cutoffHz, highestCutoff));
}
