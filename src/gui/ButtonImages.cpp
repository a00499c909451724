/*
 * Wraps embedded picture data in drawables and strips button backgrounds; image buttons call both
 * while being built, and the image cache lets repeated requests for the same data share pixels.
 */
#include "ButtonImages.h"

namespace ButtonImages
{
std::unique_ptr<juce::Drawable> drawableFrom (const void* data, int size)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (juce::ImageCache::getFromMemory (data, size));
    return drawable;
}

void makeBackgroundsTransparent (juce::DrawableButton& button)
{
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}
} // namespace ButtonImages
