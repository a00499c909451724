#pragma once

#include "ChainSettings.h"
#include "PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The reverb: the block convolved with two neighbouring impulse responses of the row small room,
    plate, spring, hall, crossfaded by Time, and raised by a fixed make-up gain. The block leaves
    fully wet; the blend adds the dry share later. While the stage is switched off, its engines
    keep their history and Time's ramp waits; an engine that re-enters the pair restarts from
    silence.

    Thread: setImpulseResponse on the message thread before prepare; prepare and jumpTo where the
    host prepares or restores the processor (never while process runs); process, reset and
    skipSilence on the audio thread, where they allocate nothing and take no lock. */
class ReverbStage
{
public:
    static constexpr int numEngines = 4;
    static constexpr float reverbMakeUpGainDb = 18.0f;
    // Time below the first edge crossfades engines 1 and 2, below the second 2 and 3, above it 3 and 4.
    static constexpr std::array<float, 2> timeBandEdges { 0.33f, 0.66f };
    static constexpr int timeRampBlocks = 25;

    /** The embedded file engine 0..3 runs; its bytes must outlive the stage. */
    void setImpulseResponse (int engine, const void* fileData, size_t fileSize);

    /** Decodes the four files for this rate and partitions them, or takes what another stage in
        the process already made of them: the engines sound as soon as this returns. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the stage did not run in the last block, or the Time crossfade has reached its
        setting and the engines hold nothing but silence (PartitionedConvolver::holdsNothing). */
    bool isSettled() const noexcept { return ! ran || (! timeSmoothed.isSmoothing() && engines.holdsNothing()); }

    /** Stands for process over numSamples of silent input with the settings of the last block,
        once settled: running engines keep time without computing. */
    void skipSilence (int numSamples) noexcept;

    /** How long the longest of the four files lasts: what the stage can ring on after a sound. */
    double getTailSeconds() const noexcept;

    /** Samples in the impulse response engine 0..3 runs at the prepared rate; 0 before prepare. */
    int getImpulseResponseLength (int engine) const noexcept;

    /** Whether both stages run all four impulse responses from one shared copy of their spectra. */
    bool sharesImpulseResponsesWith (const ReverbStage& other) const noexcept;

private:
    struct File
    {
        const void* data = nullptr;
        size_t size = 0;
        double durationSeconds = 0.0;
    };

    std::array<File, numEngines> files {};
    PartitionedConvolver engines;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> timeSmoothed;
    juce::AudioBuffer<float> firstEngineOutput; // the first engine of the pair writes here, the second into the block
    bool ran = false;                           // whether the last block went through the stage
};
