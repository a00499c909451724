#pragma once

#include "ChainSettings.h"

#include <juce_dsp/juce_dsp.h>

/** A high-pass or low-pass Linkwitz-Riley filter (24 dB per octave, -6 dB at the cutoff) whose
    cutoff follows its setting at every block, unsmoothed, whether or not the filter runs.

    Thread: prepare and jumpTo where the host prepares or restores the processor; process and
    reset on the audio thread, where nothing allocates or locks. */
class CutFilter
{
public:
    // Just under Nyquist, so that low host rates never get an unstable filter.
    static constexpr float highestCutoffRatio = 0.49f;

    /** The filter's type and the settings it reads: its cutoff and its switch. */
    CutFilter (juce::dsp::LinkwitzRileyFilterType type, float ChainSettings::*cutoffHz, bool ChainSettings::*isOn);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

private:
    void followCutoff (const ChainSettings& settings) noexcept;

    juce::dsp::LinkwitzRileyFilter<float> filter;
    float ChainSettings::*const cutoffHz;
    bool ChainSettings::*const isOn;
    float highestCutoff = 0.0f;
};
