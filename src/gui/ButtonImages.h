#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the image buttons share: pictures from the embedded data, decoded once through the image
    cache, and no background of their own.

    Thread: message thread. */
namespace ButtonImages
{
/** A drawable of the embedded picture; empty when the data is not a picture. */
std::unique_ptr<juce::Drawable> drawableFrom (const void* data, int size);

/** Clears the off and on background colours, so only the picture shows. */
void makeBackgroundsTransparent (juce::DrawableButton& button);
} // namespace ButtonImages
