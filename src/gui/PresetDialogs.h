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

/* The modal dialogs of the preset strip's save and delete flows. Each is a 350 by 210 pixel
   window of its own, black with a white outline and lilac text, run as a local object through
   runModalLoop; the result is the clicked button's return value, given in each comment.

   Thread: message thread. */

/** Asks for the name to save under, in the text editor "PresetName". Save 1, Cancel 0. */
class CreatePresetWindow : public juce::AlertWindow
{
public:
    CreatePresetWindow();
    ~CreatePresetWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreatePresetWindow)
};

/** Confirms saving over an existing preset. Save 1, Cancel 0. */
class CreateAlertWindow : public juce::AlertWindow
{
public:
    CreateAlertWindow();
    ~CreateAlertWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateAlertWindow)
};

/** Refuses a save that would replace a factory preset. OK 1. */
class CantSaveAlertWindow : public juce::AlertWindow
{
public:
    CantSaveAlertWindow();
    ~CantSaveAlertWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantSaveAlertWindow)
};

/** Confirms deleting the shown preset. Delete 1, Cancel 0. */
class CreateDeleteAlertWindow : public juce::AlertWindow
{
public:
    CreateDeleteAlertWindow();
    ~CreateDeleteAlertWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateDeleteAlertWindow)
};

/** Says that a save or a delete did not happen, under a title such as "Can't save preset", with
    the reason in words below it; the reason wraps to the window's width. OK 1. */
class FailureAlertWindow : public juce::AlertWindow
{
public:
    FailureAlertWindow (const juce::String& title, const juce::String& reason);
    ~FailureAlertWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FailureAlertWindow)
};

/** Refuses deleting a factory preset. OK 1. */
class CantDeleteAlertWindow : public juce::AlertWindow
{
public:
    CantDeleteAlertWindow();
    ~CantDeleteAlertWindow() override;

private:
    AlertWindowLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantDeleteAlertWindow)
};
