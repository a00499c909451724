#include "OutputStage.h"

namespace
{
float gainFromDecibels (float decibels) { return juce::Decibels::decibelsToGain (decibels, -100.0f); }
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec, float outGainDb)
{
    dryWetMixer.prepare (spec);
    blendRampSamples = (int) std::ceil (spec.sampleRate * mixerRampSeconds);
    blendProportion = -1.0f;
    samplesSinceBlendMoved = 0;
    outputGainSmoothed.reset (outputGainRampBlocks);
    jumpGain (outGainDb);
}

void OutputStage::jumpGain (float outGainDb) noexcept { outputGainSmoothed.setCurrentAndTargetValue (gainFromDecibels (outGainDb)); }

void OutputStage::captureDry (juce::dsp::AudioBlock<float> block, float wetLatency) noexcept
{
    dryWetMixer.setWetLatency (wetLatency);
    dryWetMixer.pushDrySamples (block);
}

void OutputStage::applyGain (juce::AudioBuffer<float>& wet, float outGainDb) noexcept
{
    outputGainSmoothed.setTargetValue (gainFromDecibels (outGainDb));
    wet.applyGain (outputGainSmoothed.getNextValue());
}

void OutputStage::blend (juce::dsp::AudioBlock<float> wet, float wetProportion) noexcept
{
    if (wetProportion != blendProportion)
    {
        blendProportion = wetProportion;
        samplesSinceBlendMoved = 0;
    }
    samplesSinceBlendMoved = std::min (blendRampSamples, samplesSinceBlendMoved + (int) wet.getNumSamples());

    dryWetMixer.setWetMixProportion (wetProportion);
    dryWetMixer.mixWetSamples (wet);
}

void OutputStage::reset() noexcept { dryWetMixer.reset(); }
