#include "SignalChain.h"

#include "NonFiniteGuard.h"
#include "Silence.h"

SignalChain::SignalChain (SilentInput silentInputChoice) : silentInput (silentInputChoice) {}

void SignalChain::setImpulseResponse (int space, const void* fileData, size_t fileSize)
{
    reverbStage.setImpulseResponse (space, fileData, fileSize);
}

void SignalChain::prepare (const juce::dsp::ProcessSpec& spec, const ChainSettings& settings)
{
    driveStage.prepare (spec);
    highPassFilter.prepare (spec);
    preDelayStage.prepare (spec);
    reverbStage.prepare (spec);
    lowPassFilter.prepare (spec);
    widthStage.prepare (spec);
    outputStage.prepare (spec, driveStage.getLatencies());
    jumpTo (settings);

    memorySamples = (int) std::ceil (spec.sampleRate * (stageMemorySeconds + PreDelayStage::getTailSeconds())) + OutputStage::longestDryDelay;
    silentInputSamples = 0;
    skippingSilence = false;
}

void SignalChain::jumpTo (const ChainSettings& settings) noexcept
{
    driveStage.jumpTo (settings);
    highPassFilter.jumpTo (settings);
    preDelayStage.jumpTo (settings);
    reverbStage.jumpTo (settings);
    lowPassFilter.jumpTo (settings);
    widthStage.jumpTo (settings);
    outputStage.jumpTo (settings);
}

void SignalChain::reset() noexcept
{
    driveStage.reset();
    highPassFilter.reset();
    preDelayStage.reset();
    reverbStage.reset();
    lowPassFilter.reset();
    widthStage.reset();
    outputStage.reset();
}

double SignalChain::getTailSeconds() const noexcept { return reverbStage.getTailSeconds() + PreDelayStage::getTailSeconds(); }

void SignalChain::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto inputSilent = Silence::isSilent (block);
    silentInputSamples = inputSilent ? std::min (memorySamples, silentInputSamples + numSamples) : 0;

    if (skippingSilence && inputSilent && settings == settingsWhenSilent)
    {
        reverbStage.skipSilence (numSamples);
        block.clear();
        return;
    }
    skippingSilence = false;

    runStages (block, settings);

    // Finite input can still overflow somewhere inside (an absurdly loud signal): drop the block
    // and start the stages' memory afresh instead of carrying infinities for seconds.
    if (NonFiniteGuard::replaceWithSilence (block))
    {
        reset();
        block.clear();
    }

    if (silentInput == SilentInput::skip && inputSilent && silentInputSamples >= memorySamples && everyStageHoldsNothing (block))
        beginSkippingSilence (settings);
}

void SignalChain::runStages (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    outputStage.captureDry (block, settings);
    driveStage.process (block, settings);
    highPassFilter.process (block, settings);
    preDelayStage.process (block, settings);
    reverbStage.process (block, settings);
    lowPassFilter.process (block, settings);
    widthStage.process (block, settings);
    outputStage.process (block, settings);
}

// Silent out, and every stage that runs has settled its ramps and crossfades and, for the reverb, holds nothing.
bool SignalChain::everyStageHoldsNothing (const juce::dsp::AudioBlock<float>& output) const noexcept
{
    return Silence::isSilent (output) && driveStage.isSettled() && highPassFilter.isSettled() && preDelayStage.isSettled()
        && reverbStage.isSettled() && lowPassFilter.isSettled() && widthStage.isSettled() && outputStage.isSettled();
}

// After memorySamples of silence the filters', the oversamplers' and the pre-delay's memories
// have decayed below the smallest normal float, which the chain flushes to zero on its own:
// clearing them leaves the chain exactly where it would be when the next sound comes.
void SignalChain::beginSkippingSilence (const ChainSettings& settings) noexcept
{
    settingsWhenSilent = settings;
    driveStage.reset();
    highPassFilter.reset();
    preDelayStage.reset();
    lowPassFilter.reset();
    skippingSilence = true;
}
