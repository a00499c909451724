#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** An LED switch bound to a boolean parameter: a dark LED while the parameter is off, a lit red
    one while it is on. A click toggles the parameter as one complete change gesture; automation,
    presets and restored states switch the LED back.

    Thread: message thread. */
class ImageToggleButton : public juce::DrawableButton
{
public:
    /** An empty parameter ID binds nothing: the button then toggles only itself. */
    ImageToggleButton (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& parameterID);

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};
