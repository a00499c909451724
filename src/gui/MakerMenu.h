#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The maker's name printed at the foot of the panel, as a button: it opens a menu with the
    product's version and "Manual", which opens the installed manual in the system's browser, or
    says where the packages put it when none is installed here.

    Thread: message thread. */
class MakerMenu : public juce::Button
{
public:
    MakerMenu();

    juce::PopupMenu createMenu();

    /** Shows a menu; a pop-up at the name, in the window's look, unless replaced. */
    std::function<void (juce::PopupMenu menu)> showMenu;

    /** Opens the manual's front page; the system's browser unless replaced. */
    std::function<void (const juce::File& page)> openPage;

    /** Says that no manual is installed; an alert window unless replaced. */
    std::function<void (const juce::String& message)> showMessage;

    /** Where the manual is looked for, first to last: where the packages install it, then beside
        the program, where a build puts it. */
    std::vector<juce::File> placesToLook;

    void openManual();

private:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakerMenu)
};
