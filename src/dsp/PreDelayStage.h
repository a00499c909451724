#pragma once

#include <juce_dsp/juce_dsp.h>

/** The pre-delay before the reverb: up to 100 ms, read with linear interpolation, its time in whole
    milliseconds ramped over a few blocks. The time follows the parameter even while the stage is
    switched off; the line keeps its contents then.

    Thread: prepare where the host prepares the processor; the rest on the audio thread, where
    nothing allocates or locks. */
class PreDelayStage
{
public:
    static constexpr double longestPreDelaySeconds = 0.1;
    // Ramp blocks per hertz of host rate: 3 blocks at 44.1 and 48 kHz, 7 at 96 kHz.
    static constexpr double rampBlocksPerHertz = 0.00008;

    void prepare (const juce::dsp::ProcessSpec& spec, float preDelayMs);
    void jumpTo (float preDelayMs) noexcept;
    void setTime (float preDelayMs) noexcept;
    void process (juce::dsp::AudioBlock<float> block) noexcept;
    void reset() noexcept;

    /** Whether the delay time has reached its parameter. */
    bool isSettled() const noexcept { return ! preDelaySmoothed.isSmoothing(); }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preDelaySmoothed;
    double sampleRate = 0.0;
};
