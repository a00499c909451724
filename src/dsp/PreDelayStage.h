#pragma once

#include "ChainSettings.h"

#include <juce_dsp/juce_dsp.h>

/** The pre-delay before the reverb: up to longestPreDelayMs, read with linear interpolation, its
    time in whole milliseconds ramped over a few blocks. The time follows its setting even while
    the stage is switched off; the line keeps its contents then.

    Thread: prepare and jumpTo where the host prepares or restores the processor; process and reset
    on the audio thread, where nothing allocates or locks. */
class PreDelayStage
{
public:
    static constexpr int longestPreDelayMs = 100;
    // Ramp blocks per hertz of host rate: 3 blocks at 44.1 and 48 kHz, 7 at 96 kHz.
    static constexpr double rampBlocksPerHertz = 0.00008;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the delay time has reached its setting. */
    bool isSettled() const noexcept { return ! preDelaySmoothed.isSmoothing(); }

    /** The longest the stage can hold a sound back. */
    static constexpr double getTailSeconds() noexcept { return longestPreDelayMs / 1000.0; }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preDelaySmoothed;
    double sampleRate = 0.0;
};
