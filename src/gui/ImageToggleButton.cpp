/*
 * Sets up a switch that shows one of two embedded pictures by its toggle state. A click flips that
 * state, the attachment passes it to the parameter, and changes of the parameter come back the
 * same way. Title and tooltip come from the parameter's description, if there is one.
 */
#include "ImageToggleButton.h"

#include "ButtonImages.h"
#include "state/Parameters.h"

#include <BinaryData.h>

ImageToggleButton::ImageToggleButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : juce::DrawableButton ("imageToggleButton", juce::DrawableButton::ImageFitted),
      valueTreeState (state),
      parameterId (parameterID)
{
    // These drawables may go at the end of the constructor, because setImages keeps copies of its
    // own.
    const auto off = ButtonImages::drawableFrom (BinaryData::Off_png, BinaryData::Off_pngSize);
    const auto on = ButtonImages::drawableFrom (BinaryData::On_png, BinaryData::On_pngSize);
    // Only the LED for the toggle state shows, whatever the mouse does.
    setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    ButtonImages::makeBackgroundsTransparent (*this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);

    if (parameterID.isNotEmpty())
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, parameterID, *this);

    if (const auto* description = Parameters::find (parameterId))
        setTitle (description->title);
    setWantsKeyboardFocus (true);
}

juce::String ImageToggleButton::getTooltip()
{
    // Built at each call, so the on or off it names is the present state.
    const auto* description = Parameters::find (parameterId);
    if (description == nullptr)
        return juce::Button::getTooltip();
    return juce::String (description->title) + ": " + (getToggleState() ? "on" : "off") + "\n" + description->help;
}

bool ImageToggleButton::keyPressed (const juce::KeyPress& key)
{
    // Matches the bare space bar only; other keys and combinations go to the framework's button.
    if (key == juce::KeyPress::spaceKey)
    {
        triggerClick();
        return true;
    }
    return juce::Button::keyPressed (key);
}
