#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A momentary icon button that fires as soon as the mouse button goes down: the preset strip's
    save, delete, previous and next buttons. Its owner installs `onClick`.

    Thread: message thread. */
class TriggerButton : public juce::DrawableButton
{
public:
    enum Type : int
    {
        saveIcon = 0,
        deleteIcon = 1,
        previousIcon = 2,
        nextIcon = 3
    };

    /** A type outside the four leaves the button without an icon; it still fires. */
    explicit TriggerButton (TriggerButton::Type type);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerButton)
};
