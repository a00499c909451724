#include "OversampledDrive.h"

namespace
{
juce::dsp::Oversampling<float> makeOversampler (size_t numStages)
{
    return juce::dsp::Oversampling<float> (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
}

float gainFromDecibels (float decibels) { return juce::Decibels::decibelsToGain (decibels, -100.0f); }
} // namespace

OversampledDrive::OversampledDrive() : oversamplers { makeOversampler (1), makeOversampler (2) }
{
    for (auto& stage : driveStages)
        stage = std::make_unique<DisotrtionEffect> (&driveSettings);
}

void OversampledDrive::prepare (const juce::dsp::ProcessSpec& spec, float drive)
{
    driveGainSmoothed.reset (driveGainRampBlocks);
    driveGainSmoothed.setCurrentAndTargetValue (gainFromDecibels (driveGainDb));

    for (auto& oversampler : oversamplers)
    {
        oversampler.numChannels = spec.numChannels;
        oversampler.initProcessing (spec.maximumBlockSize);
    }

    driveStages[0]->prepare (spec);
    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        const auto factor = oversamplers[i].getOversamplingFactor();
        driveStages[i + 1]->prepare ({ spec.sampleRate * (double) factor, (juce::uint32) (spec.maximumBlockSize * factor), spec.numChannels });
    }

    // The make-up gain starts where the parameter is, rather than fading in from silence.
    driveMakeupGain.setGainDecibels (drive * driveMakeUpRangeDb);
    driveMakeupGain.setRampDurationSeconds (makeUpRampSeconds);
    driveMakeupGain.prepare (spec);
}

float OversampledDrive::getLatencyInSamples (int oversampling) const noexcept
{
    return oversampling == 0 ? 0.0f : oversamplers[(size_t) oversampling - 1].getLatencyInSamples();
}

void OversampledDrive::process (juce::dsp::AudioBlock<float> block, float drive, int oversampling) noexcept
{
    driveGainDb = drive * driveGainRangeDb;
    driveGainSmoothed.setTargetValue (gainFromDecibels (driveGainDb));

    if (oversampling == 0)
    {
        block.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[0]->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    else
    {
        auto& oversampler = oversamplers[(size_t) oversampling - 1];
        auto oversampled = oversampler.processSamplesUp (block);
        oversampled.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[(size_t) oversampling]->process (juce::dsp::ProcessContextReplacing<float> (oversampled));
        oversampler.processSamplesDown (block);
    }

    driveMakeupGain.setGainDecibels (drive * driveMakeUpRangeDb);
    driveMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// The oversamplers' filters are the stage's only signal memory; the gains' ramps carry on, so that
// clearing the memory at the start of a silence leaves them where they would have been.
void OversampledDrive::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
}
