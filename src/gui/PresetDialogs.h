#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The preset dialogs' button style: a black face with a white rounded outline that stays the same
    whatever the mouse does. Everything else is the framework's default.

    Thread: message thread. */
class AlertWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** The framework's own file chooser in the dialogs' look: black, outlined in white, its title in
    the dialogs' text colour, its lists and fields in white on black, its buttons the dialogs'.

    Thread: message thread. */
class FileChooserLookAndFeel : public AlertWindowLookAndFeel
{
public:
    FileChooserLookAndFeel();

    juce::Button* createFileBrowserGoUpButton() override;
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
};

/** What every dialog of the product shares: a 350 by 210 pixel window of its own, black with a
    white outline and lilac text, whose buttons draw with AlertWindowLookAndFeel. The preset strip
    runs each as a local object through runModalLoop; the result is the clicked button's return
    value, given in each class's comment. Return presses the dialog's default button, its first
    (or the button that has the keyboard focus), and Escape cancels with 0.

    Before it is shown, placeOver gives a dialog the scale of the window it comes from, so that it
    is 350 by 210 of that window's design pixels at every window size, and centres it over that
    window.

    Thread: message thread. */
class PresetDialog : public juce::AlertWindow
{
public:
    /** The buttons let go of the dialog's look and feel before it is destroyed. */
    ~PresetDialog() override;

    static constexpr int dialogWidth = 350, dialogHeight = 210;
    // As numbers, not the framework's named colours: those are made in each file that includes
    // them, in an order these need not follow.
    static inline const juce::Colour backgroundColour { 0xff000000 };
    static inline const juce::Colour outlineColour { 0xffffffff };
    static inline const juce::Colour textColour { 0xff9682e6 };

    /** Takes the scale the opener is drawn at (its window's size, the host's and the desktop's
        scales) and centres the dialog over the opener's window. */
    void placeOver (juce::Component& opener);

    float getDesktopScaleFactor() const override;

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
    float openerScale = 1.0f;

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

/** Says that something did not happen, under a title such as "Can't save preset", with the reason
    in words below it. The reason wraps to the window's width, and the window grows taller for a
    reason that needs it, so that all of it shows. OK 1. */
class FailureAlertWindow : public PresetDialog
{
public:
    FailureAlertWindow (const juce::String& title, const juce::String& reason);

    /** The tallest the window grows; a longer reason scrolls. */
    static constexpr int tallest = 3 * dialogHeight;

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

/** Shows a FailureAlertWindow under one title without a loop of its own, placed over the window
    of the component that asks, until OK, Return or Escape closes it, or until this object goes,
    which closes it too: an alert owned with a window's menu closes with the window. A new message
    replaces the one shown.

    Thread: message thread. */
class AsyncAlert
{
public:
    explicit AsyncAlert (const juce::String& title);

    void show (const juce::String& message, juce::Component& opener);

private:
    const juce::String title;
    std::unique_ptr<FailureAlertWindow> shown;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AsyncAlert)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncAlert)
};

/** Opens a chooser of one file to open, kept in `chooser`, which closes it when it goes, and then
    calls `chosen` with the file, or with juce::File() when the user cancels. The chooser is the
    system's own wherever the framework has one (Windows, macOS, Linux with zenity or kdialog).
    Elsewhere it is the framework's own dialog, shown inside the opener's window (its editor), at
    the scale the opener is drawn at, in the dialogs' look (FileChooserLookAndFeel), centred. */
void launchFileChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title, const juce::File& folder,
                        const juce::String& patterns, juce::Component& opener, std::function<void (const juce::File&)> chosen);

/** The size of the framework's own file chooser, in the opener's design pixels. */
inline constexpr int fileChooserWidth = 440, fileChooserHeight = 520;
