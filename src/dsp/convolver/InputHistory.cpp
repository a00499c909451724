/*
 * Copies each input channel into its own ring by stream position, and builds the levels' frames in
 * one scratch buffer that all channels share.
 */
#include "InputHistory.h"

#include <algorithm>

void InputHistory::prepare (const ConvolverPlan& plan)
{
    numChannels = plan.getNumChannels();
    for (int channel = 0; channel < numChannels; ++channel)
        rings[(size_t) channel].allocate (plan.inputRingLength());
    frameScratch.assign ((size_t) (2 * plan.getLevels().back().partitionSize), 0.0f);
}

void InputHistory::clear() noexcept
{
    for (auto& ring : rings)
        ring.clear();
}

void InputHistory::write (const juce::dsp::AudioBlock<const float>& input, size_t inputStart, std::int64_t position, int count) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        rings[(size_t) channel].write (position, input.getChannelPointer ((size_t) channel) + inputStart, count);
}

const float* InputHistory::frame (int channel, std::int64_t start, int length, int frameLength) noexcept
{
    rings[(size_t) channel].read (start, frameScratch.data(), length);
    // The scratch still holds the previous frame, so the tail is zeroed at each call. frameLength
    // must stay within twice the last level's partition size, which is what prepare allocated.
    std::fill (frameScratch.begin() + length, frameScratch.begin() + frameLength, 0.0f);
    return frameScratch.data();
}
