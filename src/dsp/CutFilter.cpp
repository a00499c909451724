/*
 * Runs a block through the filter by one of three paths: while switched off the audio passes
 * untouched and the cutoff follows its setting; once settled the whole block runs at one cutoff;
 * during a glide samples are filtered singly. prepare comes first, since it sets the cutoff limit
 * and the ramp's length. The glide and its coefficient countdown carry over between blocks.
 */
#include "CutFilter.h"

CutFilter::CutFilter (juce::dsp::LinkwitzRileyFilterType type, float ChainSettings::*cutoffSetting, bool ChainSettings::*switchSetting)
    : cutoffHz (cutoffSetting), isOn (switchSetting)
{
    filter.setType (type);
}

void CutFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    filter.prepare (spec);
    // At 44100 Hz this is 21609 Hz, so a setting of 22000 Hz is held there.
    highestCutoff = (float) spec.sampleRate * highestCutoffRatio;
    cutoffSmoothed.reset (spec.sampleRate, Ramp::seconds);
}

float CutFilter::cutoffFor (const ChainSettings& settings) const noexcept
{
    return juce::jlimit (1.0f, highestCutoff, settings.*cutoffHz);
}

void CutFilter::jumpTo (const ChainSettings& settings) noexcept
{
    cutoffSmoothed.setCurrentAndTargetValue (cutoffFor (settings));
    filter.setCutoffFrequency (cutoffSmoothed.getTargetValue());
    samplesUntilCoefficients = 0;
}

void CutFilter::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    if (! (settings.*isOn))
    {
        jumpTo (settings);
        return;
    }

    // Compared with the target, not the current value, so an unchanged setting does not restart a
    // glide under way.
    if (const auto target = cutoffFor (settings); target != cutoffSmoothed.getTargetValue())
    {
        cutoffSmoothed.setTargetValue (target);
        samplesUntilCoefficients = 0;
    }
    // A countdown left over when the glide ends keeps the sample loop running, as the coefficients
    // may not have reached the target yet.
    if (! cutoffSmoothed.isSmoothing() && samplesUntilCoefficients == 0)
    {
        filter.setCutoffFrequency (cutoffSmoothed.getTargetValue());
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Step by step rather than skipping, which would take a power per update.
        const auto cutoff = cutoffSmoothed.getNextValue();
        if (samplesUntilCoefficients == 0)
        {
            filter.setCutoffFrequency (cutoff);
            samplesUntilCoefficients = coefficientInterval;
        }
        --samplesUntilCoefficients;
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto& sample = block.getChannelPointer (channel)[i];
            sample = filter.processSample ((int) channel, sample);
        }
    }
    filter.snapToZero();
}

void CutFilter::reset() noexcept { filter.reset(); }
