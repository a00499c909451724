#pragma once

#include "dsp/ChainSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Reads the parameter state's sixteen values into the chain's settings, lock-free.

    Thread: constructed on the message thread; read on any thread (the audio thread reads once per
    block). */
class ChainParameters
{
public:
    explicit ChainParameters (juce::AudioProcessorValueTreeState& state);

    ChainSettings read() const noexcept;

private:
    const std::atomic<float>& oversampling;
    const std::atomic<float>& drive;
    const std::atomic<float>& highpass;
    const std::atomic<float>& preDelay;
    const std::atomic<float>& time;
    const std::atomic<float>& lowpass;
    const std::atomic<float>& width;
    const std::atomic<float>& outGain;
    const std::atomic<float>& blendAmount;
    const std::atomic<float>& driveOn;
    const std::atomic<float>& highPassOn;
    const std::atomic<float>& preDelayOn;
    const std::atomic<float>& timeOn;
    const std::atomic<float>& lowPassOn;
    const std::atomic<float>& widthOn;
    const std::atomic<float>& bypass;
};
