/*
 * Delays each channel through a power-of-two ring. Each block, process turns the setting into a
 * delay in samples, hands it to the tap and then takes one of two paths: a plain read at a steady
 * delay, or crossfadeTaps while the tap moves. Both start at the shared writePosition and advance
 * it once, after every channel is done. prepare must come first, since it sets the rate, the limit
 * and the mask.
 */
#include "PreDelayStage.h"

void PreDelayStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    longestDelay = (int) (spec.sampleRate * getTailSeconds());
    // The furthest read reaches longestDelay + 1 samples behind the newest, hence the + 2. At
    // 48000 Hz that is 4800 + 2, rounded up to 8192, so a mask of 8191 can wrap positions.
    const auto length = juce::nextPowerOfTwo (longestDelay + 2);
    line.setSize ((int) spec.numChannels, length);
    mask = length - 1;
    reset();
    tap.prepare (spec.sampleRate);
    sampleRate = spec.sampleRate;
}

float PreDelayStage::delaySamplesFor (const ChainSettings& settings) const noexcept
{
    // Rounding comes before scaling: 20.4 ms counts as 20 ms, or 960 samples at 48000 Hz. At 44100
    // Hz, 5 ms gives 220.5, which needs the interpolation.
    const auto delaySamples = std::round (settings.preDelayMs) * (float) sampleRate / 1000.0f;
    return juce::jlimit (0.0f, (float) longestDelay, delaySamples);
}

void PreDelayStage::jumpTo (const ChainSettings& settings) noexcept { tap.jumpTo (delaySamplesFor (settings)); }

// The sample tapToRead.whole before the one at position, moved towards the one before it by the
// fraction.
float PreDelayStage::read (const float* ring, int position, Tap tapToRead) const noexcept
{
    // The mask also wraps negative positions: -1 & 8191 is 8191, the ring's last slot.
    const auto newer = ring[(position - tapToRead.whole) & mask];
    const auto older = ring[(position - tapToRead.whole - 1) & mask];
    return newer + tapToRead.fraction * (older - newer);
}

void PreDelayStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    const auto targetDelay = delaySamplesFor (settings);
    if (! settings.preDelayOn)
    {
        // Ends any running crossfade too, so switching on again starts at the current delay.
        tap.jumpTo (targetDelay);
        return;
    }

    tap.follow (targetDelay);
    if (tap.isRunning())
    {
        crossfadeTaps (block, targetDelay);
        return;
    }

    const Tap current (tap.current);
    const auto numSamples = (int) block.getNumSamples();
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        auto* ring = line.getWritePointer ((int) channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto position = (writePosition + i) & mask;
            // Written before the read, so a delay of 0 returns this very sample.
            ring[position] = samples[i];
            samples[i] = read (ring, position, current);
        }
    }
    writePosition = (writePosition + numSamples) & mask;
}

// Both taps read the line while the new one fades in; when a crossfade ends inside the block and
// the setting has moved on, the next begins at once.
void PreDelayStage::crossfadeTaps (juce::dsp::AudioBlock<float> block, float targetDelay) noexcept
{
    Tap previous (tap.previous), current (tap.current);
    const auto numSamples = (int) block.getNumSamples();
    for (int i = 0; i < numSamples; ++i)
    {
        if (tap.follow (targetDelay))
        {
            previous = Tap (tap.previous);
            current = Tap (tap.current);
        }
        // Taken once per sample, outside the channel loop, because nextWeight advances the
        // crossfade.
        const auto weight = tap.nextWeight();
        const auto position = (writePosition + i) & mask;
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto& sample = block.getChannelPointer (channel)[i];
            auto* ring = line.getWritePointer ((int) channel);
            ring[position] = sample;
            const auto old = read (ring, position, previous);
            sample = old + (read (ring, position, current) - old) * weight;
        }
    }
    writePosition = (writePosition + numSamples) & mask;
}

void PreDelayStage::reset() noexcept
{
    line.clear();
    writePosition = 0;
}
