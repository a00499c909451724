/*
 * Builds an icon button in its constructor: the type selects embedded image data, which is decoded
 * into drawables and handed to the base button.
 */
#include "TriggerButton.h"

#include "ButtonImages.h"

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> iconFor (TriggerButton::Type type)
{
    switch (type)
    {
        case TriggerButton::saveIcon: return ButtonImages::drawableFrom (BinaryData::save_jpeg, BinaryData::save_jpegSize);
        case TriggerButton::deleteIcon: return ButtonImages::drawableFrom (BinaryData::delete_png, BinaryData::delete_pngSize);
        case TriggerButton::previousIcon: return ButtonImages::drawableFrom (BinaryData::prev_png, BinaryData::prev_pngSize);
        case TriggerButton::nextIcon: return ButtonImages::drawableFrom (BinaryData::next_png, BinaryData::next_pngSize);
    }
    return {};
}
} // namespace

TriggerButton::TriggerButton (TriggerButton::Type type)
    : juce::DrawableButton ("triggerButton", juce::DrawableButton::ImageFitted)
{
    // The same picture up and down: the icon does not change while pressed.
    const auto normal = iconFor (type);
    // Decoded a second time so that each button state has its own drawable.
    const auto down = iconFor (type);
    // The button copies the drawables, so both locals may be destroyed on return; with no hover
    // image given, hovering shows the normal one.
    setImages (normal.get(), nullptr, down.get());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTriggeredOnMouseDown (true);
    ButtonImages::makeBackgroundsTransparent (*this);
}
