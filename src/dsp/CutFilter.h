#pragma once

#include <juce_dsp/juce_dsp.h>

/** A high-pass or low-pass Linkwitz-Riley filter (24 dB per octave) whose cutoff follows its
    parameter at every block, unsmoothed.

    Thread: prepare where the host prepares the processor; the rest on the audio thread, where
    nothing allocates or locks. */
class CutFilter
{
public:
    // Just under Nyquist, so that low host rates never get an unstable filter.
    static constexpr float highestCutoffRatio = 0.49f;

    explicit CutFilter (juce::dsp::LinkwitzRileyFilterType type);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setCutoff (float hertz) noexcept;
    void process (juce::dsp::AudioBlock<float> block) noexcept;
    void reset() noexcept;

private:
    juce::dsp::LinkwitzRileyFilter<float> filter;
    float highestCutoff = 0.0f;
};
