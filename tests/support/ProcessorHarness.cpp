/*
 * Plays the host for one processor: the constructor fixes the bus layout, set and get work in real
 * parameter values, prepare passes on rate and block size, and process runs audio through in
 * blocks. Call prepare before process. The free functions supply neutral settings, test noise and
 * a way to compare results.
 */
#include "ProcessorHarness.h"

#include "state/Parameters.h"

#include <stdexcept>

ProcessorHarness::ProcessorHarness (int inputChannels, int outputChannels, MarovineVerbAudioProcessor::SilentInput silentInput)
    : processor (silentInput), numInputs (inputChannels), numOutputs (outputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputChannels));
    // A refused layout throws, so a test cannot go on with other channels than it asked for.
    if (! processor.setBusesLayout (layout))
        throw std::runtime_error ("layout refused");
}

void ProcessorHarness::set (const juce::Identifier& id, float realValue)
{
    auto* parameter = processor.parameterState.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error ("no parameter " + id.toString().toStdString());
    // The host interface takes values from 0 to 1, so the real value goes through the parameter's
    // own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

void ProcessorHarness::set (const std::vector<Setting>& settings)
{
    // Applied in the given order; an unknown id throws and leaves the earlier settings in place.
    for (const auto& [id, value] : settings)
        set (id, value);
}

float ProcessorHarness::get (const juce::Identifier& id) const
{
    // The raw value is already in real units, so it needs no conversion. The id must belong to an
    // existing parameter.
    return processor.parameterState.getRawParameterValue (id)->load();
}

void ProcessorHarness::switchEveryStageOff()
{
    set (passThroughSettings());
}

void ProcessorHarness::prepare (double sampleRate, int blockSize)
{
    // Set first, so that the processor's own rate and block size are current when prepareToPlay
    // runs.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> ProcessorHarness::process (const juce::AudioBuffer<float>& input, int blockSize,
                                                    const std::function<void (int start)>& beforeEachBlock)
{
    // processBlock works in place, so the buffer needs room for the larger side: one input and two
    // outputs need two channels, the second starting silent.
    const auto numChannels = std::max (numInputs, numOutputs);
    juce::AudioBuffer<float> output (numChannels, input.getNumSamples());
    output.clear();
    for (int channel = 0; channel < std::min (numInputs, input.getNumChannels()); ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488. blockSize
    // must be above zero for the loop to advance.
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // Refers to output's memory without copying, so the processed samples land in output
        // directly.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, start,
                                        std::min (blockSize, input.getNumSamples() - start));
        if (beforeEachBlock)
            beforeEachBlock (start);
        processor.processBlock (block, midi);
    }
    // Drops channels that served only as inputs and keeps the audio in the others.
    output.setSize (numOutputs, output.getNumSamples(), true);
    return output;
}

std::vector<ProcessorHarness::Setting> passThroughSettings()
{
    std::vector<ProcessorHarness::Setting> settings;
    // Taken from the shared list of switches, so a stage added there is turned off here too.
    for (const auto& stageSwitch : Parameters::stageSwitches)
        settings.emplace_back (stageSwitch, 0.0f);
    const auto& ids = Parameters::ids;
    settings.insert (settings.end(), { { ids.Bypass, 0.0f }, { ids.BlendAmount, 1.0f }, { ids.OutGain, 0.0f } });
    return settings;
}

juce::AudioBuffer<float> makeNoise (int channels, int samples, float level, juce::int64 seed)
{
    // nextFloat gives 0 up to 1, which is stretched to -level up to level: 0.75 at level 0.5
    // becomes 0.25.
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            noise.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

// Compares only the channels both buffers have. The range must lie within both, and a length of
// zero gives 0.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    float largest = 0.0f;
    for (int channel = 0; channel < std::min (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = start; i < start + length; ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}
