/*
 * Holds back a copy of the chain's input by the drive's latency, then applies the output gain to
 * the processed block and blends the two. For each block captureDry has to run before process,
 * which reads the delayed copy from delayedDry and, once the blend is steady, scales it in place.
 * Two delay lines take turns: soundingLine picks the current one, and the other is heard only
 * while a latency change crossfades.
 */
#include "OutputStage.h"

#include "Decibels.h"

namespace
{
float wetShareFor (const ChainSettings& settings) { return settings.bypass ? 0.0f : juce::jlimit (0.0f, 1.0f, settings.blend); }
} // namespace

void OutputStage::prepare (const juce::dsp::ProcessSpec& spec, const OversampledDrive::Latencies& choiceLatencies)
{
    latencies = choiceLatencies;
    for (auto& line : dryLines)
        line.prepare (spec);
    for (auto* buffer : { &delayedDry, &fadingDry })
        buffer->setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    recentInput.setSize ((int) spec.numChannels, primingSamples);
    recentInput.clear();
    dryLatency.prepare (spec.sampleRate);
    dryLatency.jumpTo (-1); // no line set up yet: jumpTo starts one
    outputGainSmoothed.reset (spec.sampleRate, Ramp::seconds);
    wetShare.reset (spec.sampleRate, Ramp::seconds);
}

void OutputStage::jumpTo (const ChainSettings& settings) noexcept
{
    outputGainSmoothed.setCurrentAndTargetValue (Decibels::toGain (settings.outGainDb));
    wetShare.setCurrentAndTargetValue (wetShareFor (settings));
    const auto choice = OversampledDrive::oversamplingChoice (settings);
    // A jump to the choice already in use keeps the line and the input it holds. After prepare the
    // current choice is -1, which no setting yields, so the first jump sets a delay.
    if (choice != dryLatency.current)
        startDryLine (choice);
    dryLatency.jumpTo (choice);
}

juce::dsp::AudioBlock<float> OutputStage::part (juce::AudioBuffer<float>& buffer, size_t numChannels, size_t numSamples) noexcept
{
    // The scratch buffers are allocated for the largest prepared block; a view of their leading
    // samples serves shorter blocks without resizing on the audio thread.
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
}

// The other line takes the new delay, fed the recent input so that it holds what the sounding
// line holds.
void OutputStage::startDryLine (int choice) noexcept
{
    // After the swap the line that was sounding, with its old delay, is the one at 1 -
    // soundingLine, where captureDry finds it to fade from.
    soundingLine = 1 - soundingLine;
    auto& line = dryLines[soundingLine];
    line.reset();
    line.setDelay (latencies[(size_t) choice]);
    for (int i = 0; i < primingSamples; ++i)
        for (int channel = 0; channel < recentInput.getNumChannels(); ++channel)
        {
            // Each push is paired with a pop, which moves the read position along with the write
            // position; the popped value itself is not needed.
            line.pushSample (channel, recentInput.getSample (channel, i));
            line.popSample (channel);
        }
}

void OutputStage::captureDry (const juce::dsp::AudioBlock<float>& block, const ChainSettings& settings) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    if (dryLatency.follow (OversampledDrive::oversamplingChoice (settings)))
        startDryLine (dryLatency.current);

    auto delayed = part (delayedDry, numChannels, numSamples);
    dryLines[soundingLine].process (juce::dsp::ProcessContextNonReplacing<float> (block, delayed));
    if (dryLatency.isRunning())
    {
        auto fading = part (fadingDry, numChannels, numSamples);
        dryLines[1 - soundingLine].process (juce::dsp::ProcessContextNonReplacing<float> (block, fading));
        dryLatency.mixFrom (fading, delayed);
    }
    // Comes last because startDryLine primes from the input before the current block; stored
    // earlier, this block would pass through a new line twice.
    keepRecentInput (block);
}

void OutputStage::keepRecentInput (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    // With a block of 10 samples, 22 old ones move to the front and the 10 new ones follow from
    // index 22. With 100 samples nothing old is kept and the block's last 32 fill the buffer.
    const auto kept = std::max (0, primingSamples - numSamples);
    for (int channel = 0; channel < std::min (recentInput.getNumChannels(), (int) block.getNumChannels()); ++channel)
    {
        auto* recent = recentInput.getWritePointer (channel);
        std::copy (recent + primingSamples - kept, recent + primingSamples, recent);
        const auto taken = primingSamples - kept;
        std::copy_n (block.getChannelPointer ((size_t) channel) + numSamples - taken, taken, recent + kept);
    }
}

void OutputStage::process (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept
{
    outputGainSmoothed.setTargetValue (Decibels::toGain (settings.outGainDb));
    Ramp::applyGain (wet, outputGainSmoothed);

    const auto numChannels = wet.getNumChannels();
    const auto numSamples = wet.getNumSamples();
    auto dry = part (delayedDry, numChannels, numSamples);
    wetShare.setTargetValue (wetShareFor (settings));
    if (wetShare.isSmoothing())
    {
        for (size_t i = 0; i < numSamples; ++i)
        {
            // Advanced once per sample, outside the channel loop, so that both sides get the same
            // blend.
            const auto share = wetShare.getNextValue();
            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                auto& sample = wet.getChannelPointer (channel)[i];
                sample = sample * share + dry.getChannelPointer (channel)[i] * (1.0f - share);
            }
        }
        return;
    }

    const auto share = wetShare.getTargetValue();
    // A blend of 0.25 gives a quarter of the wet signal plus three quarters of the dry. The
    // scaling overwrites delayedDry, so process can't run twice on one capture.
    wet.multiplyBy (share);
    wet.add (dry.multiplyBy (1.0f - share));
}

void OutputStage::reset() noexcept
{
    for (auto& line : dryLines)
        line.reset();
    recentInput.clear();
}
