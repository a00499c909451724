#pragma once

#include "ChainSettings.h"
#include "OversampledDrive.h"
#include "Ramp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The end of the chain: the output gain on the processed (wet) signal and the dry/wet blend
    (Bypass blends fully dry), both gliding per sample. The dry signal is the chain's input, taken
    as the block enters the chain and delayed by the latency of the oversampling choice, so it is
    handed over at the start (captureDry) and mixed at the end (process). A new choice crossfades
    from the old delay to the new one, in step with the drive's crossfade between its paths.

    Thread: prepare and jumpTo where the host prepares or restores the processor; the rest on the
    audio thread, where nothing allocates or locks. */
class OutputStage
{
public:
    static constexpr int longestDryDelay = 10;

    /** Prepares for the latencies of the drive's oversampling choices. */
    void prepare (const juce::dsp::ProcessSpec& spec, const OversampledDrive::Latencies& latencies);
    void jumpTo (const ChainSettings& settings) noexcept;

    /** Keeps the block as the dry signal, delayed by the latency of the settings' oversampling. */
    void captureDry (const juce::dsp::AudioBlock<float>& block, const ChainSettings& settings) noexcept;

    /** The output gain on the wet block, then the delayed dry signal mixed in. */
    void process (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept;

    void reset() noexcept;

    /** Whether the output gain, the blend and the dry delay have reached their settings. */
    bool isSettled() const noexcept { return ! outputGainSmoothed.isSmoothing() && ! wetShare.isSmoothing() && ! dryLatency.isRunning(); }

private:
    using DryLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>;
    // Enough input to fill the longest delay and settle the interpolator's memory, which decays by
    // at least 0.236 per sample.
    static constexpr int primingSamples = 32;

    void startDryLine (int choice) noexcept;
    void keepRecentInput (const juce::dsp::AudioBlock<float>& block) noexcept;
    juce::dsp::AudioBlock<float> part (juce::AudioBuffer<float>& buffer, size_t numChannels, size_t numSamples) noexcept;

    Ramp::Linear outputGainSmoothed, wetShare;
    OversampledDrive::Latencies latencies {};
    // The sounding line and, while the latency crossfades, the other one, which holds the delay
    // before the change.
    std::array<DryLine, 2> dryLines { DryLine (longestDryDelay), DryLine (longestDryDelay) };
    size_t soundingLine = 0;
    Ramp::Crossfade<int> dryLatency; // oversampling choices
    juce::AudioBuffer<float> delayedDry, fadingDry;
    juce::AudioBuffer<float> recentInput; // the last primingSamples of input, oldest first
};
