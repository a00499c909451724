#pragma once

#include "state/SettingsComparison.h"
#include "state/SettingsHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The small buttons at the ends of the title's rule: undo and redo on the left, the A/B
    comparison on the right ("A" and "B" choose the setting that plays, the third copies the one
    that plays onto the other: "A>B" while A plays, "B>A" while B does). They follow the history and
    the comparison as they change, never by polling; undo and redo are greyed while there is
    nothing to undo or redo.

    The component spans the title's band and lets clicks between its buttons through.

    Thread: message thread. */
class SettingsButtons : public juce::Component,
                        private juce::ChangeListener
{
public:
    SettingsButtons (SettingsHistory& history, SettingsComparison& comparison);
    ~SettingsButtons() override;

    /** The band the buttons share, in the panel's design pixels. */
    static juce::Rectangle<int> area();

    juce::Button& getUndoButton() noexcept { return undoButton; }
    juce::Button& getRedoButton() noexcept { return redoButton; }
    juce::Button& getSlotButton (SettingsComparison::Slot slot) noexcept { return slot == SettingsComparison::Slot::a ? aButton : bButton; }
    juce::Button& getCopyButton() noexcept { return copyButton; }

    void resized() override;

    /** One of the buttons: an icon (undo, redo) or a short text, outlined in the accent colour
        while it is chosen. */
    class HeaderButton : public juce::Button
    {
    public:
        enum class Icon { none, undo, redo };

        HeaderButton (const juce::String& name, Icon icon);

    private:
        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

        const Icon icon;
    };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    SettingsHistory& history;
    SettingsComparison& comparison;
    HeaderButton undoButton { "Undo", HeaderButton::Icon::undo };
    HeaderButton redoButton { "Redo", HeaderButton::Icon::redo };
    HeaderButton aButton { "A", HeaderButton::Icon::none };
    HeaderButton bButton { "B", HeaderButton::Icon::none };
    HeaderButton copyButton { "A>B", HeaderButton::Icon::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButtons)
};
