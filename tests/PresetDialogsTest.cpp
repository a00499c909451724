/*
 * Puts the preset box and its dialogs through their paces as a user would, with real modal loops,
 * mouse clicks and key presses. The dialog tests build each window directly and check its look,
 * its buttons and the value it ends with. The flow tests write preset files, open a box on one of
 * them, press save or delete and then compare dialog titles, files under HOME, shown text and
 * dirty flag with a table of expected outcomes. A press returns only when the dialogs it opened
 * have ended, so a DialogScript has to exist before the press and answers from its timer while the
 * press is still running.
 */
#include "PluginProcessor.h"
#include "gui/PresetBox.h"
#include "gui/PresetDialogs.h"
#include "state/Parameters.h"

#include "support/ExpectedPresets.h"
#include "support/GuiEvents.h"
#include "support/HomeFolder.h"
#include "support/ImageChecks.h"
#include "support/PresetFixtures.h"
#include "support/UnchangeableFolder.h"
#if ! JUCE_WINDOWS
 #include "support/FileSizeLimit.h" // a per-process file size limit, which Windows does not have
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
// Readable failure messages for lists of names and dialog titles.
void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace
{
using namespace PresetFixtures;

// The expected colour of titles and reasons. It is fully opaque, so a pixel that a letter covers
// completely compares equal to it.
const juce::Colour dialogText { 0xff9682e6 };

/** Answers the modal dialogs a flow opens, in the order they open, from inside their own modal
    loops: a timer on the message thread looks for the currently modal alert window and hands each
    new one to the next step, once the keyboard focus is inside it. A step inspects the dialog and
    returns the result to end it with, or nothing when it has ended the dialog itself or set it
    ending (a key press clicks its button a moment later). Dialogs beyond the steps are recorded and
    cancelled, so a flow that opens one too many fails its test instead of hanging it. */
class DialogScript : private juce::Timer
{
public:
    using Step = std::function<std::optional<int> (juce::AlertWindow&)>;

    // Takes one step per expected dialog, in order. Create the script on the message thread before
    // whatever opens the first dialog: that call blocks in the modal loop, so nothing after it
    // could still supply answers.
    explicit DialogScript (std::vector<Step> stepsToRun)
        : steps (std::move (stepsToRun))
    {
        startTimer (1);
    }

    // Stops the timer before the members go, because the callback uses the steps and the recorded
    // titles.
    ~DialogScript() override { stopTimer(); }

    // The names of the dialogs met so far, in order, including those that had no step. Comparing
    // the list with the expected titles therefore checks number and order at once.
    const juce::StringArray& titles() const { return seen; }

private:
    void timerCallback() override
    {
        // The cast gives nullptr both when nothing is modal and when the modal component is not an
        // alert window. A dialog that has had its step can stay modal for some ticks while a
        // button click is on its way, so it is skipped here; otherwise it would use up the step
        // meant for the next dialog.
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (dialog == nullptr || dialog == answered.getComponent())
            return;

        // A window gets the keyboard once the system has put it on the screen; until then, ask
        // again, as the system's own focus event does. Bounded, so that a dialog that never takes
        // the focus is still answered (and a test that looks at the focus fails).
        if (! dialog->hasKeyboardFocus (true) && focusRounds < 2000)
        {
            // With one tick per millisecond at best, 2000 rounds mean that a dialog without focus
            // is answered after about two seconds at the earliest.
            ++focusRounds;
            dialog->grabKeyboardFocus();
            return;
        }
        // Starts the count afresh, so that each dialog gets the full waiting time.
        focusRounds = 0;

        // Remembered before the step runs, since the step may set the dialog ending by itself and
        // the next tick must already see it as dealt with.
        answered = dialog;
        seen.add (dialog->getName());
        // With one step and two dialogs, the first takes steps[0] and moves next to 1; the second
        // finds 1 < 1 false and ends with 0, the value for cancelling. An empty result leaves the
        // dialog alone, because the step has already seen to its end.
        const auto result = next < steps.size() ? steps[next++] (*dialog) : std::optional<int> (0);
        if (result.has_value())
            dialog->exitModalState (*result);
    }

    std::vector<Step> steps;
    // Index of the step for the next new dialog; it stops at steps.size().
    size_t next = 0;
    int focusRounds = 0;
    // A safe pointer turns null when the dialog is deleted, so a later dialog that happens to get
    // the same address still counts as new.
    juce::Component::SafePointer<juce::Component> answered; // the dialog last handed to a step
    juce::StringArray seen;
};

DialogScript::Step answer (int result)
{
    // Ends the dialog directly with the value, without going through a button; the tests that
    // click and press keys cover the buttons themselves.
    return [result] (juce::AlertWindow&) { return std::optional<int> (result); };
}

// The name prompt's step: notes what it proposes, types the name and answers.
DialogScript::Step typeName (const juce::String& name, juce::String& proposed, int result = 1)
{
    // The name is copied into the step but the proposed text is written through a reference, so
    // that string has to outlive the script.
    return [name, &proposed, result] (juce::AlertWindow& dialog) -> std::optional<int>
    {
        auto* editor = dialog.getTextEditor ("PresetName");
        // Without the editor the prompt is cancelled, so the flow ends and the test fails on its
        // expectations instead of crashing here.
        if (editor == nullptr)
            return 0;
        proposed = editor->getText();
        // Inserting replaces the selection, so selecting everything first swaps the proposed name
        // for the typed one. An empty name leaves the editor empty, which is how the case without
        // a name is played.
        editor->selectAll();
        editor->insertTextAtCaret (name);
        return result;
    };
}

// What a dialog's keyboard focus was on when a step met it.
struct FocusSeen
{
    juce::String component; // the focused component's name
    juce::String selected;  // the text selected in it, when it is a text editor
};

// Presses keys on the dialog's window as a user would: each goes to the component that has the
// keyboard focus, and up through its parents.
void pressKeys (juce::AlertWindow& dialog, const juce::String& typed, const juce::KeyPress& last)
{
    // A component has a peer only while it is on the desktop; without one there is no window to
    // send keys to.
    auto* peer = dialog.getPeer();
    if (peer == nullptr)
        return;
    // The character serves as both key code and text character; the text character is what a text
    // editor inserts.
    for (const auto character : typed)
        peer->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    peer->handleKeyPress (last);
}

// A step that notes where the focus is, types on the keyboard and ends with a key (Return, Escape).
DialogScript::Step typeKeys (const juce::String& typed, const juce::KeyPress& last, FocusSeen& focus)
{
    return [typed, last, &focus] (juce::AlertWindow& dialog) -> std::optional<int>
    {
        // Read before the first key is sent, because typing replaces the selection that is to be
        // noted.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Focus on a component outside the dialog is reported with the same placeholder as no
        // focus at all, so a test needs to compare with one text only.
        focus.component = focused != nullptr && dialog.isParentOf (focused) ? focused->getName() : juce::String ("(nothing of the dialog)");
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
            focus.selected = editor->getHighlightedText();
        pressKeys (dialog, typed, last);
        // The last key ends the dialog through its own button or Escape handling. Returning a
        // value here would end it with that value and hide what the key does.
        return std::nullopt;
    };
}

const juce::KeyPress returnKey { juce::KeyPress::returnKey };
const juce::KeyPress escapeKey { juce::KeyPress::escapeKey };

// The wrapped text block a failure dialog gives its reason in; nullptr if it has none.
juce::TextEditor* reasonBlock (juce::AlertWindow& dialog)
{
    // Being read-only tells the reason's block apart from an editor meant for typing, such as the
    // name prompt's.
    for (auto* child : dialog.getChildren())
        if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block->isReadOnly())
            return block;
    return nullptr;
}

// A failure dialog's step: notes its reason and answers OK.
DialogScript::Step readReason (juce::String& reason)
{
    return [&reason] (juce::AlertWindow& dialog)
    {
        // If there is no block the string stays as it was, empty in these tests, and the later
        // check of its content fails.
        if (auto* block = reasonBlock (dialog))
            reason = block->getText();
        return std::optional<int> (1);
    };
}

std::vector<juce::TextButton*> buttonsLeftToRight (juce::AlertWindow& dialog)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    // Children come in the order they were added or stacked, which need not match the layout.
    // Sorting by x makes index 0 the leftmost button, so the result can be compared with the table
    // entry by entry.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return buttons;
}

// What one kind of dialog should look like. The buttons are listed from left to right with their
// return values, and the first one is the default that Return presses.
struct DialogKind
{
    const char* className;
    // Makes a new window on each call, so that every button or key can be tried on a dialog that
    // has not been ended yet.
    std::function<std::unique_ptr<juce::AlertWindow>()> make;
    const char* title;
    const char* message;
    std::vector<std::pair<const char*, int>> buttons;
    bool hasNameEditor;
};

const std::vector<DialogKind>& dialogKinds()
{
    // Built on the first call and then shared. The entries hold only functions that make windows,
    // so no window exists until a test asks for one.
    static const std::vector<DialogKind> kinds {
        { "CreatePresetWindow", [] { return std::make_unique<CreatePresetWindow>(); }, "Save Preset",
          "Please choose a name for your preset.", { { "Save", 1 }, { "Cancel", 0 } }, true },
        { "CreateAlertWindow", [] { return std::make_unique<CreateAlertWindow>(); }, "Confrim overwrite",
          "Overwrite", { { "Save", 1 }, { "Cancel", 0 } }, false },
        { "CantSaveAlertWindow", [] { return std::make_unique<CantSaveAlertWindow>(); }, "Can't overwrite factory preset",
          "", { { "OK", 1 } }, false },
        { "CreateDeleteAlertWindow", [] { return std::make_unique<CreateDeleteAlertWindow>(); }, "Confrim delete",
          "Delete", { { "Delete", 1 }, { "Cancel", 0 } }, false },
        { "CantDeleteAlertWindow", [] { return std::make_unique<CantDeleteAlertWindow>(); }, "Can't delete factory preset",
          "", { { "OK", 1 } }, false },
        { "FailureAlertWindow", [] { return std::make_unique<FailureAlertWindow> ("Can't save preset", "A reason."); },
          "Can't save preset", "", { { "OK", 1 } }, false },
    };
    return kinds;
}

// Paints one button background into an image that starts fully transparent. A pixel the drawing
// leaves out keeps alpha 0, which lets a test tell painted black from nothing painted.
juce::Image drawButtonBackground (int width, int height, juce::Colour colour, bool highlighted, bool down)
{
    AlertWindowLookAndFeel lookAndFeel;
    juce::TextButton button ("button");
    button.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, colour, highlighted, down);
    return image;
}

// Gives each flow test its own processor and a box opened on an emptied user folder. A test that
// needs a certain preset shown writes its file first and then calls show, which replaces the box.
class PresetFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the box is built, so that files left by an earlier test are gone by the
        // time it opens.
        clearUserFolder();
        box = std::make_unique<GlobalPresetBox> (state, presets);
    }

    static juce::File presetFile (const juce::String& name)
    {
        return PresetManager::userDirectory.getChildFile (name + PresetManager::extension);
    }

    // Every preset file under HOME with its content, so a test sees anything written anywhere.
    static std::map<juce::String, juce::String> presetFilesUnderHome()
    {
        // Maps the path relative to HOME to the file's text. Two such maps are equal only if no
        // preset file was added, removed, renamed or changed between them.
        std::map<juce::String, juce::String> files;
        const auto home = temporaryHomeFolder();
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*" + PresetManager::extension))
            files[file.getRelativePathFrom (home)] = file.loadFileAsString();
        return files;
    }

    // Loads a preset and opens the box on it, with the marker if it is to look modified; an empty
    // name empties the shown text.
    void show (const juce::String& name, bool modified)
    {
        // Something has to be loaded even when the shown text is to be empty, so that case starts
        // from the default preset and clears the text afterwards.
        presets.loadPreset (name.isEmpty() ? "Default Preset" : name);
        // A new box after the load takes the loaded name as its text, which the check below relies
        // on. The clearing is done without notification so that the box does not react as if the
        // user had picked something.
        box = std::make_unique<GlobalPresetBox> (state, presets);
        if (name.isEmpty())
            box->comboBox.setText ({}, juce::dontSendNotification);
        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_EQ (box->comboBox.getText(), name);

        if (modified)
        {
            auto* drive = state.getParameter (Parameters::ids.Drive);
            // Moves Drive to the far end of its normalised range so that the value is sure to
            // change: 0.25 goes to 1, while 0.5 and above go to 0.
            drive->setValueNotifyingHost (drive->getValue() < 0.5f ? 1.0f : 0.0f);
            // Delivers the box's pending update at once; otherwise the marker would appear only
            // when the message loop next runs.
            box->handleUpdateNowIfNeeded();
            // Set directly, so that the case starts out dirty whatever the parameter change itself
            // has led to.
            presets.isDirty = true;
        }
    }

    // Failures come back as bracketed texts that no number can equal, so a comparison with the
    // live value fails and its message says whether the file or the parameter was at fault.
    static juce::String driveIn (const juce::File& file)
    {
        const auto xml = juce::XmlDocument::parse (file);
        if (xml == nullptr)
            return "(unreadable)";
        for (auto* param : xml->getChildWithTagNameIterator (Names::Param))
            if (param->getStringAttribute (Names::Id) == Parameters::ids.Drive.toString())
                return param->getStringAttribute (Names::Value);
        return "(missing)";
    }

    // The parameter's value of this moment, in the state tree's text form.
    juce::String liveValueText (const juce::String& id) const
    {
        // copyState first brings the tree up to date with the parameters, so a change made a
        // moment ago is included. An unknown id finds no child and gives an empty string.
        return state.copyState().getChildWithProperty ("id", id).getProperty ("value").toString();
    }

    // The order of these members matters. The references are initialised from the processor, so it
    // comes first; the box, which is built on both, comes last and is therefore destroyed first.
    MarovineVerbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.parameterState;
    PresetManager& presets = *processor.presetManager;
    std::unique_ptr<GlobalPresetBox> box;
};
} // namespace

TEST (PresetDialogTest, EveryDialogHasItsTextsButtonsSizeAndColours)
{
    for (const auto& kind : dialogKinds())
    {
        SCOPED_TRACE (kind.className);
        const auto dialog = kind.make();

        EXPECT_EQ (dialog->getName(), kind.title);
        // The description joins title and message, as in "Save Preset. Please choose a name for
        // your preset." For the failure dialog it ends after the full stop and space, since its
        // reason sits in a separate text block.
        EXPECT_EQ (dialog->getDescription(), juce::String (kind.title) + ". " + kind.message);
        EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (dialog->getWidth(), 350);
        EXPECT_EQ (dialog->getHeight(), 210);
        EXPECT_EQ (dialog->findColour (juce::AlertWindow::backgroundColourId), juce::Colours::black);
        EXPECT_EQ (dialog->findColour (juce::AlertWindow::outlineColourId), juce::Colours::white);
        EXPECT_EQ (dialog->findColour (juce::AlertWindow::textColourId), dialogText);
        // The special look belongs to the buttons alone, as checked below; the window itself must
        // not have it.
        EXPECT_EQ (dynamic_cast<AlertWindowLookAndFeel*> (&dialog->getLookAndFeel()), nullptr);

        const auto buttons = buttonsLeftToRight (*dialog);
        // Has to stop the test on a mismatch, as the loop below uses one index for both lists.
        ASSERT_EQ (buttons.size(), kind.buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            EXPECT_EQ (buttons[i]->getButtonText(), kind.buttons[i].first);
            EXPECT_EQ (buttons[i]->getCommandID(), kind.buttons[i].second);
            // Return presses the first button, the default; Escape is the window's, which cancels.
            EXPECT_EQ (buttons[i]->isRegisteredForShortcut (returnKey), i == 0);
            for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::spaceKey })
                EXPECT_FALSE (buttons[i]->isRegisteredForShortcut (juce::KeyPress (key)));
            EXPECT_NE (dynamic_cast<AlertWindowLookAndFeel*> (&buttons[i]->getLookAndFeel()), nullptr);
        }

        EXPECT_EQ (dialog->getTextEditor ("PresetName") != nullptr, kind.hasNameEditor);
    }
}

TEST (PresetDialogTest, NamePromptHasAnEmptyWhiteOnBlackEditor)
{
    CreatePresetWindow prompt;
    auto* editor = prompt.getTextEditor ("PresetName");
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (45, 95, 250, 30));
    EXPECT_TRUE (editor->getText().isEmpty());
    // Zero means that the typed name is shown as it is, not masked.
    EXPECT_EQ (editor->getPasswordCharacter(), 0);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
}

TEST (PresetDialogTest, FailureDialogWrapsItsReasonInsideTheWindowAboveTheButton)
{
    // A long folder path makes the second reason wrap over several lines, the hardest one to fit.
    const juce::String longPath = "/home/someone with a rather long name/Documents/" JucePlugin_Manufacturer "/" JucePlugin_Name;
    const juce::String reasons[] {
        "A preset needs a name.",
        "Could not write the preset into \"" + longPath
            + "\". Check that this folder exists, that you may write into it and that the disk has room.",
        "A preset name cannot contain any of these characters: < > : \" / \\ | ? * nor tabs or line breaks.",
    };

    for (const auto& reason : reasons)
    {
        SCOPED_TRACE (reason);
        FailureAlertWindow dialog ("Can't save preset", reason);
        auto* block = reasonBlock (dialog);
        ASSERT_NE (block, nullptr);

        EXPECT_EQ (block->getText(), reason);
        EXPECT_EQ (block->findColour (juce::TextEditor::textColourId), dialogText);
        // A margin of 10 in a window of 350 by 210 leaves x from 10 to 340 and y from 10 to 200
        // for the block.
        EXPECT_TRUE (dialog.getLocalBounds().reduced (10).contains (block->getBounds())) << block->getBounds().toString();
        EXPECT_LE (block->getTextHeight(), block->getHeight()) << "the whole reason shows without scrolling";
        const auto buttons = buttonsLeftToRight (dialog);
        ASSERT_EQ (buttons.size(), 1u);
        EXPECT_LE (block->getBottom(), buttons.front()->getY());
        EXPECT_LE (buttons.front()->getBottom(), dialog.getHeight());
    }
}

TEST (PresetDialogTest, DialogIsDrawnBlackWithItsTextInTheDialogColour)
{
    for (const auto& kind : dialogKinds())
    {
        SCOPED_TRACE (kind.className);
        const auto dialog = kind.make();
        // At a scale of 1 each image pixel is one component pixel, so the positions below are
        // window coordinates.
        const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), false, 1.0f);

        // The first point lies halfway along the width (350 / 2) just below the top edge, so it
        // hits plain background; the second lies halfway down the left edge (210 / 2), on the
        // outline.
        EXPECT_EQ (image.getPixelAt (175, 5).withAlpha (1.0f), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (0, 105).withAlpha (1.0f), juce::Colours::white);

        // The title is drawn in the dialog's text colour.
        auto textPixels = 0;
        // Only the top 60 rows are searched, where the title is. Smoothed letter edges blend with
        // the black and do not match, so one fully covered pixel is enough.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == dialogText)
                    ++textPixels;
        EXPECT_GT (textPixels, 0);
    }
}

TEST (PresetDialogTest, EachButtonEndsItsDialogWithItsReturnValue)
{
    for (const auto& kind : dialogKinds())
    {
        for (const auto& [text, expected] : kind.buttons)
        {
            SCOPED_TRACE (juce::String (kind.className) + " " + text);
            const auto dialog = kind.make();
            const juce::String buttonText (text);

            // Clicks the button with the mouse and returns nothing, so that the value coming out
            // of the modal loop is the button's own.
            DialogScript script ({ [buttonText] (juce::AlertWindow& shown) -> std::optional<int>
            {
                for (auto* button : buttonsLeftToRight (shown))
                    if (button->getButtonText() == buttonText)
                        clickCentre (*button);
                return std::nullopt;
            } });

            EXPECT_EQ (dialog->runModalLoop(), expected);
            EXPECT_EQ (script.titles(), juce::StringArray (kind.title));
        }
    }
}

// Return, wherever the dialog put the focus, presses its default button; Escape cancels with 0.
TEST (PresetDialogTest, ReturnPressesTheDefaultButtonAndEscapeCancels)
{
    for (const auto& kind : dialogKinds())
    {
        // Escape has to give 0 even for dialogs whose single button is OK and returns 1.
        const std::pair<juce::KeyPress, int> presses[] { { returnKey, kind.buttons.front().second }, { escapeKey, 0 } };
        for (const auto& [key, expected] : presses)
        {
            SCOPED_TRACE (juce::String (kind.className) + " " + key.getTextDescription());
            const auto dialog = kind.make();
            FocusSeen focus;
            DialogScript script ({ typeKeys ({}, key, focus) });

            EXPECT_EQ (dialog->runModalLoop(), expected);
            EXPECT_EQ (script.titles(), juce::StringArray (kind.title));
            EXPECT_NE (focus.component, "(nothing of the dialog)");
        }
    }
}

TEST (PresetDialogTest, ButtonBackgroundIsBlackWithAWhiteRoundedOutlineInEveryState)
{
    const auto image = drawButtonBackground (80, 30, juce::Colours::red, false, false);
    const auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness(); };

    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (79, 29), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (40, 15), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::black) << "the corners are rounded";
    // The middle of each side, two pixels in from the edge: in 80 by 30 the right side is at 79 -
    // 2 = 77 and the bottom at 29 - 2 = 27.
    for (const auto& [x, y] : { std::pair { 2, 15 }, { 77, 15 }, { 40, 2 }, { 40, 27 } })
        EXPECT_GT (brightness (x, y), 0.5f) << x << "," << y;
    // The outermost pixels and one just inside the line stay fully black, which shows that the
    // outline is inset and thin.
    for (const auto& [x, y] : { std::pair { 0, 15 }, { 79, 15 }, { 40, 0 }, { 40, 29 }, { 4, 15 } })
        EXPECT_EQ (brightness (x, y), 0.0f) << x << "," << y;

    // Each state also gets another colour, and all must match the first image pixel for pixel, so
    // neither the colour passed in nor the mouse state may have an effect.
    struct State { juce::Colour colour; bool highlighted, down; };
    for (const auto& s : { State { juce::Colours::blue, false, false }, State { juce::Colours::red, true, false },
                           State { juce::Colours::green, false, true }, State { juce::Colours::white, true, true } })
        EXPECT_TRUE (samePixels (drawButtonBackground (80, 30, s.colour, s.highlighted, s.down), image))
            << s.highlighted << s.down;

    // A button too small for the inset outline must still get its background: the image starts
    // transparent, so alpha 255 shows that the corner was painted.
    const auto tiny = drawButtonBackground (3, 3, juce::Colours::red, false, false);
    EXPECT_EQ (tiny.getPixelAt (0, 0).getAlpha(), 255);
}

// What a save does follows the typed name alone, whatever preset is shown: a factory preset's name
// (exact) is refused, a user preset's name asks first, any other name is saved at once. The
// prompt proposes the shown name.
TEST_F (PresetFlowTest, SaveOutcomesFollowTheTypedNameWhateverIsShown)
{
    // Where file names ignore letter case, "mine" names the file of "Mine", which saving replaces.
    clearUserFolder();
    writeUserPreset ("Mine", 0.25f);
    // Asks the file system itself instead of going by the platform: only "Mine" was written, so
    // finding "mine" means that letter case is ignored.
    const auto namesIgnoreCase = presetFile ("mine").existsAsFile();

    struct Shown
    {
        const char* description;
        const char* name;
        bool modified;
    };
    const Shown shownCases[] {
        { "factory preset shown", "Keys Heaven", false },
        { "modified factory preset shown", "Keys Heaven", true },
        { "modified user preset shown", "Mine", true },
        { "nothing shown", "", true },
    };

    const juce::String prompt = "Save Preset", refusal = "Can't overwrite factory preset", overwrite = "Confrim overwrite";
    // One way to answer the prompt and what should follow. The later answers go to the dialogs
    // after the prompt in turn, and the titles list every dialog expected, the prompt included.
    struct Typed
    {
        const char* description;
        const char* name;
        int promptAnswer;
        std::vector<int> laterAnswers;
        juce::StringArray titles;
        bool saves;
    };
    // Factory names match exactly, so "keys heaven" is an ordinary new name and is saved without a
    // question. Whether "mine" meets the user preset "Mine" depends on the file system, so that
    // case has two forms.
    const std::vector<Typed> typedCases {
        { "the shown factory preset's name", "Keys Heaven", 1, { 1 }, { prompt, refusal }, false },
        { "another factory preset's name", "Master Twang", 1, { 1 }, { prompt, refusal }, false },
        { "a factory preset's name in other letters", "keys heaven", 1, {}, { prompt }, true },
        { "a user preset's name, confirmed", "Mine", 1, { 1 }, { prompt, overwrite }, true },
        { "a user preset's name, cancelled", "Mine", 1, { 0 }, { prompt, overwrite }, false },
        namesIgnoreCase ? Typed { "a user preset's name in other letters, confirmed", "mine", 1, { 1 }, { prompt, overwrite }, true }
                        : Typed { "a user preset's name in other letters", "mine", 1, {}, { prompt }, true },
        { "a new name", "Fresh", 1, {}, { prompt }, true },
        { "no name", "", 1, { 1 }, { prompt, "Can't save preset" }, false },
        { "the prompt cancelled", "Fresh", 0, {}, { prompt }, false },
    };

    // The files but the one of that name, which a save may write.
    const auto withoutFileOf = [namesIgnoreCase] (std::map<juce::String, juce::String> files, const juce::String& name)
    {
        // Works on a copy, as the map is passed by value, so the snapshot taken before the save
        // stays whole for later checks.
        std::erase_if (files, [&] (const auto& file)
        {
            // The keys are relative paths, which the ordinary File constructor asserts against;
            // only the last part of the path is needed here.
            const auto fileName = juce::File::createFileWithoutCheckingPath (file.first).getFileName();
            return namesIgnoreCase ? fileName.equalsIgnoreCase (name + PresetManager::extension) : fileName == name + PresetManager::extension;
        });
        return files;
    };

    for (const auto& shown : shownCases)
    {
        for (const auto& typed : typedCases)
        {
            SCOPED_TRACE (juce::String (typed.description) + ", " + shown.description);
            // Every one of the 4 x 9 combinations starts from the same folder, so a preset saved
            // by one cannot turn up as an existing name in the next. The file has to be there
            // before show loads it.
            clearUserFolder();
            writeUserPreset ("Mine", 0.25f);
            show (shown.name, shown.modified);
            const auto shownText = box->comboBox.getText();
            const auto before = presetFilesUnderHome();

            juce::String proposed;
            std::vector<DialogScript::Step> steps { typeName (typed.name, proposed, typed.promptAnswer) };
            for (const auto result : typed.laterAnswers)
                steps.push_back (answer (result));
            DialogScript script (steps);

            pressCentre (box->saveButton);

            EXPECT_EQ (script.titles(), typed.titles);
            // The plain name is expected even when the box shows the marker: for "Mine*" the
            // prompt proposes "Mine".
            EXPECT_EQ (proposed, shown.name);

            if (typed.saves)
            {
                ASSERT_TRUE (presetFile (typed.name).existsAsFile());
                EXPECT_EQ (driveIn (presetFile (typed.name)), liveValueText ("Drive"));
                // The saved name's own file is left out on both sides, as it may be new or
                // replaced; all other files must be untouched.
                EXPECT_EQ (withoutFileOf (presetFilesUnderHome(), typed.name), withoutFileOf (before, typed.name));
                EXPECT_EQ (state.state.getProperty (Names::Preset).toString(), typed.name);
                EXPECT_EQ (box->comboBox.getText(), typed.name);
                EXPECT_FALSE (presets.isDirty);
                // Listed once, among the user presets.
                const auto listed = itemTexts (box->comboBox);
                // Overwriting must not add a second entry. The position test then shows that the
                // name stands after the factory presets, whose names fill the first places of the
                // list.
                EXPECT_EQ (std::count (listed.begin(), listed.end(), juce::String (typed.name)), 1);
                EXPECT_GE (listed.indexOf (typed.name), PresetManager::factoryPresetNames.size());
            }
            else
            {
                // After a refusal or a cancelled dialog the shown text and the dirty flag must be
                // as they were too, so unsaved changes still show as unsaved.
                EXPECT_EQ (presetFilesUnderHome(), before);
                EXPECT_EQ (box->comboBox.getText(), shownText);
                EXPECT_EQ (presets.isDirty.load(), shown.modified);
            }
        }
    }
}

// The keyboard alone saves and deletes: the prompt takes it with the shown name selected, so that
// typing replaces the name, Return presses the default button of every dialog and Escape cancels.
TEST_F (PresetFlowTest, SaveAndDeleteGoByKeyboardAlone)
{
    struct Case
    {
        const char* description;
        const char* shown;
        bool deleting;
        const char* typed;                // into the prompt, after its name came up selected
        std::vector<juce::KeyPress> keys; // that end each dialog in turn
        juce::StringArray titles;
        const char* changed; // the preset saved or deleted, if any
    };
    const juce::String prompt = "Save Preset", overwrite = "Confrim overwrite", confirmDelete = "Confrim delete";
    const Case cases[] {
        { "new name, Return", "Keys Heaven", false, "Fresh", { returnKey }, { prompt }, "Fresh" },
        { "name kept, Return twice", "Mine", false, "", { returnKey, returnKey }, { prompt, overwrite }, "Mine" },
        { "name kept, Return, then Escape", "Mine", false, "", { returnKey, escapeKey }, { prompt, overwrite }, "" },
        { "prompt left with Escape", "Mine", false, "Fresh", { escapeKey }, { prompt }, "" },
        { "factory name, Return twice", "Mine", false, "Master Twang", { returnKey, returnKey }, { prompt, "Can't overwrite factory preset" }, "" },
        { "delete, Return", "Mine", true, "", { returnKey }, { confirmDelete }, "Mine" },
        { "delete, Escape", "Mine", true, "", { escapeKey }, { confirmDelete }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        clearUserFolder();
        writeUserPreset ("Mine", 0.25f);
        // The box is modified in every case, so a cancelled flow must leave the marker behind
        // while the prompt still proposes the name without it.
        show (c.shown, true);
        const auto before = presetFilesUnderHome();

        // Sized once and not changed afterwards, because each step keeps a reference to its own
        // element.
        std::vector<FocusSeen> focus (c.keys.size());
        std::vector<DialogScript::Step> steps;
        // Only the first dialog of a save is the name prompt, so text is typed there alone and the
        // others get just their key. For the factory name, "Master Twang" and Return go to the
        // prompt and a lone Return to the refusal.
        for (size_t i = 0; i < c.keys.size(); ++i)
            steps.push_back (typeKeys (i == 0 && ! c.deleting ? c.typed : "", c.keys[i], focus[i]));
        DialogScript script (steps);

        pressCentre (c.deleting ? box->deleteButton : box->saveButton);

        EXPECT_EQ (script.titles(), c.titles);
        if (! c.deleting)
        {
            EXPECT_EQ (focus.front().component, "PresetName");
            EXPECT_EQ (focus.front().selected, c.shown);
        }

        // An empty entry means that nothing was to be saved or deleted.
        const juce::String changed (c.changed);
        if (changed.isEmpty())
        {
            EXPECT_EQ (presetFilesUnderHome(), before);
            EXPECT_EQ (box->comboBox.getText(), juce::String (c.shown) + "*");
        }
        else if (c.deleting)
        {
            EXPECT_FALSE (presetFile (changed).existsAsFile());
            EXPECT_EQ (box->comboBox.getText(), "");
        }
        else
        {
            ASSERT_TRUE (presetFile (changed).existsAsFile());
            EXPECT_EQ (driveIn (presetFile (changed)), liveValueText ("Drive"));
            EXPECT_EQ (box->comboBox.getText(), changed);
        }
    }
}

TEST_F (PresetFlowTest, SavedPresetHoldsTheFifteenPresetParametersInOrderWithoutBypass)
{
    show ("Keys Heaven", true);
    // Changed just before the save, so the values compared below have to come from the live
    // parameters and not from the preset that was loaded.
    state.getParameter ("Bypass")->setValueNotifyingHost (1.0f);
    state.getParameter ("OutGain")->setValueNotifyingHost (0.8f);

    juce::String proposed;
    DialogScript script ({ typeName ("Layout", proposed) });
    pressCentre (box->saveButton);
    ASSERT_EQ (script.titles(), juce::StringArray ("Save Preset"));

    const auto xml = juce::XmlDocument::parse (presetFile ("Layout"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Layout");

    juce::StringArray ids;
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        // Attributes are checked by position, since the order of id before value is part of the
        // file's layout.
        EXPECT_EQ (param->getAttributeName (0), "id");
        EXPECT_EQ (param->getAttributeName (1), "value");
        const auto id = param->getStringAttribute ("id");
        ids.add (id);
        EXPECT_EQ (param->getStringAttribute ("value"), liveValueText (id)) << id;
    }
    // The ids were collected in file order, so this single comparison finds missing, extra and
    // reordered parameters.
    EXPECT_EQ (ids, expected::presetParameterIds);

    // The tree that was saved is the box's template from now on.
    EXPECT_EQ (box->presetTemplate.getProperty (Names::Preset).toString(), "Layout");
    // Compares contents, as the tree read back from the file is a different object from the box's
    // template.
    EXPECT_TRUE (box->presetTemplate.isEquivalentTo (juce::ValueTree::fromXml (*xml)));
}

TEST_F (PresetFlowTest, PresetTreeLooksParametersUpWithTheSuffix)
{
    // A suffix that fits no parameter makes each lookup come up empty. The tree must still have
    // all its children under their plain ids, with void values.
    box->idSuffix = "Unknown";
    const auto preset = box->createPresetTree();

    ASSERT_EQ (preset.getNumChildren(), expected::presetParameterIds.size());
    for (const auto& param : preset)
    {
        EXPECT_TRUE (expected::presetParameterIds.contains (param.getProperty ("id").toString()));
        EXPECT_TRUE (param.getProperty ("value").isVoid());
    }
    // For value trees == asks whether both refer to the same underlying data, so this checks that
    // the returned tree itself became the template.
    EXPECT_TRUE (box->presetTemplate == preset);
}

// The state tree takes parameter changes over on a timer: a save right after a change, before that
// timer has run, must still hold the change.
TEST_F (PresetFlowTest, PresetTreeHoldsAChangeMadeJustBefore)
{
    // Two values, so that at least one differs from what the parameter held before. No message
    // loop runs between the change and the call, so the timer cannot have stepped in.
    for (const auto normalised : { 0.75f, 0.25f })
    {
        state.getParameter ("Drive")->setValueNotifyingHost (normalised);
        const auto preset = box->createPresetTree();
        const auto stored = (float) preset.getChildWithProperty ("id", "Drive").getProperty ("value");
        // The tree stores values in the parameter's own range, so the normalised value is
        // converted before comparing.
        EXPECT_FLOAT_EQ (stored, state.getParameterRange ("Drive").convertFrom0to1 (normalised));
    }
}

TEST_F (PresetFlowTest, RefusedNameWritesNothingKeepsTheMarkerAndSaysWhy)
{
    const auto home = temporaryHomeFolder();
    const juce::String characters = "cannot contain", ending = "cannot end with";
    // Each name with a piece of the reason that must be shown for it. The absolute path lies
    // inside HOME, so a file written there by mistake would show up in the comparison of all
    // preset files.
    const std::pair<juce::String, juce::String> cases[] {
        { "../Escape", characters },
        { "../../Escape", characters },
        { "sub/Escape", characters },
        { home.getChildFile ("Absolute").getFullPathName(), characters },
        { "a:b", characters },
        { "Tab\tName", "tabs" },
        { "CON", "\"CON\" is a name Windows keeps for a device" },
        { "Trailing.", ending },
        { "Trailing ", ending },
    };

    for (const auto& [typed, why] : cases)
    {
        SCOPED_TRACE (typed);
        clearUserFolder();
        writeUserPreset ("Mine", 0.25f);
        show ("Mine", true);
        const auto before = presetFilesUnderHome();

        // Declared anew for each name, so that a reason read in one case cannot satisfy the check
        // in the next.
        juce::String proposed, reason;
        DialogScript script ({ typeName (typed, proposed), readReason (reason) });
        pressCentre (box->saveButton);

        EXPECT_EQ (script.titles(), juce::StringArray ("Save Preset", "Can't save preset"));
        EXPECT_TRUE (reason.contains (why)) << reason;
        EXPECT_EQ (presetFilesUnderHome(), before);
        EXPECT_EQ (box->comboBox.getText(), "Mine*");
        EXPECT_TRUE (presets.isDirty);
    }
}

// Real failures of the file system: the folder refuses new files, or the disk is full.
TEST_F (PresetFlowTest, SaveThatCannotWriteKeepsTheMarkerAndNamesTheFolder)
{
    struct Case
    {
        const char* description;
        bool unchangeableFolder;
    };
    // The full disk first: the other case needs a file system that can make a folder unchangeable.
    const Case cases[] { { "disk full", false }, { "folder refuses new files", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        clearUserFolder();
        writeUserPreset ("Mine", 0.25f);
        show ("Mine", true);
        const auto before = presetFilesUnderHome();

        juce::String proposed, reason;
        DialogScript script ({ typeName ("Fresh", proposed), readReason (reason) });
        {
            // Both obstacles live only in this inner block. They go up after the preset has been
            // written and loaded, which needs a working folder, and are lifted once the press
            // returns, before the files are read for the checks.
            std::optional<UnchangeableFolder> folder;
           #if ! JUCE_WINDOWS
            std::optional<FileSizeLimit> fullDisk;
           #endif
            if (c.unchangeableFolder)
            {
                folder.emplace (PresetManager::userDirectory);
                // GTEST_SKIP returns from the whole test, not just from this case.
                if (! folder->holds())
                    GTEST_SKIP() << "this file system lets root write into any folder, immutable or not";
            }
            else
            {
               #if JUCE_WINDOWS
                GTEST_SKIP() << "Windows has no per-process file size limit to play a full disk with";
               #else
                fullDisk.emplace (16);
               #endif
            }

            pressCentre (box->saveButton);
        }

        EXPECT_EQ (script.titles(), juce::StringArray ("Save Preset", "Can't save preset"));
        EXPECT_TRUE (reason.contains (PresetManager::userDirectory.getFullPathName())) << reason;
        EXPECT_EQ (presetFilesUnderHome(), before);
        EXPECT_EQ (box->comboBox.getText(), "Mine*");
        EXPECT_TRUE (presets.isDirty);
        EXPECT_FALSE (itemTexts (box->comboBox).contains ("Fresh"));
    }
}

TEST_F (PresetFlowTest, DeleteThatCannotRemoveTheFileKeepsTheNameAndSaysWhy)
{
    writeUserPreset ("Mine", 0.25f);
    show ("Mine", true);
    const auto before = presetFilesUnderHome();

    juce::String reason;
    DialogScript script ({ answer (1), readReason (reason) });
    {
        // Lives just long enough to cover the deletion and is put in place only after "Mine" has
        // been written and loaded.
        const UnchangeableFolder folder (PresetManager::userDirectory);
        if (! folder.holds())
            GTEST_SKIP() << "this file system lets root remove files from any folder, immutable or not";
        pressCentre (box->deleteButton);
    }

    EXPECT_EQ (script.titles(), juce::StringArray ("Confrim delete", "Can't delete preset"));
    // A failed delete names the file itself, where a failed save names the folder.
    EXPECT_TRUE (reason.contains (presetFile ("Mine").getFullPathName())) << reason;
    EXPECT_EQ (presetFilesUnderHome(), before);
    EXPECT_EQ (box->comboBox.getText(), "Mine*");
    EXPECT_TRUE (presets.isDirty);
    EXPECT_TRUE (itemTexts (box->comboBox).contains ("Mine"));
}

TEST_F (PresetFlowTest, DeleteOutcomesFollowTheShownText)
{
    // The expected outcome for one shown text; an empty deleted entry means that every file has to
    // stay.
    struct Case
    {
        const char* description;
        const char* shown;
        bool modified;
        int answer;
        const char* title;
        const char* deleted;
        const char* textAfter;
        bool dirtyAfter;
    };

    // The marker does not count as part of the name: "Keys Heaven*" is still refused as a factory
    // preset and "Mine*" deletes "Mine". With an empty text the question is asked and confirmed,
    // no file goes, and the dirty flag is cleared.
    const Case cases[] {
        { "factory shown", "Keys Heaven", false, 1, "Can't delete factory preset", "", "Keys Heaven", false },
        { "user preset, confirmed", "Mine", false, 1, "Confrim delete", "Mine", "", false },
        { "modified user preset, confirmed", "Mine", true, 1, "Confrim delete", "Mine", "", false },
        { "modified user preset, cancelled", "Mine", true, 0, "Confrim delete", "", "Mine*", true },
        { "empty text, confirmed", "", true, 1, "Confrim delete", "", "", false },
        { "modified factory preset", "Keys Heaven", true, 1, "Can't delete factory preset", "", "Keys Heaven*", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        clearUserFolder();
        writeUserPreset ("Mine", 0.25f);
        // A user file that bears a factory preset's name. It makes the refusal meaningful, since
        // there is a file that a wrong delete would remove.
        writeUserPreset ("Keys Heaven", 0.5f);
        show (c.shown, c.modified);
        // The expected files are the ones present now, less the one that the case deletes.
        auto expectedFiles = presetFilesUnderHome();
        if (juce::String (c.deleted).isNotEmpty())
            expectedFiles.erase (presetFile (c.deleted).getRelativePathFrom (temporaryHomeFolder()));

        DialogScript script ({ answer (c.answer) });
        pressCentre (box->deleteButton);

        EXPECT_EQ (script.titles(), juce::StringArray (c.title));
        EXPECT_EQ (presetFilesUnderHome(), expectedFiles);
        EXPECT_EQ (box->comboBox.getText(), c.textAfter);
        EXPECT_EQ (presets.isDirty.load(), c.dirtyAfter);

        const auto userPart = itemTexts (box->comboBox);
        // The name must leave the list exactly when its file was deleted.
        EXPECT_EQ (userPart.indexOf ("Mine") >= 0, juce::String (c.deleted) != "Mine");
        if (juce::String (c.textAfter).isEmpty())
        {
            // Id 0 is what a combo box reports when no item is selected.
            EXPECT_EQ (box->comboBox.getSelectedId(), 0);
        }
    }
}

TEST_F (PresetFlowTest, FlowStopsWhenTheBoxIsClosedWhileADialogIsOpen)
{
    const auto closeBoxThen = [this] (int result) -> DialogScript::Step
    {
        // Destroys the box while its own flow waits in the modal loop, then ends the dialog with
        // the given result. With 1 the flow resumes as if the user had agreed, the case in which
        // carrying on would write or delete a file.
        return [this, result] (juce::AlertWindow&) { box.reset(); return std::optional<int> (result); };
    };

    struct Case
    {
        const char* description;
        const char* shown;
        bool save;
        std::vector<DialogScript::Step> steps;
        juce::StringArray titles;
    };

    // Comes before the cases because one of their steps keeps a reference to it.
    juce::String proposed;
    const std::vector<Case> cases {
        { "save prompt", "Mine", true, { closeBoxThen (1) }, { "Save Preset" } },
        { "overwrite confirmation", "Mine", true, { typeName ("Mine", proposed), closeBoxThen (1) }, { "Save Preset", "Confrim overwrite" } },
        { "delete confirmation", "Mine", false, { closeBoxThen (1) }, { "Confrim delete" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The case before has left no box behind, so a new one is made; show then replaces it with
        // one opened on the preset.
        box = std::make_unique<GlobalPresetBox> (state, presets);
        clearUserFolder();
        writeUserPreset ("Mine", 0.25f);
        show (c.shown, true);
        const auto before = presetFilesUnderHome();

        DialogScript script (c.steps);
        pressCentre (c.save ? box->saveButton : box->deleteButton);

        EXPECT_EQ (script.titles(), c.titles);
        // Shows that the closing step really ran, without which the unchanged files would prove
        // nothing.
        EXPECT_EQ (box, nullptr);
        EXPECT_EQ (presetFilesUnderHome(), before);
        EXPECT_TRUE (presets.isDirty);
    }
}
