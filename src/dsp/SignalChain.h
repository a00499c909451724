#pragma once

#include "ChainSettings.h"
#include "CutFilter.h"
#include "OutputStage.h"
#include "OversampledDrive.h"
#include "PreDelayStage.h"
#include "ReverbStage.h"
#include "WidthStage.h"

#include <juce_dsp/juce_dsp.h>

/** The whole signal chain in signal order: drive with optional oversampling, high-pass,
    pre-delay, the crossfaded convolution reverb, low-pass, width, output gain and the dry/wet
    blend. Every stage has the same shape (prepared from the processing spec, given one ChainSettings
    per block, jumped to a ChainSettings after a restore, reset) and reads its own settings,
    switch included.

    Once the input has been silent long enough for every stage's memory to hold nothing, and the
    settings have not moved, the chain stops computing and writes silence until the next sound,
    which it answers in the same block as if it had run all along.

    Thread: setImpulseResponse on the message thread before prepare; prepare and jumpTo where the
    host prepares or restores the processor; setUserResponses and releaseRetiredConvolvers on any
    thread but the audio thread; process and reset on the audio thread, where they
    allocate nothing, lock nothing and wait on nothing. */
class SignalChain
{
public:
    // How the chain answers silence: the shortcut, or computing every stage (for comparisons).
    enum class SilentInput
    {
        skip,
        compute
    };

    // Even before the tail has gone, the filters' and the oversamplers' memories have had this
    // long to decay: the slowest of them, the high-pass at 60 Hz, falls below the smallest
    // normal float in about 0.4 s.
    static constexpr double stageMemorySeconds = 1.0;

    explicit SignalChain (SilentInput silentInput = SilentInput::skip);

    /** The embedded impulse-response file reverb space 0..3 plays; its bytes must outlive the chain. */
    void setImpulseResponse (int space, const void* fileData, size_t fileSize);

    /** Gives each reverb space the user's response, or its embedded file (see ReverbStage). */
    void setUserResponses (const ReverbStage::UserResponses& responses) { reverbStage.setUserResponses (responses); }

    /** Frees the reverb's convolvers that the audio thread has finished crossfading from. */
    void releaseRetiredConvolvers() { reverbStage.releaseRetiredConvolvers(); }

    /** Prepares every stage for blocks of up to spec.maximumBlockSize and puts each at the settings. */
    void prepare (const juce::dsp::ProcessSpec& spec, const ChainSettings& settings);

    /** Moves every ramp straight to the settings, as after a state restore. */
    void jumpTo (const ChainSettings& settings) noexcept;

    /** Runs one block of at most the prepared size in place. */
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;

    /** Forgets every sound the stages hold. */
    void reset() noexcept;

    /** How long the chain can go on sounding after its input stops. */
    double getTailSeconds() const noexcept;

    /** Whether the last block was answered by writing silence, without running the stages. */
    bool isSkippingSilence() const noexcept { return skippingSilence; }

    int getImpulseResponseLength (int space) const noexcept { return reverbStage.getImpulseResponseLength (space); }
    const ReverbStage& getReverbStage() const noexcept { return reverbStage; }

private:
    void runStages (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    bool everyStageHoldsNothing (const juce::dsp::AudioBlock<float>& output) const noexcept;
    void beginSkippingSilence (const ChainSettings& settings) noexcept;

    // The stages, in signal order.
    OversampledDrive driveStage;
    CutFilter highPassFilter { juce::dsp::LinkwitzRileyFilterType::highpass, &ChainSettings::highpassHz, &ChainSettings::highPassOn };
    PreDelayStage preDelayStage;
    ReverbStage reverbStage;
    CutFilter lowPassFilter { juce::dsp::LinkwitzRileyFilterType::lowpass, &ChainSettings::lowpassHz, &ChainSettings::lowPassOn };
    WidthStage widthStage;
    OutputStage outputStage;

    // The silence shortcut: how long the input has been silent (counted up to what is needed),
    // how long the stages' memories need, whether the stages are skipped, and the settings they
    // were skipped at (any change runs them again, so that ramps move as they would).
    const SilentInput silentInput;
    int silentInputSamples = 0;
    int memorySamples = 0;
    bool skippingSilence = false;
    ChainSettings settingsWhenSilent;
};
