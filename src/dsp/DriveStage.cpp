#include "DriveStage.h"

namespace
{
// One pass of a curve over the block, in place. Each pass checks the bypass flag and the block
// size itself, so the clipping pass follows the context as it stands after the shaping pass.
void applyCurve (const juce::dsp::ProcessContextReplacing<float>& context, const WaveshaperFx::Curve& curve)
{
    if (context.isBypassed)
        return;

    const auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = curve (samples[i]);
    }
}
} // namespace

void TorvelEffectBase::parameterValueChanged (int, float) {}

void TorvelEffectBase::parameterGestureChanged (int, bool) {}

DisotrtionEffect::DisotrtionEffect (const DriveSettings* settings)
    : waveShaper (std::make_unique<WaveshaperFx> (settings))
{
}

void DisotrtionEffect::prepare (const juce::dsp::ProcessSpec& spec)
{
    waveShaper->prepare (spec);
}

void DisotrtionEffect::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    applyCurve (context, waveShaper->waveShapers[static_cast<size_t> (waveShaper->selectedShaper)]);
    applyCurve (context, waveShaper->clipers[static_cast<size_t> (waveShaper->selectedClipper)]);
}

// The stage keeps no signal state, so there is nothing to clear.
void DisotrtionEffect::reset() {}
