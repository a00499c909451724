#pragma once

#include "DriveStage.h"
#include "WaveShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The drive section: a pre-gain of up to +12 dB ramped over a few blocks, the drive curves run at
    the host rate or oversampled 2x or 4x, and a make-up gain of down to -2 dB. It also reports the
    oversampler's latency, which the dry path waits for.

    Thread: constructed on the message thread; prepare where the host prepares the processor;
    process and reset on the audio thread, where they allocate nothing and take no lock. */
class OversampledDrive
{
public:
    static constexpr float driveGainRangeDb = 12.0f;
    static constexpr float driveMakeUpRangeDb = -2.0f;
    static constexpr int driveGainRampBlocks = 10;
    static constexpr double makeUpRampSeconds = 0.01;
    static constexpr int numOversamplingChoices = 3; // off, 2x, 4x

    OversampledDrive();

    /** drive is the Drive parameter (0..1), at which the make-up gain starts. */
    void prepare (const juce::dsp::ProcessSpec& spec, float drive);

    /** Latency of the oversampling choice 0 (off), 1 (2x) or 2 (4x), in host samples. */
    float getLatencyInSamples (int oversampling) const noexcept;

    void process (juce::dsp::AudioBlock<float> block, float drive, int oversampling) noexcept;
    void reset() noexcept;

    /** Whether the drive and make-up gains have reached their parameter. */
    bool isSettled() const noexcept { return ! driveGainSmoothed.isSmoothing() && ! driveMakeupGain.isSmoothing(); }

private:
    std::array<juce::dsp::Oversampling<float>, numOversamplingChoices - 1> oversamplers;
    float driveGainDb = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveGainSmoothed;
    DriveSettings driveSettings;
    std::array<std::unique_ptr<DisotrtionEffect>, numOversamplingChoices> driveStages;
    juce::dsp::Gain<float> driveMakeupGain;
};
