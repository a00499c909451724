#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** An LED switch bound to a boolean parameter: a dark LED while the parameter is off, a lit red
    one while it is on. A click, or Return or the space bar while it has the keyboard focus,
    toggles the parameter as one complete change gesture; automation, presets and restored states
    switch the LED back. Its tooltip names the switch, says whether it is on and what it does.

    Thread: message thread. */
class ImageToggleButton : public juce::DrawableButton
{
public:
    /** An empty parameter ID binds nothing: the button then toggles only itself. */
    ImageToggleButton (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& parameterID);

    juce::String getTooltip() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    const juce::String parameterId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};
