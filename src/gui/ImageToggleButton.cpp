/*
 * Builds the two-state LED from embedded pictures, then ties its toggle state to the parameter
 * through an attachment, which also sets the initial state.
 */
#include "ImageToggleButton.h"

#include "ButtonImages.h"

#include <BinaryData.h>

ImageToggleButton::ImageToggleButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : juce::DrawableButton ("imageToggleButton", juce::DrawableButton::ImageFitted),
      valueTreeState (state)
{
    const auto off = ButtonImages::drawableFrom (BinaryData::Off_png, BinaryData::Off_pngSize);
    // The button keeps copies of the drawables it is given, so these two may be destroyed when the
    // constructor ends.
    const auto on = ButtonImages::drawableFrom (BinaryData::On_png, BinaryData::On_pngSize);
    // Only the LED for the toggle state shows, whatever the mouse does.
    setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    ButtonImages::makeBackgroundsTransparent (*this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);

    if (parameterID.isNotEmpty())
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, parameterID, *this);
}
