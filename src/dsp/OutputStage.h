#pragma once

#include "ChainSettings.h"

#include <juce_dsp/juce_dsp.h>

/** The end of the chain: the output gain on the processed (wet) signal, ramped over 25 blocks, and
    the dry/wet blend (Bypass blends fully dry). The dry signal is the chain's input, taken as the
    block enters the chain and delayed by the wet path's latency, so it is handed over at the start
    (captureDry) and mixed at the end (process).

    Thread: prepare and jumpTo where the host prepares or restores the processor; the rest on the
    audio thread, where nothing allocates or locks. */
class OutputStage
{
public:
    static constexpr int outputGainRampBlocks = 25;
    static constexpr int longestDryDelay = 10;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;

    /** Keeps the block as the dry signal, to come out wetLatency samples later. */
    void captureDry (const juce::dsp::AudioBlock<float>& block, float wetLatency) noexcept;

    /** The output gain on the wet block, then the delayed dry signal mixed in, ramping to the new
        proportion. */
    void process (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept;

    void reset() noexcept;

    /** Whether the output gain and the blend have reached their settings. */
    bool isSettled() const noexcept { return ! outputGainSmoothed.isSmoothing() && samplesSinceBlendMoved >= blendRampSamples; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoothed;
    juce::dsp::DryWetMixer<float> dryWetMixer { longestDryDelay };
    // The mixer ramps to a new proportion over 50 ms and keeps that to itself, so the stage counts.
    static constexpr double mixerRampSeconds = 0.05;
    int blendRampSamples = 0;
    float blendProportion = -1.0f; // the wet share the mixer is ramping to
    int samplesSinceBlendMoved = 0;
};
