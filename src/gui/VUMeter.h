#pragma once

#include "state/VUMeterState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Two thin vertical bars on a decibel scale (0 dB at the top, -100 dB at the bottom), green at
    the bottom turning yellow and then red toward full scale. It reads two of the levels the audio
    thread publishes, once per update; each update also moves the bars one step of a five-step
    linear glide toward the new level, and repaints only if a bar moved, so a quiet meter costs no
    drawing. It starts no timer: its owner calls update.

    Thread: message thread; the levels are atomics written by the audio thread. */
class VUMeter : public juce::Component
{
public:
    /** The left bar shows the first level, the right bar the second. Both must outlive the meter. */
    VUMeter (const std::atomic<float>& leftSource, const std::atomic<float>& rightSource);

    /** Reads both levels and takes one step of each glide; repaints when a bar moved. Returns
        whether one did. */
    bool update();

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    /** Reads a level, retargets the glide at its whole-decibel depth and takes one step. */
    static float nextDepth (const std::atomic<float>& level, juce::SmoothedValue<float>& smoother);

    const std::atomic<float>* leftLevel;
    const std::atomic<float>* rightLevel;
    juce::SmoothedValue<float> leftSmoother;
    juce::SmoothedValue<float> rightSmoother;
    float centreX = 0.0f;
    float meterHeight = 0.0f;
    float barWidth = 0.0f;
    float rightBarX = 0.0f;
    float yellowY = 0.0f;
    float redY = 0.0f;
    float leftDepth = 100.0f;
    float rightDepth = 100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
