#include "PreDelayStage.h"

void PreDelayStage::prepare (const juce::dsp::ProcessSpec& spec, float preDelayMs)
{
    sampleRate = spec.sampleRate;
    preDelayLine.prepare (spec);
    preDelayLine.setMaximumDelayInSamples ((int) (sampleRate * longestPreDelaySeconds));
    preDelayLine.reset();

    preDelaySmoothed.reset ((int) std::floor (sampleRate * rampBlocksPerHertz));
    jumpTo (preDelayMs);
}

void PreDelayStage::jumpTo (float preDelayMs) noexcept { preDelaySmoothed.setCurrentAndTargetValue (std::round (preDelayMs)); }

void PreDelayStage::setTime (float preDelayMs) noexcept
{
    preDelaySmoothed.setTargetValue (std::round (preDelayMs));
    const auto delaySamples = preDelaySmoothed.getNextValue() * (float) sampleRate / 1000.0f;
    preDelayLine.setDelay (juce::jlimit (0.0f, (float) preDelayLine.getMaximumDelayInSamples(), delaySamples));
}

void PreDelayStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    preDelayLine.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void PreDelayStage::reset() noexcept { preDelayLine.reset(); }
