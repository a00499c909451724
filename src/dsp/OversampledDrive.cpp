#include "OversampledDrive.h"

#include "Decibels.h"

namespace
{
juce::dsp::Oversampling<float> makeOversampler (int factor)
{
    const auto numStages = (size_t) juce::roundToInt (std::log2 (factor));
    return juce::dsp::Oversampling<float> (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
}

float preGainDb (const ChainSettings& settings) { return settings.drive * OversampledDrive::driveGainRangeDb; }
float makeUpGainDb (const ChainSettings& settings) { return settings.drive * OversampledDrive::driveMakeUpRangeDb; }
} // namespace

OversampledDrive::OversampledDrive()
    : oversamplers { makeOversampler (oversamplingFactors[1]), makeOversampler (oversamplingFactors[2]) }
{
    for (auto& stage : driveStages)
        stage = std::make_unique<DisotrtionEffect> (&driveSettings);
}

void OversampledDrive::prepare (const juce::dsp::ProcessSpec& spec)
{
    driveGainSmoothed.reset (driveGainRampBlocks);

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

    driveMakeupGain.setRampDurationSeconds (makeUpRampSeconds);
    driveMakeupGain.prepare (spec);
    ran = false;
}

void OversampledDrive::jumpTo (const ChainSettings& settings) noexcept
{
    driveGainSmoothed.setCurrentAndTargetValue (Decibels::toGain (preGainDb (settings)));
    driveMakeupGain.setGainDecibels (makeUpGainDb (settings));
    driveMakeupGain.reset();
}

int OversampledDrive::oversamplingChoice (const ChainSettings& settings) noexcept
{
    return juce::jlimit (0, numOversamplingChoices - 1, (int) settings.oversampling);
}

float OversampledDrive::getLatencyInSamples (const ChainSettings& settings) const noexcept
{
    const auto choice = oversamplingChoice (settings);
    return choice == 0 ? 0.0f : oversamplers[(size_t) choice - 1].getLatencyInSamples();
}

void OversampledDrive::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    ran = settings.driveOn;
    if (! ran)
        return;

    driveGainSmoothed.setTargetValue (Decibels::toGain (preGainDb (settings)));

    if (const auto choice = oversamplingChoice (settings); choice == 0)
    {
        block.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[0]->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    else
    {
        auto& oversampler = oversamplers[(size_t) choice - 1];
        auto oversampled = oversampler.processSamplesUp (block);
        oversampled.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[(size_t) choice]->process (juce::dsp::ProcessContextReplacing<float> (oversampled));
        oversampler.processSamplesDown (block);
    }

    driveMakeupGain.setGainDecibels (makeUpGainDb (settings));
    driveMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// The oversamplers' filters are the stage's only signal memory; the gains' ramps carry on, so that
// clearing the memory at the start of a silence leaves them where they would have been.
void OversampledDrive::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
}
