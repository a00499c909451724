#pragma once

#include <juce_core/juce_core.h>

/** The manual's pictures, drawn from the real window: the panel, the Time knob's menu, the view of
    the spaces with a file of the user's, the dialogs that save and delete presets, and the signal
    flow. Needs a display
    (a virtual one will do), since the menu is a window of its own.

    Thread: the tool's main thread, with the message loop. */
namespace marovine::manual
{
void writePictures (const juce::File& folder);
}
