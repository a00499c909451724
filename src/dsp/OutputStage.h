#pragma once

#include <juce_dsp/juce_dsp.h>

/** The end of the chain: the output gain on the processed (wet) signal, ramped over 25 blocks, and
    the dry/wet blend with the dry signal captured at the start of the chain and delayed by the wet
    path's latency.

    Thread: prepare and jumpGain where the host prepares or restores the processor; the rest on the
    audio thread, where nothing allocates or locks. */
class OutputStage
{
public:
    static constexpr int outputGainRampBlocks = 25;
    static constexpr int longestDryDelay = 10;

    void prepare (const juce::dsp::ProcessSpec& spec, float outGainDb);
    void jumpGain (float outGainDb) noexcept;

    /** Keeps the block as the dry signal, to come out wetLatency samples later. */
    void captureDry (juce::dsp::AudioBlock<float> block, float wetLatency) noexcept;

    /** A gain of 0 clears the buffer and one of 1 leaves it untouched. */
    void applyGain (juce::AudioBuffer<float>& wet, float outGainDb) noexcept;

    /** Mixes the delayed dry signal into the wet block, ramping to the new proportion. */
    void blend (juce::dsp::AudioBlock<float> wet, float wetProportion) noexcept;

    void reset() noexcept;

    /** Whether the output gain and the blend have reached their parameters. */
    bool isSettled() const noexcept { return ! outputGainSmoothed.isSmoothing() && samplesSinceBlendMoved >= blendRampSamples; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoothed;
    juce::dsp::DryWetMixer<float> dryWetMixer { longestDryDelay };
    // The mixer ramps to a new proportion over 50 ms and keeps that to itself, so the stage counts.
    static constexpr double mixerRampSeconds = 0.05;
    int blendRampSamples = 0;
    float blendProportion = -1.0f;
    int samplesSinceBlendMoved = 0;
};
