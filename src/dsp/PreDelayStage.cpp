#include "PreDelayStage.h"

void PreDelayStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    preDelayLine.prepare (spec);
    preDelayLine.setMaximumDelayInSamples ((int) (sampleRate * getTailSeconds()));
    preDelayLine.reset();

    preDelaySmoothed.reset ((int) std::floor (sampleRate * rampBlocksPerHertz));
}

void PreDelayStage::jumpTo (const ChainSettings& settings) noexcept
{
    preDelaySmoothed.setCurrentAndTargetValue (std::round (settings.preDelayMs));
}

void PreDelayStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    preDelaySmoothed.setTargetValue (std::round (settings.preDelayMs));
    const auto delaySamples = preDelaySmoothed.getNextValue() * (float) sampleRate / 1000.0f;
    preDelayLine.setDelay (juce::jlimit (0.0f, (float) preDelayLine.getMaximumDelayInSamples(), delaySamples));

    if (settings.preDelayOn)
        preDelayLine.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void PreDelayStage::reset() noexcept { preDelayLine.reset(); }
