#pragma once

#include "RotaryKnob.h"
#include "state/UserSpaces.h"

/** The Time knob's menu of the reverb's four spaces: "Show spaces..." (the window's view of them)
    and for each, "Load impulse response..." (a file chooser) and "Use the built-in <space>", which
    follow the knob's own items in its menu (a right click on the knob or, with the knob focused,
    Shift+F10). A file dropped on the knob asks which space it goes into. A file the plug-in
    refuses changes nothing and its reason is shown. The knob's tooltip ends with the files the
    spaces play.

    Thread: message thread. */
class SpaceMenu
{
public:
    /** onChange is called after the user has changed a space. */
    SpaceMenu (RotaryKnob& knob, UserSpaces& spaces, std::function<void()> onChange);
    ~SpaceMenu();

    juce::PopupMenu createMenu();
    juce::PopupMenu createDropMenu (const juce::File& file);

    /** Whether the file has a name the plug-in may read an impulse response from. */
    static bool isImpulseFile (const juce::File& file);

    void offerDroppedFile (const juce::File& file);

    /** Loads the file into the space in the background, then calls onChange, or shows why it is
        refused. Its folder becomes the chooser's, refused or not: it is where the user looks. */
    void load (int space, const juce::File& file);
    void useBuiltIn (int space);
    void setShape (int space, const ImpulseShape& shape);

    /** Asks the user for a file for the space, opening in chooserFolder(), then loads it. */
    void chooseFileFor (int space);

    /** Where the file chooser opens: the folder of the file last loaded in this process by any
        window (chosen, or dropped on the knob or on a row of the spaces view), and before that
        the user's music folder (see RecentFolder). */
    static juce::File chooserFolder();

    /** Opens the view of the spaces; the menu offers "Show spaces..." while it is set. */
    std::function<void()> onShowSpaces;

    /** The lines the knob's tooltip ends with. */
    juce::String describe() const;

    /** Shows a refusal; an alert window unless replaced. */
    std::function<void (const juce::String& message)> showRefusal;

    /** Shows a menu; at the knob, in the window's look (RotaryKnob::showMenuAtKnob), unless
        replaced. */
    std::function<void (juce::PopupMenu menu)> showMenu;

private:
    RotaryKnob& knob;
    UserSpaces& spaces;
    std::function<void()> onChange;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SpaceMenu)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceMenu)
};
