#pragma once

#include "ChainSettings.h"
#include "DriveStage.h"
#include "Ramp.h"
#include "WaveShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The drive section: a pre-gain of up to +12 dB, the drive curves run at the host rate or
    oversampled 2x or 4x, and a make-up gain of down to -2 dB. Both gains glide per sample; a new
    oversampling choice crossfades from the old path to the new one. It also reports each choice's
    latency, which the dry path waits for.

    Thread: constructed on the message thread; prepare and jumpTo where the host prepares or
    restores the processor; process and reset on the audio thread, where they allocate nothing and
    take no lock. */
class OversampledDrive
{
public:
    static constexpr float driveGainRangeDb = 12.0f;
    static constexpr float driveMakeUpRangeDb = -2.0f;
    // The oversampling choices, in the order of the OverSampling parameter; 1 runs at the host rate.
    static constexpr std::array<int, 3> oversamplingFactors { 1, 2, 4 };
    static constexpr int numOversamplingChoices = (int) oversamplingFactors.size();
    using Latencies = std::array<float, numOversamplingChoices>;

    OversampledDrive();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** The index of the oversampling choice the settings make, within range. */
    static int oversamplingChoice (const ChainSettings& settings) noexcept;

    /** Latency of each oversampling choice, in host samples; the dry path keeps the chosen one
        whether or not the drive runs, so that the blend stays aligned when the drive is switched on. */
    const Latencies& getLatencies() const noexcept { return latencies; }

    /** Whether the drive did not run in the last block, or its gains and its oversampling have
        reached their setting. */
    bool isSettled() const noexcept
    {
        return ! ran || (! driveGainSmoothed.isSmoothing() && ! driveMakeupGain.isSmoothing() && ! oversampling.isRunning());
    }

private:
    void jumpGainsTo (const ChainSettings& settings) noexcept;
    void runPath (int choice, juce::dsp::AudioBlock<float> block) noexcept;

    std::array<juce::dsp::Oversampling<float>, numOversamplingChoices - 1> oversamplers;
    Latencies latencies {};
    Ramp::Linear driveGainSmoothed, driveMakeupGain;
    // The choice in use and, for a moment after a change, the one it crossfades from. It follows
    // the setting while the drive is off too, in step with the dry path's crossfade.
    Ramp::Crossfade<int> oversampling;
    juce::AudioBuffer<float> fadingPathOutput;
    DriveSettings driveSettings;
    std::array<std::unique_ptr<DisotrtionEffect>, numOversamplingChoices> driveStages;
    bool ran = false; // whether the last block went through the drive
};
