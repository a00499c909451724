#include "OutputStage.h"

#include "Decibels.h"

namespace
{
float wetShare (const ChainSettings& settings) { return settings.bypass ? 0.0f : juce::jlimit (0.0f, 1.0f, settings.blend); }
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    dryWetMixer.prepare (spec);
    blendRampSamples = (int) std::ceil (spec.sampleRate * mixerRampSeconds);
    blendProportion = -1.0f;
    samplesSinceBlendMoved = 0;
    outputGainSmoothed.reset (outputGainRampBlocks);
}

void OutputStage::jumpTo (const ChainSettings& settings) noexcept
{
    outputGainSmoothed.setCurrentAndTargetValue (Decibels::toGain (settings.outGainDb));
}

void OutputStage::captureDry (const juce::dsp::AudioBlock<float>& block, float wetLatency) noexcept
{
    dryWetMixer.setWetLatency (wetLatency);
    dryWetMixer.pushDrySamples (block);
}

void OutputStage::process (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept
{
    // A gain of 1 leaves the block untouched and one of 0 clears it, non-finite samples included.
    outputGainSmoothed.setTargetValue (Decibels::toGain (settings.outGainDb));
    if (const auto gain = outputGainSmoothed.getNextValue(); gain == 0.0f)
        wet.clear();
    else if (gain != 1.0f)
        wet.multiplyBy (gain);

    const auto proportion = wetShare (settings);
    if (proportion != blendProportion)
    {
        blendProportion = proportion;
        samplesSinceBlendMoved = 0;
    }
    samplesSinceBlendMoved = std::min (blendRampSamples, samplesSinceBlendMoved + (int) wet.getNumSamples());

    dryWetMixer.setWetMixProportion (proportion);
    dryWetMixer.mixWetSamples (wet);
}

void OutputStage::reset() noexcept { dryWetMixer.reset(); }
