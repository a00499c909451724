#pragma once

#include "dsp/SignalChain.h"
#include "gui/PanelDesign.h"
#include "state/ChainParameters.h"
#include "state/FileProperties.h"
#include "state/PresetManager.h"
#include "state/SettingsComparison.h"
#include "state/SettingsHistory.h"
#include "state/StateBlock.h"
#include "state/VUMeterState.h"
#include "state/UserSpaces.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <optional>

/** Marovine Verb's audio processor: one per insert. It owns everything that outlives the window:
    the parameter state, the preset store, the meter feed, the user's own spaces (UserSpaces) and the
    signal chain (SignalChain), which it feeds in blocks of the announced size with the parameters
    read once per block.

    Thread: constructed on the message thread; destroyed on it, or on a host's thread of its own
    (LV2 and CLAP hosts do), which then holds the message thread still until every member has
    gone, so that none of their timers or replies runs beside their end; prepareToPlay on the
    thread the host prepares on (most hosts use the message thread), never while processBlock runs; processBlock
    on the host's audio thread, where it allocates nothing and takes no lock: every buffer is sized
    in prepareToPlay. Rendering offline (isNonRealtime), prepareToPlay and processBlock wait for a
    restored state's spaces. */
class MarovineVerbAudioProcessor final : public juce::AudioProcessor,
                                         public FileProperties::Owner
{
public:
    using SilentInput = SignalChain::SilentInput;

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

    /** The spaces' files as the LV2 host's path properties; nullptr under the other formats. */
    FileProperties* getFileProperties() noexcept override { return fileProperties.get(); }

    /** Writes the embedded impulse response of that file name into the user folder (for the user
        to find) and gives it to reverb space 0..3, which decodes it in prepareToPlay. */
    void loadImpulseResonse (int space, juce::String name);

    /** Length in samples of the impulse response that space 0..3 plays at the prepared rate; 0
        before the first prepareToPlay. */
    int getImpulseResponseLength (int space) const;

    /** Frees the reverb's convolvers that the audio thread has crossfaded from, as the reverb's
        hand-over does by itself on the message thread (ConvolverHandOver). */
    void releaseRetiredConvolvers() { chain.releaseRetiredConvolvers(); }

    /** Whether the last block was answered by writing silence, without running the chain. */
    bool isSkippingSilence() const noexcept { return chain.isSkippingSilence(); }

private:
    // Held from the destructor's start until every member after it has gone (members go in reverse
    // order); empty on the message thread itself, where the framework's lock is a no-op.
    std::optional<juce::MessageManagerLock> messageThreadHeldWhileDestroyed;

public:
    juce::AudioProcessorValueTreeState parameterState;
    // Why the last state the host gave was refused whole, for the window to say until the next change.
    StateBlock::LastRefusal stateRefusal { parameterState.state };
    std::unique_ptr<PresetManager> presetManager;
    // The user's own impulse responses; made once the chain exists, freed before it.
    std::unique_ptr<UserSpaces> userSpaces;
    // The spaces' files as an LV2 host sets them; made after the user's spaces and freed before them.
    std::unique_ptr<FileProperties> fileProperties;
    // Undo, redo and the A/B comparison of the user's settings; made after the user's spaces, whose
    // changes they keep, and freed before them.
    std::unique_ptr<SettingsHistory> history;
    std::unique_ptr<SettingsComparison> comparison;

    // The editor's last size, so that a reopened window comes back as the user left it.
    int editorWidth = PanelDesign::designWidth;
    int editorHeight = PanelDesign::designHeight;

    VUMeterState vuMeterState;

private:
    const ChainParameters chainParameters { parameterState };
    SignalChain chain;

    // Set by a state restore on the message thread; the audio thread then moves the chain's ramps
    // straight to the restored values before the next block, so the two threads never share a ramp.
    std::atomic<bool> rampsJumpPending { false };
    // Whether audio has run since the last prepare. A host restores a project before it plays; a
    // state that arrives while audio runs is a preset chosen from the host's menu, and glides there.
    std::atomic<bool> audioRunning { false };
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovineVerbAudioProcessor)
};
