#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Counts the parameter change gestures a host would see from a processor while it is alive.

    Thread: message thread. */
class GestureCounter : private juce::AudioProcessorListener
{
public:
    explicit GestureCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    int begun = 0;
    int ended = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    juce::AudioProcessor& processor;
};
