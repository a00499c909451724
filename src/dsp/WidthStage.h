#pragma once

#include "ChainSettings.h"
#include "Ramp.h"

#include <juce_dsp/juce_dsp.h>

/** The stereo widener: keeps the mid (L + R) / 2 and multiplies the side (L - R) / 2 by
    1 + 4.5 x Width, then lowers the
    whole by up to 2 dB; both glide per sample. It runs on stereo blocks only; a mono chain passes
    unchanged.

    Thread: prepare and jumpTo where the host prepares or restores the processor; process and
    reset on the audio thread, where nothing allocates or locks. */
class WidthStage
{
public:
    static constexpr float widthAmount = 4.5f;
    static constexpr float widthMakeUpRangeDb = -2.0f;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the stage did not run in the last block, or its width and make-up gain have reached
        their setting. */
    bool isSettled() const noexcept { return ! ran || (! widthSmoothed.isSmoothing() && ! widthMakeupGain.isSmoothing()); }

private:
    Ramp::Linear widthSmoothed, widthMakeupGain;
    bool ran = false; // whether the last block went through the stage
};
