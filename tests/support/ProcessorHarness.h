#pragma once

#include "PluginProcessor.h"

#include <functional>
#include <utility>
#include <vector>

/** Drives a MarovineVerbAudioProcessor the way a host does: bus layout, rate and block size, real
    parameter values, blocks of audio. */
class ProcessorHarness
{
public:
    using Setting = std::pair<juce::Identifier, float>;

    explicit ProcessorHarness (int inputChannels = 2, int outputChannels = 2,
                               MarovineVerbAudioProcessor::SilentInput silentInput = MarovineVerbAudioProcessor::SilentInput::skip);

    /** Sets a parameter to a real (unnormalised) value, as a host would. */
    void set (const juce::Identifier& id, float realValue);
    void set (const std::vector<Setting>& settings);
    float get (const juce::Identifier& id) const;

    /** Applies passThroughSettings(). */
    void switchEveryStageOff();

    void prepare (double sampleRate, int blockSize);

    /** Runs the input through the processor in blocks of the given size and returns the output.
        beforeEachBlock, if given, gets each block's first sample just before the block is
        processed, where a host would apply its automation. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, int blockSize,
                                      const std::function<void (int start)>& beforeEachBlock = {});

    MarovineVerbAudioProcessor processor;
    const int numInputs, numOutputs;
};

/** Every stage off, Bypass off, full wet blend at 0 dB, as real values: the chain passes audio
    unchanged. */
std::vector<ProcessorHarness::Setting> passThroughSettings();

/** White noise at the given peak level, reproducible from its seed. */
juce::AudioBuffer<float> makeNoise (int channels, int samples, float level, juce::int64 seed);

/** Largest absolute difference of two equally sized buffers over [start, start + length). */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length);
