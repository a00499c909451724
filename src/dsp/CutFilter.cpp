#include "CutFilter.h"

CutFilter::CutFilter (juce::dsp::LinkwitzRileyFilterType type) { filter.setType (type); }

void CutFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    filter.prepare (spec);
    highestCutoff = (float) spec.sampleRate * highestCutoffRatio;
}

void CutFilter::setCutoff (float hertz) noexcept { filter.setCutoffFrequency (std::min (hertz, highestCutoff)); }

void CutFilter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void CutFilter::reset() noexcept { filter.reset(); }
