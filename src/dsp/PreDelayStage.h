#pragma once

#include "ChainSettings.h"
#include "Ramp.h"

#include <juce_dsp/juce_dsp.h>

/** The pre-delay before the reverb: up to longestPreDelayMs in whole milliseconds, read with linear
    interpolation. A new time crossfades from the old tap to the new one, so the read position never
    jumps and the pitch never bends. The time follows its setting even while the stage is switched
    off; the line keeps its contents then.

    Thread: prepare and jumpTo where the host prepares or restores the processor; process and reset
    on the audio thread, where nothing allocates or locks. */
class PreDelayStage
{
public:
    static constexpr int longestPreDelayMs = 100;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the delay has reached its setting. */
    bool isSettled() const noexcept { return ! tap.isRunning(); }

    /** The longest the stage can hold a sound back. */
    static constexpr double getTailSeconds() noexcept { return longestPreDelayMs / 1000.0; }

private:
    // A delay in samples, split for reading between two samples.
    struct Tap
    {
        explicit Tap (float delay) noexcept : whole ((int) delay), fraction (delay - (float) whole) {}
        int whole;
        float fraction;
    };

    float delaySamplesFor (const ChainSettings& settings) const noexcept;
    float read (const float* ring, int position, Tap tapToRead) const noexcept;
    void crossfadeTaps (juce::dsp::AudioBlock<float> block, float targetDelay) noexcept;

    juce::AudioBuffer<float> line; // per channel, a ring of the last samples in
    int mask = 0;                  // the ring's length - 1
    int writePosition = 0;         // where the next sample goes, in every channel
    int longestDelay = 0;          // samples
    double sampleRate = 0.0;
    Ramp::Crossfade<float> tap;    // delays in samples
};
