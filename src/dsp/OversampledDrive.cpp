/*
 * Runs a block in place through a gliding pre-gain, a drive stage and a gliding make-up gain.
 * Choice 0 uses driveStages[0] at the host rate; a higher choice n pairs oversamplers[n - 1] with
 * driveStages[n], each prepared for its own rate. While the choice changes, both paths process the
 * same pre-gained input and their outputs are mixed. prepare has to come first, since it sizes the
 * scratch buffer and fills in the latencies that the dry path is set up with.
 */
#include "OversampledDrive.h"

#include "Decibels.h"

namespace
{
juce::dsp::Oversampling<float> makeOversampler (int factor)
{
    // Each stage doubles the rate, so factor 2 needs one stage and factor 4 needs two.
    const auto numStages = (size_t) juce::roundToInt (std::log2 (factor));
    return juce::dsp::Oversampling<float> (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
}

// Both gains scale with the drive in decibels: at 0.5 the pre-gain is +6 dB and the make-up -1 dB.
float preGain (const ChainSettings& settings) { return Decibels::toGain (settings.drive * OversampledDrive::driveGainRangeDb); }
float makeUpGain (const ChainSettings& settings) { return Decibels::toGain (settings.drive * OversampledDrive::driveMakeUpRangeDb); }
} // namespace

OversampledDrive::OversampledDrive()
    : oversamplers { makeOversampler (oversamplingFactors[1]), makeOversampler (oversamplingFactors[2]) }
{
    for (auto& stage : driveStages)
        stage = std::make_unique<DisotrtionEffect> (&driveSettings);
}

void OversampledDrive::prepare (const juce::dsp::ProcessSpec& spec)
{
    driveGainSmoothed.reset (spec.sampleRate, Ramp::seconds);
    driveMakeupGain.reset (spec.sampleRate, Ramp::seconds);
    oversampling.prepare (spec.sampleRate);
    fadingPathOutput.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);

    for (auto& oversampler : oversamplers)
    {
        oversampler.numChannels = spec.numChannels;
        oversampler.initProcessing (spec.maximumBlockSize);
    }
    // Entry 0 keeps its initial zero, as the host-rate path has no oversampler. The others may be
    // fractional, because the oversamplers are built without integer latency.
    for (size_t i = 0; i < oversamplers.size(); ++i)
        latencies[i + 1] = oversamplers[i].getLatencyInSamples();

    driveStages[0]->prepare (spec);
    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        // At 48 kHz with blocks of up to 512 samples, the 4x stage is prepared for 192 kHz and
        // 2048 samples.
        const auto factor = oversamplers[i].getOversamplingFactor();
        driveStages[i + 1]->prepare ({ spec.sampleRate * (double) factor, (juce::uint32) (spec.maximumBlockSize * factor), spec.numChannels });
    }
    ran = false;
}

void OversampledDrive::jumpTo (const ChainSettings& settings) noexcept
{
    jumpGainsTo (settings);
    oversampling.jumpTo (oversamplingChoice (settings));
}

void OversampledDrive::jumpGainsTo (const ChainSettings& settings) noexcept
{
    driveGainSmoothed.setCurrentAndTargetValue (preGain (settings));
    driveMakeupGain.setCurrentAndTargetValue (makeUpGain (settings));
}

int OversampledDrive::oversamplingChoice (const ChainSettings& settings) noexcept
{
    // The result indexes the latencies and drive stages, so it is clamped to the choices that
    // exist.
    return juce::jlimit (0, numOversamplingChoices - 1, (int) settings.oversampling);
}

void OversampledDrive::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    const auto numSamples = block.getNumSamples();
    // A path that has been idle starts from silence rather than from the sound it last held.
    if (oversampling.follow (oversamplingChoice (settings)) && oversampling.current > 0)
        oversamplers[(size_t) oversampling.current - 1].reset();

    // Set after the oversampling has followed the setting, so a change made while the drive is off
    // is still taken up.
    ran = settings.driveOn;
    if (! ran)
    {
        // Nothing of the drive is heard: its gains go straight to their settings, while its
        // oversampling keeps in step with the dry path's.
        oversampling.skip ((int) numSamples);
        // When the drive is switched on again, its gains start at the current settings instead of
        // gliding from old ones.
        jumpGainsTo (settings);
        return;
    }

    driveGainSmoothed.setTargetValue (preGain (settings));
    Ramp::applyGain (block, driveGainSmoothed);

    if (oversampling.isRunning())
    {
        auto fading = juce::dsp::AudioBlock<float> (fadingPathOutput).getSubsetChannelBlock (0, block.getNumChannels()).getSubBlock (0, numSamples);
        // Copied before either path runs, because runPath overwrites the block it is given.
        fading.copyFrom (block);
        runPath (oversampling.previous, fading);
        runPath (oversampling.current, block);
        oversampling.mixFrom (fading, block);
    }
    else
    {
        runPath (oversampling.current, block);
    }

    driveMakeupGain.setTargetValue (makeUpGain (settings));
    Ramp::applyGain (block, driveMakeupGain);
}

void OversampledDrive::runPath (int choice, juce::dsp::AudioBlock<float> block) noexcept
{
    if (choice == 0)
    {
        driveStages[0]->process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    auto& oversampler = oversamplers[(size_t) choice - 1];
    // The upsampled block is a view of the oversampler's own memory; the drive works on it there,
    // and the downsampling writes the result back over the host-rate block.
    auto oversampled = oversampler.processSamplesUp (block);
    driveStages[(size_t) choice]->process (juce::dsp::ProcessContextReplacing<float> (oversampled));
    oversampler.processSamplesDown (block);
}

// The oversamplers' filters are the stage's only signal memory; the gains' ramps carry on, so that
// clearing the memory at the start of a silence leaves them where they would have been.
void OversampledDrive::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
}
