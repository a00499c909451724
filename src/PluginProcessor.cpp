#include "PluginProcessor.h"

#include "dsp/LevelMeter.h"
#include "dsp/NonFiniteGuard.h"
#include "gui/PluginEditor.h"
#include "state/ImpulseResponseFiles.h"
#include "state/Parameters.h"
#include "state/StateBlock.h"

MarovineVerbAudioProcessor::MarovineVerbAudioProcessor (SilentInput silentInputChoice)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Properties", Parameters::createParameterLayout()),
      chain (silentInputChoice)
{
    presetManager = std::make_unique<PresetManager> (parameterState);

    static_assert (EmbeddedLists::impulseResponseFiles.size() == ReverbStage::numSpaces, "one impulse response per space");
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
        loadImpulseResonse (space, EmbeddedLists::impulseResponseFiles[(size_t) space]);
    userSpaces = std::make_unique<UserSpaces> (parameterState, chain);
    if (wrapperType == wrapperType_LV2)
        fileProperties = std::make_unique<FileProperties> (*userSpaces);
    history = std::make_unique<SettingsHistory> (parameterState, *presetManager);
    userSpaces->setStoredFormChangeMaker ([this] (const std::function<void()>& change) { history->makeStoredFormChange (change); });
    comparison = std::make_unique<SettingsComparison> (parameterState, *presetManager, *history);
}

MarovineVerbAudioProcessor::~MarovineVerbAudioProcessor()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating(); messages != nullptr && ! messages->isThisTheMessageThread())
        messageThreadHeldWhileDestroyed.emplace();
    comparison.reset();
    userSpaces->setStoredFormChangeMaker (nullptr);
    history.reset();
    fileProperties.reset();
    userSpaces.reset();
}

void MarovineVerbAudioProcessor::loadImpulseResonse (int space, juce::String name)
{
    // The reverb decodes the embedded bytes, never the file another instance may be rewriting.
    const auto resource = ImpulseResponseFiles::writeUserCopy (name);
    chain.setImpulseResponse (space, resource.data, (size_t) resource.size);
}

int MarovineVerbAudioProcessor::getImpulseResponseLength (int space) const
{
    return chain.getImpulseResponseLength (space);
}

const juce::String MarovineVerbAudioProcessor::getName() const { return JucePlugin_Name; }

void MarovineVerbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize = samplesPerBlock;
    // A render prepares the restored spaces themselves rather than crossfading to them.
    if (isNonRealtime())
        userSpaces->waitUntilRestored();
    chain.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) getTotalNumOutputChannels() }, chainParameters.read());
    rampsJumpPending = false;
    audioRunning = false;
}

void MarovineVerbAudioProcessor::releaseResources() { audioRunning = false; }

void MarovineVerbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Only a render (a host's export, the render tool) waits: its output is the restored spaces'
    // from its first block, however long they take to decode.
    if (isNonRealtime())
        userSpaces->waitUntilRestored();

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 1 && numOutputs == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // An upstream fault must not poison the chain's recursive state.
    NonFiniteGuard::replaceWithSilence (juce::dsp::AudioBlock<float> (buffer));

    if (rampsJumpPending.exchange (false))
        chain.jumpTo (chainParameters.read());

    const LevelMeter inputMeter { vuMeterState.inputLeft, vuMeterState.inputRight };
    const LevelMeter outputMeter { vuMeterState.outputLeft, vuMeterState.outputRight };
    if (numSamples == 0 || preparedBlockSize == 0)
    {
        inputMeter.measure (buffer);
        outputMeter.measure (buffer);
        return;
    }

    audioRunning = true;

    // A host may send more samples than it announced; every buffer of the chain is sized for the
    // announced block, so larger blocks run in announced-size pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (preparedBlockSize, numSamples - start));
        inputMeter.measure (piece);
        chain.process (juce::dsp::AudioBlock<float> (piece), chainParameters.read());
        outputMeter.measure (piece);
    }
}

double MarovineVerbAudioProcessor::getTailLengthSeconds() const { return chain.getTailSeconds(); }

bool MarovineVerbAudioProcessor::acceptsMidi() const { return false; }
bool MarovineVerbAudioProcessor::producesMidi() const { return false; }
bool MarovineVerbAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* MarovineVerbAudioProcessor::createEditor()
{
    return new MarovineVerbAudioProcessorEditor (*this);
}

bool MarovineVerbAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorParameter* MarovineVerbAudioProcessor::getBypassParameter() const
{
    // The LV2 wrapper writes its host-owned "enabled" port into the bypass parameter before every
    // block, which would undo the window's Bypass switch and any automation of it at once. Without
    // one, a host that disables the plug-in gets the plain pass-through of processBlockBypassed.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return parameterState.getParameter (Parameters::ids.Bypass.toString());
}

int MarovineVerbAudioProcessor::getNumPrograms() { return 1; }
int MarovineVerbAudioProcessor::getCurrentProgram() { return 0; }
void MarovineVerbAudioProcessor::setCurrentProgram (int) {}

// Strict VST3 hosts and validators reject a program without a name.
const juce::String MarovineVerbAudioProcessor::getProgramName (int) { return "Default"; }

void MarovineVerbAudioProcessor::changeProgramName (int, const juce::String&) {}

void MarovineVerbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlock::write (parameterState.copyState(), parameterState.state.getProperty (Names::Preset).toString(),
                       presetManager->isDirty, destData);
}

void MarovineVerbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged block changes nothing, and the window says so; one cut short is taken as far as
    // its bytes go, as hosts have always had it from the framework.
    const auto contents = StateBlock::read (data, (size_t) std::max (sizeInBytes, 0));
    if (contents.xml == nullptr)
    {
        stateRefusal.refuse (StateBlock::refusalOf (contents));
        return;
    }

    const auto restored = Parameters::treeFromStored (juce::ValueTree::fromXml (*contents.xml), parameterState);
    if (! restored.isValid())
        return;

    // Restoring changes parameters: that is no edit of the preset.
    presetManager->isLoading = true;
    history->noteHostRestore();
    parameterState.replaceState (restored);
    parameterState.state.setProperty (Names::Preset, restored.getProperty (Names::Preset).toString(), nullptr);
    presetManager->isDirty = (double) restored.getProperty (Names::Dirty, 0.0) != 0.0;
    if (! audioRunning)
        rampsJumpPending = true;
    presetManager->isLoading = false;
    stateRefusal.take();
    // The host waits for this call: the restored spaces are decoded and partitioned on the loader
    // thread, and play once ready (at once for a render, which waits for them).
    userSpaces->restoreState();
}

bool MarovineVerbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();

    if (output == juce::AudioChannelSet::mono())
        return input == juce::AudioChannelSet::mono();

    if (output == juce::AudioChannelSet::stereo())
        return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();

    return false;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarovineVerbAudioProcessor();
}
