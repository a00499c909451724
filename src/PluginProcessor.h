#pragma once

#include "dsp/CutFilter.h"
#include "dsp/OutputStage.h"
#include "dsp/OversampledDrive.h"
#include "dsp/PreDelayStage.h"
#include "dsp/ReverbStage.h"
#include "dsp/WidthStage.h"
#include "gui/PanelDesign.h"
#include "state/PresetManager.h"
#include "state/VUMeterState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

/** Marovine Verb's audio processor: one per insert. It owns everything that outlives the window:
    the parameter state, the preset store, the meter feed and the whole signal chain (drive with
    optional oversampling, high-pass, pre-delay, the crossfaded convolution reverb, low-pass, width,
    output gain and the dry/wet blend).

    Once the input has been silent long enough for every stage's memory to hold nothing, and no
    parameter is moving, the chain stops computing and writes silence until the next sound, which
    it answers in the same block as if it had run all along.

    Thread: constructed and destroyed on the message thread; prepareToPlay and processBlock run on
    the host's audio thread, never at the same time. processBlock allocates nothing and takes no
    lock: every buffer is sized in prepareToPlay. */
class MarovineVerbAudioProcessor final : public juce::AudioProcessor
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

    explicit MarovineVerbAudioProcessor (SilentInput silentInput = SilentInput::skip);
    ~MarovineVerbAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The Bypass parameter, so that a VST3 host's bypass button drives it instead of a second
        "Bypass" of the wrapper's; none under LV2 (see the definition). */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Writes the embedded impulse response of that file name into the user folder (for the user
        to find) and gives it to reverb engine 0..3, which decodes it in prepareToPlay. */
    void loadImpulseResonse (int engine, juce::String name);

    /** Length in samples of the impulse response that engine 0..3 runs at the prepared rate; 0
        before the first prepareToPlay. */
    int getImpulseResponseLength (int engine) const;

    /** Whether the last block was answered by writing silence, without running the chain. */
    bool isSkippingSilence() const noexcept { return skippingSilence; }

    juce::AudioProcessorValueTreeState parameterState;
    std::unique_ptr<PresetManager> presetManager;

    // The editor's last size, so that a reopened window comes back as the user left it.
    int editorWidth = PanelDesign::designWidth;
    int editorHeight = PanelDesign::designHeight;

    VUMeterState vuMeterState;

private:
    void processChunk (juce::AudioBuffer<float>& buffer);
    void resetSignalHistory();
    void jumpRampsToParameters();
    bool everyStageHoldsNothing (const juce::dsp::AudioBlock<float>& output) const noexcept;
    bool parametersMovedSinceSilenceBegan() const noexcept;
    void beginSkippingSilence() noexcept;

    // Real (unnormalised) parameter values, read lock-free on the audio thread.
    std::atomic<float>* blendAmount = nullptr;
    std::atomic<float>* bypass = nullptr;
    std::atomic<float>* outGain = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* time = nullptr;
    std::atomic<float>* preDelay = nullptr;
    std::atomic<float>* highpass = nullptr;
    std::atomic<float>* lowpass = nullptr;
    std::atomic<float>* lowPassOn = nullptr;
    std::atomic<float>* highPassOn = nullptr;
    std::atomic<float>* preDelayOn = nullptr;
    std::atomic<float>* driveOn = nullptr;
    std::atomic<float>* timeOn = nullptr;
    std::atomic<float>* widthOn = nullptr;
    int oversamplingIndex = 0;
    std::atomic<float>* overSampling = nullptr;

    // The chain's stages, in signal order.
    OversampledDrive driveStage;
    CutFilter highPassFilter { juce::dsp::LinkwitzRileyFilterType::highpass };
    PreDelayStage preDelayStage;
    ReverbStage reverbStage;
    CutFilter lowPassFilter { juce::dsp::LinkwitzRileyFilterType::lowpass };
    WidthStage widthStage;
    OutputStage outputStage;

    // Set by a state restore on the message thread; the audio thread then moves its ramps straight
    // to the restored values before the next block, so the two threads never share a ramp.
    std::atomic<bool> rampsJumpPending { false };
    int preparedBlockSize = 0;
    double tailSeconds = 0.0;

    // The silence shortcut: how long the input has been silent (counted up to what is needed),
    // how long the chain's memories need, whether the chain is skipped, and the parameter values
    // it was skipped at (any change runs the chain again, so that ramps move as they would).
    const SilentInput silentInput;
    int silentInputSamples = 0;
    int memorySamples = 0;
    bool skippingSilence = false;
    std::vector<float> parametersWhenSilent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovineVerbAudioProcessor)
};
