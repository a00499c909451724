#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset dialogs' button style: a black face with a white rounded outline that stays the same
    whatever the mouse does. Everything else is the framework's default.

    Thread: message thread. */
class AlertWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** What every modal dialog of the preset strip's save and delete flows shares: a 350 by 210 pixel
    window of its own, black with a white outline and lilac text, whose buttons draw with
    AlertWindowLookAndFeel. Each is run as a local object through runModalLoop; the result is the
    clicked button's return value, given in each class's comment. Return presses the dialog's
    default button, its first (or the button that has the keyboard focus), and Escape cancels
    with 0.

    Thread: message thread. */
class PresetDialog : public juce::AlertWindow
{
public:
    /** The buttons let go of the dialog's look and feel before it is destroyed. */
    ~PresetDialog() override;

protected:
    PresetDialog (const juce::String& title, const juce::String& message);

    /** Adds the button Return presses. */
    void addDefaultButton (const juce::String& buttonText, int result);

    /** The steps every dialog ends its construction with, once its content and buttons are in. The
        window lays out its title and message with the text colour of that moment, so it lays them
        out again once the colour is set; that pass also places the content, which a dialog may
        move after. */
    void finish();

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDialog)
};

/** Asks for the name to save under, in the text editor "PresetName", which has the keyboard
    focus with its whole text selected, so that typing replaces it. Save 1, Cancel 0. */
class CreatePresetWindow : public PresetDialog
{
public:
    CreatePresetWindow();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreatePresetWindow)
};

/** Confirms saving over an existing preset. Save 1, Cancel 0. */
class CreateAlertWindow : public PresetDialog
{
public:
    CreateAlertWindow();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateAlertWindow)
};

/** Refuses a save that would replace a factory preset. OK 1. */
class CantSaveAlertWindow : public PresetDialog
{
public:
    CantSaveAlertWindow();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantSaveAlertWindow)
};

/** Confirms deleting the shown preset. Delete 1, Cancel 0. */
class CreateDeleteAlertWindow : public PresetDialog
{
public:
    CreateDeleteAlertWindow();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateDeleteAlertWindow)
};

/** Says that a save or a delete did not happen, under a title such as "Can't save preset", with
    the reason in words below it; the reason wraps to the window's width. OK 1. */
class FailureAlertWindow : public PresetDialog
{
public:
    FailureAlertWindow (const juce::String& title, const juce::String& reason);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FailureAlertWindow)
};

/** Refuses deleting a factory preset. OK 1. */
class CantDeleteAlertWindow : public PresetDialog
{
public:
    CantDeleteAlertWindow();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantDeleteAlertWindow)
};
