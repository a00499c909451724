#pragma once

#include <juce_dsp/juce_dsp.h>

/** The stereo widener: keeps the mid and multiplies the side by 1 + 4.5 x Width, then lowers the
    whole by up to 2 dB. Stereo blocks only.

    Thread: prepare where the host prepares the processor; the rest on the audio thread, where
    nothing allocates or locks. */
class WidthStage
{
public:
    static constexpr float widthAmount = 4.5f;
    static constexpr float widthMakeUpRangeDb = -2.0f;
    static constexpr double makeUpRampSeconds = 0.01;

    /** width is the Width parameter (0..1), at which the make-up gain starts. */
    void prepare (const juce::dsp::ProcessSpec& spec, float width);
    void process (juce::dsp::AudioBlock<float> block, float width) noexcept;
    void reset() noexcept;

    /** Whether the make-up gain has reached its parameter. */
    bool isSettled() const noexcept { return ! widthMakeupGain.isSmoothing(); }

private:
    juce::dsp::Gain<float> widthMakeupGain;
};
