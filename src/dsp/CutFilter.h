#pragma once

#include "ChainSettings.h"
#include "Ramp.h"

#include <juce_dsp/juce_dsp.h>

/** A high-pass or low-pass Linkwitz-Riley filter (24 dB per octave, -6 dB at the cutoff) whose
    cutoff glides to its setting in equal steps per octave, its coefficients following every
    coefficientInterval samples of the glide. The filter is a topology-preserving state-variable
    structure, so it stays stable and quiet while its cutoff moves. While the filter is switched
    off its cutoff goes straight to the setting.

    Thread: prepare and jumpTo where the host prepares or restores the processor; process and
    reset on the audio thread, where nothing allocates or locks. */
class CutFilter
{
public:
    // Just under Nyquist, so that low host rates never get an unstable filter.
    static constexpr float highestCutoffRatio = 0.49f;
    // Steps too small to hear, at a quarter of the per-sample cost (every 16 samples, a glide's
    // steps come out some 87 dB under a tone).
    static constexpr int coefficientInterval = 4;

    /** The filter's type and the settings it reads: its cutoff and its switch. */
    CutFilter (juce::dsp::LinkwitzRileyFilterType type, float ChainSettings::*cutoffHz, bool ChainSettings::*isOn);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the cutoff has reached its setting. */
    bool isSettled() const noexcept { return ! cutoffSmoothed.isSmoothing(); }

private:
    float cutoffFor (const ChainSettings& settings) const noexcept;

    juce::dsp::LinkwitzRileyFilter<float> filter;
    Ramp::Geometric cutoffSmoothed;
    int samplesUntilCoefficients = 0; // counted from the glide's start, so the same at every block size
    float ChainSettings::*const cutoffHz;
    bool ChainSettings::*const isOn;
    float highestCutoff = 0.0f;
};
