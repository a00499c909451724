#include "PluginProcessor.h"

#include "FileWriting.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "ResourceCatalogue.h"
#include "StateBlock.h"

namespace
{
constexpr float reverbMakeupDb = 18.0f;
constexpr double longestPreDelaySeconds = 0.1;

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::Identifier& id)
{
    auto* value = state.getRawParameterValue (id.toString());
    jassert (value != nullptr);
    return value;
}

bool isOn (const std::atomic<float>* parameter) { return parameter->load() >= 0.5f; }

float gainFromDecibels (float decibels) { return juce::Decibels::decibelsToGain (decibels, -100.0f); }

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

juce::dsp::Oversampling<float> makeOversampler (size_t numStages)
{
    return juce::dsp::Oversampling<float> (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
}

juce::dsp::Convolution makeEngine (juce::dsp::ConvolutionMessageQueue& queue)
{
    return juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { 512 }, queue);
}
} // namespace

MarovineVerbAudioProcessor::MarovineVerbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Properties", Parameters::createParameterLayout()),
      oversamplers { makeOversampler (1), makeOversampler (2) },
      convolutionEngines { makeEngine (convolutionQueue), makeEngine (convolutionQueue),
                           makeEngine (convolutionQueue), makeEngine (convolutionQueue) }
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

    jumpRampsToParameters();

    loadImpulseResonse (convolutionEngines[0], "1 - Small Room LR.wav");
    loadImpulseResonse (convolutionEngines[1], "2 - Plate 01.aif");
    loadImpulseResonse (convolutionEngines[2], "3 - Chorus Echo Sre 555 Spring.wav");
    loadImpulseResonse (convolutionEngines[3], "4 - 480 hall st.wav");

    highPassFilter.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    lowPassFilter.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);

    for (auto& stage : driveStages)
        stage = std::make_unique<DisotrtionEffect> (&driveSettings);
}

MarovineVerbAudioProcessor::~MarovineVerbAudioProcessor() = default;

void MarovineVerbAudioProcessor::loadImpulseResonse (juce::dsp::Convolution& engine, juce::String name)
{
    // Another instance may be reading or rewriting the same file right now: replace it whole.
    const auto resource = findResourceByFileName (name);
    const auto file = PresetManager::userDirectory.getChildFile (name);
    if (file.getParentDirectory().createDirectory())
        writeFileAtomically (file, resource.data, (size_t) resource.size);

    // The engine decodes the embedded bytes, never the file another instance may be rewriting.
    if (resource)
        engine.loadImpulseResponse (resource.data,
                                    (size_t) resource.size,
                                    juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::yes,
                                    0,
                                    juce::dsp::Convolution::Normalise::yes);

    tailSeconds = std::max (tailSeconds, durationInSeconds (resource) + longestPreDelaySeconds);
}

int MarovineVerbAudioProcessor::getImpulseResponseLength (int engine) const
{
    return convolutionEngines[(size_t) engine].getCurrentIRSize();
}

const juce::String MarovineVerbAudioProcessor::getName() const { return "Marovine Verb"; }

void MarovineVerbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = (juce::uint32) getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, numChannels };
    preparedSampleRate = sampleRate;
    preparedBlockSize = samplesPerBlock;

    dryWetMixer.prepare (spec);

    driveGainSmoothed.reset (10);
    driveGainSmoothed.setCurrentAndTargetValue (gainFromDecibels (driveGainDb));
    outputGainSmoothed.reset (25);
    outputGainSmoothed.setCurrentAndTargetValue (gainFromDecibels (outGain->load()));
    timeSmoothed.reset (25);
    timeSmoothed.setCurrentAndTargetValue (time->load());

    for (auto& oversampler : oversamplers)
    {
        oversampler.numChannels = numChannels;
        oversampler.initProcessing ((size_t) samplesPerBlock);
    }

    highPassFilter.prepare (spec);
    lowPassFilter.prepare (spec);
    for (auto& engine : convolutionEngines)
        engine.prepare (spec);

    preDelayLine.prepare (spec);
    preDelayLine.setMaximumDelayInSamples ((int) (sampleRate / 10.0));
    preDelayLine.reset();

    rampsJumpPending = false;
    preDelaySmoothed.reset ((int) std::floor (sampleRate * 0.00008));
    preDelaySmoothed.setCurrentAndTargetValue (std::round (preDelay->load()));

    driveStages[0]->prepare (spec);
    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        const auto factor = oversamplers[i].getOversamplingFactor();
        driveStages[i + 1]->prepare ({ sampleRate * (double) factor, (juce::uint32) (samplesPerBlock * (int) factor), numChannels });
    }

    // The make-up gains start where the parameters are, rather than fading in from silence.
    driveMakeupGain.setGainDecibels (drive->load() * -2.0f);
    widthMakeupGain.setGainDecibels (width->load() * -2.0f);
    for (auto* gain : { &driveMakeupGain, &widthMakeupGain })
    {
        gain->setRampDurationSeconds (0.01);
        gain->prepare (spec);
    }

    firstEngineOutput.setSize ((int) numChannels, samplesPerBlock);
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
    const juce::dsp::ProcessContextReplacing<float> context (block);
    const auto sampleRate = preparedSampleRate;

    publishLevels (vuMeterState.inputLeft, vuMeterState.inputRight, buffer);

    preDelaySmoothed.setTargetValue (std::round (preDelay->load()));
    const auto delaySamples = preDelaySmoothed.getNextValue() * (float) sampleRate / 1000.0f;
    preDelayLine.setDelay (juce::jlimit (0.0f, (float) preDelayLine.getMaximumDelayInSamples(), delaySamples));

    // Just under Nyquist, so that low host rates never get an unstable filter.
    const auto highestCutoff = (float) sampleRate * 0.49f;
    highPassFilter.setCutoffFrequency (std::min (highpass->load(), highestCutoff));
    lowPassFilter.setCutoffFrequency (std::min (lowpass->load(), highestCutoff));

    // The dry path waits for the oversampler's latency whether or not the drive runs, so the blend
    // stays aligned when the drive is switched on.
    oversamplingIndex = juce::jlimit (0, 2, (int) overSampling->load());
    dryWetMixer.setWetLatency (oversamplingIndex == 0 ? 0.0f : oversamplers[(size_t) oversamplingIndex - 1].getLatencyInSamples());
    dryWetMixer.pushDrySamples (block);

    if (isOn (driveOn))
        runDrive (block);

    if (isOn (highPassOn))
        highPassFilter.process (context);

    if (isOn (preDelayOn))
        preDelayLine.process (context);

    if (isOn (timeOn))
        runReverb (block);

    if (isOn (lowPassOn))
        lowPassFilter.process (context);

    if (isOn (widthOn) && buffer.getNumChannels() == 2)
        runWidth (buffer);

    outputGainSmoothed.setTargetValue (gainFromDecibels (outGain->load()));
    buffer.applyGain (outputGainSmoothed.getNextValue());

    dryWetMixer.setWetMixProportion (isOn (bypass) ? 0.0f : juce::jlimit (0.0f, 1.0f, blendAmount->load()));
    dryWetMixer.mixWetSamples (block);

    // Finite input can still overflow somewhere inside (an absurdly loud signal): drop the block
    // and start the chain's memory afresh instead of carrying infinities for seconds.
    if (replaceNonFiniteSamples (buffer))
    {
        resetSignalHistory();
        buffer.clear();
    }

    publishLevels (vuMeterState.outputLeft, vuMeterState.outputRight, buffer);
}

void MarovineVerbAudioProcessor::runDrive (juce::dsp::AudioBlock<float> block)
{
    driveGainDb = drive->load() * 12.0f;
    oversamplingIndex = juce::jlimit (0, 2, (int) overSampling->load());
    driveGainSmoothed.setTargetValue (gainFromDecibels (driveGainDb));

    if (oversamplingIndex == 0)
    {
        block.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[0]->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    else
    {
        auto& oversampler = oversamplers[(size_t) oversamplingIndex - 1];
        auto oversampled = oversampler.processSamplesUp (block);
        oversampled.multiplyBy (driveGainSmoothed.getNextValue());
        driveStages[(size_t) oversamplingIndex]->process (juce::dsp::ProcessContextReplacing<float> (oversampled));
        oversampler.processSamplesDown (block);
    }

    driveMakeupGain.setGainDecibels (drive->load() * -2.0f);
    driveMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void MarovineVerbAudioProcessor::runReverb (juce::dsp::AudioBlock<float> block)
{
    timeSmoothed.setTargetValue (time->load());
    const auto t = timeSmoothed.getNextValue();

    // Time walks along the row room, plate, spring, hall, always crossfading two neighbours.
    size_t first = 0;
    auto f = t / 0.33f;
    if (t >= 0.66f)
    {
        first = 2;
        f = (t - 0.66f) / 0.34f;
    }
    else if (t >= 0.33f)
    {
        first = 1;
        f = (t - 0.33f) / 0.33f;
    }
    const auto second = first + 1;

    // The first engine writes beside the block, the second into it: one scratch buffer, no copies.
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    auto firstOutput = juce::dsp::AudioBlock<float> (firstEngineOutput).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    convolutionEngines[first].process (juce::dsp::ProcessContextNonReplacing<float> (block, firstOutput));
    convolutionEngines[second].process (juce::dsp::ProcessContextReplacing<float> (block));

    // An engine leaving the pair is cleared once, so it comes back without a stale tail.
    engineResetDone[first] = engineResetDone[second] = false;
    for (size_t engine = 0; engine < convolutionEngines.size(); ++engine)
    {
        if (engine != first && engine != second && ! engineResetDone[engine])
        {
            convolutionEngines[engine].reset();
            engineResetDone[engine] = true;
        }
    }

    const auto firstGain = 1.0f - f;
    const auto makeup = gainFromDecibels (reverbMakeupDb);
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = block.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
            mixed[i] = ((firstSamples[i] * firstGain) * 0.5f + (mixed[i] * f) * 0.5f) * makeup;
    }
}

void MarovineVerbAudioProcessor::runWidth (juce::AudioBuffer<float>& buffer)
{
    const auto w = width->load();
    const auto a = 4.5f * w;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = right[i] - left[i];
        left[i] = (1.0f - a) * left[i] + a * (mid - side);
        right[i] = (1.0f - a) * right[i] + a * (mid + side);
    }

    juce::dsp::AudioBlock<float> block (buffer);
    widthMakeupGain.setGainDecibels (w * -2.0f);
    widthMakeupGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void MarovineVerbAudioProcessor::resetSignalHistory()
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
    for (auto& engine : convolutionEngines)
        engine.reset();
    highPassFilter.reset();
    lowPassFilter.reset();
    preDelayLine.reset();
    dryWetMixer.reset();
    driveMakeupGain.reset();
    widthMakeupGain.reset();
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
    auto state = parameterState.copyState();
    state.setProperty (Names::Preset, parameterState.state.getProperty (Names::Preset).toString(), nullptr);
    state.setProperty (Names::Dirty, presetManager->isDirty ? 1 : 0, nullptr);
    StateBlock::write (state, destData);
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
    outputGainSmoothed.setCurrentAndTargetValue (gainFromDecibels (outGain->load()));
    timeSmoothed.setCurrentAndTargetValue (time->load());
    preDelaySmoothed.setCurrentAndTargetValue (std::round (preDelay->load()));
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
