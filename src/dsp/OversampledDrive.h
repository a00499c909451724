#pragma once

#include "ChainSettings.h"
#include "DriveStage.h"
#include "WaveShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The drive section: a pre-gain of up to +12 dB ramped over a few blocks, the drive curves run at
    the host rate or oversampled 2x or 4x, and a make-up gain of down to -2 dB. It also reports the
    oversampler's latency, which the dry path waits for.

    Thread: constructed on the message thread; prepare and jumpTo where the host prepares or
    restores the processor; process and reset on the audio thread, where they allocate nothing and
    take no lock. */
class OversampledDrive
{
public:
    static constexpr float driveGainRangeDb = 12.0f;
    static constexpr float driveMakeUpRangeDb = -2.0f;
    static constexpr int driveGainRampBlocks = 10;
    static constexpr double makeUpRampSeconds = 0.01;
    // The oversampling choices, in the order of the OverSampling parameter; 1 runs at the host rate.
    static constexpr std::array<int, 3> oversamplingFactors { 1, 2, 4 };
    static constexpr int numOversamplingChoices = (int) oversamplingFactors.size();

    OversampledDrive();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Latency of the oversampling the settings choose, in host samples, whether or not the drive
        runs: the dry path keeps it, so that the blend stays aligned when the drive is switched on. */
    float getLatencyInSamples (const ChainSettings& settings) const noexcept;

    /** Whether the drive did not run in the last block, or its gains have reached their setting. */
    bool isSettled() const noexcept { return ! ran || (! driveGainSmoothed.isSmoothing() && ! driveMakeupGain.isSmoothing()); }

private:
    static int oversamplingChoice (const ChainSettings& settings) noexcept;

    std::array<juce::dsp::Oversampling<float>, numOversamplingChoices - 1> oversamplers;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveGainSmoothed;
    DriveSettings driveSettings;
    std::array<std::unique_ptr<DisotrtionEffect>, numOversamplingChoices> driveStages;
    juce::dsp::Gain<float> driveMakeupGain;
    bool ran = false; // whether the last block went through the drive
};
