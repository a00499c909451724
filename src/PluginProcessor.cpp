#include "PluginProcessor.h"

#include "dsp/Silence.h"
#include "gui/PluginEditor.h"
#include "state/FileWriting.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "state/StateBlock.h"

namespace
{

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::Identifier& id)
{
    auto* value = state.getRawParameterValue (id.toString());
    jassert (value != nullptr);
    return value;
}

bool isOn (const std::atomic<float>* parameter) { return parameter->load() >= 0.5f; }

float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getNumSamples() == 0 ? 0.0f : buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

void publishLevels (std::atomic<float>& left, std::atomic<float>& right, const juce::AudioBuffer<float>& buffer)
{
    const auto leftLevel = buffer.getNumChannels() > 0 ? rms (buffer, 0) : 0.0f;
    left.store (leftLevel);
    right.store (buffer.getNumChannels() == 2 ? rms (buffer, 1) : leftLevel);
}

// Replaces NaN and infinite samples with silence, so that an upstream fault cannot poison the
// recursive state of the chain. Returns whether anything was replaced.
bool replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    auto replaced = false;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                replaced = true;
            }
        }
    }
    return replaced;
}

double durationInSeconds (const EmbeddedResource& resource)
{
    if (! resource)
        return 0.0;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (resource.data, (size_t) resource.size, false)));
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}
} // namespace

MarovineVerbAudioProcessor::MarovineVerbAudioProcessor (SilentInput silentInputChoice)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Properties", Parameters::createParameterLayout()),
      silentInput (silentInputChoice)
{
    presetManager = std::make_unique<PresetManager> (parameterState);

    const auto& ids = Parameters::ids;
    blendAmount = rawValue (parameterState, ids.BlendAmount);
    bypass = rawValue (parameterState, ids.Bypass);
    outGain = rawValue (parameterState, ids.OutGain);
    width = rawValue (parameterState, ids.Width);
    drive = rawValue (parameterState, ids.Drive);
    time = rawValue (parameterState, ids.Time);
    preDelay = rawValue (parameterState, ids.PreDelay);
    highpass = rawValue (parameterState, ids.Highpass);
    lowpass = rawValue (parameterState, ids.Lowpass);
    lowPassOn = rawValue (parameterState, ids.LowPassOn);
    highPassOn = rawValue (parameterState, ids.HighPassOn);
    preDelayOn = rawValue (parameterState, ids.PreDelayOn);
    driveOn = rawValue (parameterState, ids.DriveOn);
    timeOn = rawValue (parameterState, ids.TimeOn);
    widthOn = rawValue (parameterState, ids.WidthOn);
    overSampling = rawValue (parameterState, ids.OverSampling);
    parametersWhenSilent.resize ((size_t) getParameters().size());

    jumpRampsToParameters();

    static_assert (EmbeddedLists::impulseResponseFiles.size() == ReverbStage::numEngines, "one impulse response per engine");
    for (int engine = 0; engine < ReverbStage::numEngines; ++engine)
        loadImpulseResonse (engine, EmbeddedLists::impulseResponseFiles[(size_t) engine]);
}

MarovineVerbAudioProcessor::~MarovineVerbAudioProcessor() = default;

void MarovineVerbAudioProcessor::loadImpulseResonse (int engine, juce::String name)
{
    // Another instance may be reading or rewriting the same file right now: replace it whole.
    const auto resource = findResourceByFileName (name);
    const auto file = PresetManager::userDirectory.getChildFile (name);
    if (file.getParentDirectory().createDirectory())
        writeFileAtomically (file, resource.data, (size_t) resource.size);

    // The engine decodes the embedded bytes, never the file another instance may be rewriting.
    reverbStage.setImpulseResponse (engine, resource.data, (size_t) resource.size);

    tailSeconds = std::max (tailSeconds, durationInSeconds (resource) + PreDelayStage::longestPreDelaySeconds);
}

int MarovineVerbAudioProcessor::getImpulseResponseLength (int engine) const
{
    return reverbStage.getImpulseResponseLength (engine);
}

const juce::String MarovineVerbAudioProcessor::getName() const { return JucePlugin_Name; }

void MarovineVerbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = (juce::uint32) getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, numChannels };
    preparedBlockSize = samplesPerBlock;

    driveStage.prepare (spec, drive->load());
    highPassFilter.prepare (spec);
    preDelayStage.prepare (spec, preDelay->load());
    reverbStage.prepare (sampleRate, samplesPerBlock, (int) numChannels);
    reverbStage.jumpTime (time->load());
    lowPassFilter.prepare (spec);
    widthStage.prepare (spec, width->load());
    outputStage.prepare (spec, outGain->load());
    rampsJumpPending = false;

    memorySamples = (int) std::ceil (sampleRate * (stageMemorySeconds + PreDelayStage::longestPreDelaySeconds)) + OutputStage::longestDryDelay;
    silentInputSamples = 0;
    skippingSilence = false;
}

void MarovineVerbAudioProcessor::releaseResources() {}

void MarovineVerbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 1 && numOutputs == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    replaceNonFiniteSamples (buffer);

    if (rampsJumpPending.exchange (false))
        jumpRampsToParameters();

    if (numSamples == 0 || preparedBlockSize == 0)
    {
        publishLevels (vuMeterState.inputLeft, vuMeterState.inputRight, buffer);
        publishLevels (vuMeterState.outputLeft, vuMeterState.outputRight, buffer);
        return;
    }

    // A host may send more samples than it announced; every buffer of the chain is sized for the
    // announced block, so larger blocks run in announced-size pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (preparedBlockSize, numSamples - start));
        processChunk (chunk);
    }
}

void MarovineVerbAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    const auto inputSilent = Silence::isSilent (block);
    silentInputSamples = inputSilent ? std::min (memorySamples, silentInputSamples + buffer.getNumSamples()) : 0;

    if (skippingSilence && inputSilent && ! parametersMovedSinceSilenceBegan())
    {
        if (isOn (timeOn))
            reverbStage.skipSilence (buffer.getNumSamples());
        buffer.clear();
        for (auto* level : { &vuMeterState.inputLeft, &vuMeterState.inputRight, &vuMeterState.outputLeft, &vuMeterState.outputRight })
            level->store (0.0f);
        return;
    }
    skippingSilence = false;

    publishLevels (vuMeterState.inputLeft, vuMeterState.inputRight, buffer);

    // These follow their parameters whether or not their stages run.
    preDelayStage.setTime (preDelay->load());
    highPassFilter.setCutoff (highpass->load());
    lowPassFilter.setCutoff (lowpass->load());

    // The dry path waits for the oversampler's latency whether or not the drive runs, so the blend
    // stays aligned when the drive is switched on.
    oversamplingIndex = juce::jlimit (0, OversampledDrive::numOversamplingChoices - 1, (int) overSampling->load());
    outputStage.captureDry (block, driveStage.getLatencyInSamples (oversamplingIndex));

    if (isOn (driveOn))
        driveStage.process (block, drive->load(), oversamplingIndex);
    if (isOn (highPassOn))
        highPassFilter.process (block);
    if (isOn (preDelayOn))
        preDelayStage.process (block);
    if (isOn (timeOn))
        reverbStage.process (block, time->load());
    if (isOn (lowPassOn))
        lowPassFilter.process (block);
    if (isOn (widthOn) && buffer.getNumChannels() == 2)
        widthStage.process (block, width->load());

    outputStage.applyGain (buffer, outGain->load());
    outputStage.blend (block, isOn (bypass) ? 0.0f : juce::jlimit (0.0f, 1.0f, blendAmount->load()));

    // Finite input can still overflow somewhere inside (an absurdly loud signal): drop the block
    // and start the chain's memory afresh instead of carrying infinities for seconds.
    if (replaceNonFiniteSamples (buffer))
    {
        resetSignalHistory();
        buffer.clear();
    }

    publishLevels (vuMeterState.outputLeft, vuMeterState.outputRight, buffer);

    if (silentInput == SilentInput::skip && inputSilent && silentInputSamples >= memorySamples && everyStageHoldsNothing (block))
        beginSkippingSilence();
}

// Silent out, and every stage that runs has settled its ramps and, for the reverb, holds nothing.
bool MarovineVerbAudioProcessor::everyStageHoldsNothing (const juce::dsp::AudioBlock<float>& output) const noexcept
{
    return Silence::isSilent (output)
        && (! isOn (driveOn) || driveStage.isSettled())
        && preDelayStage.isSettled()
        && (! isOn (timeOn) || (reverbStage.isSettled() && reverbStage.holdsNothing()))
        && (! isOn (widthOn) || widthStage.isSettled())
        && outputStage.isSettled();
}

bool MarovineVerbAudioProcessor::parametersMovedSinceSilenceBegan() const noexcept
{
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getValue() != parametersWhenSilent[(size_t) i])
            return true;
    return false;
}

// After memorySamples of silence the filters', the oversamplers' and the pre-delay's memories
// have decayed below the smallest normal float, which the chain flushes to zero on its own:
// clearing them leaves the chain exactly where it would be when the next sound comes.
void MarovineVerbAudioProcessor::beginSkippingSilence() noexcept
{
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parametersWhenSilent[(size_t) i] = parameters[i]->getValue();

    driveStage.reset();
    highPassFilter.reset();
    preDelayStage.reset();
    lowPassFilter.reset();
    skippingSilence = true;
}

void MarovineVerbAudioProcessor::resetSignalHistory()
{
    driveStage.reset();
    highPassFilter.reset();
    preDelayStage.reset();
    reverbStage.reset();
    lowPassFilter.reset();
    widthStage.reset();
    outputStage.reset();
}

double MarovineVerbAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }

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
    // A damaged block changes nothing; one cut short is taken as far as its bytes go, as hosts
    // have always had it from the framework.
    const auto contents = StateBlock::read (data, (size_t) std::max (sizeInBytes, 0));
    if (contents.xml == nullptr)
        return;

    const auto restored = Parameters::treeFromStored (juce::ValueTree::fromXml (*contents.xml), parameterState);
    if (! restored.isValid())
        return;

    // Restoring changes parameters: that is no edit of the preset.
    presetManager->isLoading = true;
    parameterState.replaceState (restored);
    parameterState.state.setProperty (Names::Preset, restored.getProperty (Names::Preset).toString(), nullptr);
    presetManager->isDirty = (double) restored.getProperty (Names::Dirty, 0.0) != 0.0;
    rampsJumpPending = true;
    presetManager->isLoading = false;
}

void MarovineVerbAudioProcessor::jumpRampsToParameters()
{
    outputStage.jumpGain (outGain->load());
    reverbStage.jumpTime (time->load());
    preDelayStage.jumpTo (preDelay->load());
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
