// Every dialog the window opens has one look at the window's scale: the preset dialogs and the two
// alerts (a refused impulse-response file, a missing manual) are 350 x 210 of the window's design
// pixels at every window size, centred over it, black with a white outline and lilac text, without
// an icon, their whole message inside; the alerts close with their window; the framework's own
// file chooser, where the system has none, opens inside the window in the same look and scale.
#include "gui/PanelDesign.h"
#include "gui/PresetDialogs.h"

#include "support/AudioFiles.h"
#include "support/GuiEvents.h"
#include "support/ImageChecks.h"
#include "support/TextAudit.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace
{
const juce::Colour black { 0xff000000 }, white { 0xffffffff }, lilac { 0xff9682e6 };
constexpr float smallestCapitalAtDefaultSize = 7.5f, smallestCapitalAtHalfSize = 4.0f, leastContrast = 4.5;
const int windowWidths[] { 500, 1000 };

FailureAlertWindow* shownAlert()
{
    return dynamic_cast<FailureAlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

template <typename ComponentType>
ComponentType* findDescendant (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && (matches == nullptr || matches (*found)))
            return found;
        if (auto* below = findDescendant<ComponentType> (*child, matches))
            return below;
    }
    return nullptr;
}

struct DialogLookTest;

// A dialog as the window opens it; returns it, shown over the window.
struct DialogCase
{
    const char* picture; // the snapshot's name without the window's width
    const char* title;
    std::function<PresetDialog* (DialogLookTest&)> open;
};

struct DialogLookTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        editor->setTopLeftPosition (0, 0);
        showWindow();
    }

    void TearDown() override
    {
        ownDialog.reset();
        WindowFixture::TearDown();
        dispatchUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; });
    }

    void setWindowWidth (int width)
    {
        editor->setSize (width, width * PanelDesign::designHeight / PanelDesign::designWidth);
    }

    template <typename Dialog>
    static DialogCase presetDialog (const char* className, const char* title)
    {
        return { className, title, [] (DialogLookTest& test) -> PresetDialog*
        {
            test.ownDialog = std::make_unique<Dialog>();
            test.ownDialog->placeOver (test.panel().getPresetBox());
            test.ownDialog->setVisible (true);
            return test.ownDialog.get();
        } };
    }

    // A text file under an audio file's name: the space refuses it.
    PresetDialog* refuseAFile()
    {
        const juce::Component::SafePointer<juce::Component> before (shownAlert());
        panel().getSpaceMenu().load (2, write ("notes.wav", juce::MemoryBlock ("just words", 10)));
        waitUntil ([&] { return shownAlert() != nullptr && shownAlert() != before.getComponent(); });
        return shownAlert();
    }

    PresetDialog* askForAMissingManual()
    {
        auto& maker = panel().getMakerMenu();
        maker.placesToLook = { folder.getChildFile ("nowhere/manual/index.html"), folder.getChildFile ("nor here/manual/index.html") };
        maker.openManual();
        return shownAlert();
    }

    static const std::vector<DialogCase>& cases()
    {
        static const std::vector<DialogCase> all {
            presetDialog<CreatePresetWindow> ("dialog-CreatePresetWindow", "Save Preset"),
            presetDialog<CreateAlertWindow> ("dialog-CreateAlertWindow", "Confrim overwrite"),
            presetDialog<CantSaveAlertWindow> ("dialog-CantSaveAlertWindow", "Can't overwrite factory preset"),
            presetDialog<CreateDeleteAlertWindow> ("dialog-CreateDeleteAlertWindow", "Confrim delete"),
            presetDialog<CantDeleteAlertWindow> ("dialog-CantDeleteAlertWindow", "Can't delete factory preset"),
            { "dialog-FailureAlertWindow", "Can't save preset", [] (DialogLookTest& test) -> PresetDialog*
              {
                  test.ownDialog = std::make_unique<FailureAlertWindow> ("Can't save preset", "Could not write the preset into \""
                      + test.folder.getFullPathName() + "\". Check that this folder exists, that you may write into it and that the disk has room.");
                  test.ownDialog->placeOver (test.panel().getPresetBox());
                  test.ownDialog->setVisible (true);
                  return test.ownDialog.get();
              } },
            { "alert-refused-file", "Impulse response not loaded", [] (DialogLookTest& test) { return test.refuseAFile(); } },
            { "alert-manual", "Manual not installed", [] (DialogLookTest& test) { return test.askForAMissingManual(); } },
        };
        return all;
    }

    std::unique_ptr<PresetDialog> ownDialog;
};

struct EveryDialog : DialogLookTest, testing::WithParamInterface<std::tuple<size_t, int>>
{
};

std::string nameOf (const testing::TestParamInfo<EveryDialog::ParamType>& info)
{
    const auto& [index, width] = info.param;
    return (juce::String (DialogLookTest::cases()[index].picture).replaceCharacter ('-', '_') + "_" + juce::String (width)).toStdString();
}

// The reason of a failure, in the text block it wraps in; nullptr if the dialog has none.
juce::TextEditor* reasonBlock (juce::Component& dialog)
{
    return findDescendant<juce::TextEditor> (dialog, [] (juce::TextEditor& block) { return block.isReadOnly(); });
}
} // namespace

TEST_P (EveryDialog, HasTheOneLookAtTheWindowsScaleCentredOverIt)
{
    const auto& [index, width] = GetParam();
    const auto& dialogCase = cases()[index];
    setWindowWidth (width);
    const auto scale = (float) width / (float) PanelDesign::designWidth;

    auto* dialog = dialogCase.open (*this);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isOnDesktop());

    EXPECT_EQ (dialog->getName(), dialogCase.title);
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (dialog->findColour (juce::AlertWindow::backgroundColourId), black);
    EXPECT_EQ (dialog->findColour (juce::AlertWindow::outlineColourId), white);
    EXPECT_EQ (dialog->findColour (juce::AlertWindow::textColourId), lilac);

    // Its size in the window's design pixels, whatever the window's size; a long reason makes it taller.
    EXPECT_EQ (dialog->getWidth(), 350);
    if (reasonBlock (*dialog) == nullptr)
        EXPECT_EQ (dialog->getHeight(), 210);
    else
        EXPECT_GE (dialog->getHeight(), 210);
    EXPECT_NEAR (dialog->getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor(), scale, 1.0e-4f);
    const auto onScreen = dialog->getScreenBounds();
    EXPECT_NEAR (onScreen.getWidth(), 350.0f * scale, 1.0f) << onScreen.toString();
    EXPECT_NEAR (onScreen.getHeight(), (float) dialog->getHeight() * scale, 1.0f) << onScreen.toString();
    const auto windowCentre = editor->getScreenBounds().getCentre();
    EXPECT_LE (onScreen.getCentre().getDistanceFrom (windowCentre), 2) << onScreen.toString() << " over " << editor->getScreenBounds().toString();

    // The whole message shows: a reason wraps inside the window above the button, without scrolling.
    if (auto* block = reasonBlock (*dialog))
    {
        EXPECT_TRUE (dialog->getLocalBounds().reduced (10).contains (block->getBounds())) << block->getBounds().toString();
        EXPECT_LE (block->getTextHeight(), block->getHeight());
        auto* button = findDescendant<juce::TextButton> (*dialog);
        ASSERT_NE (button, nullptr);
        EXPECT_LE (block->getBottom(), button->getY());
        EXPECT_LE (button->getBottom(), dialog->getHeight());
    }
    const auto texts = TextAudit::of (*dialog, scale);
    ASSERT_FALSE (texts.empty());
    const auto drawnArea = juce::Rectangle<float> ((float) dialog->getWidth() * scale, (float) dialog->getHeight() * scale);
    for (const auto& text : texts)
        EXPECT_TRUE (drawnArea.contains (text.bounds)) << text.text << " at " << text.bounds.toString();

    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, scale);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, juce::roundToInt (5 * scale)).withAlpha (1.0f), black);
    EXPECT_GT (image.getPixelAt (0, image.getHeight() / 2).getBrightness(), 0.5f) << "the outline";
    EXPECT_TRUE (keepAsPicture (image, juce::String (dialogCase.picture) + "-" + juce::String (width) + ".png"));
}

INSTANTIATE_TEST_SUITE_P (AtOneAndTwiceTheDesignSize, EveryDialog,
                          testing::Combine (testing::Range<size_t> (0, DialogLookTest::cases().size()), testing::ValuesIn (windowWidths)), nameOf);

// The rules every text of the window follows: capitals of at least 7.5 design pixels at the
// default size and 4 screen pixels at half size, never squashed, in a contrast of 4.5:1 at least.
TEST_F (DialogLookTest, EveryDialogReadsAtTheDefaultAndAtHalfSize)
{
    for (const auto& dialogCase : cases())
    {
        for (const auto& [width, smallestCapital] : { std::pair { 500, smallestCapitalAtDefaultSize }, { 250, smallestCapitalAtHalfSize } })
        {
            SCOPED_TRACE (juce::String (dialogCase.picture) + " at " + juce::String (width));
            setWindowWidth (width);
            auto* dialog = dialogCase.open (*this);
            ASSERT_NE (dialog, nullptr);
            const auto scale = (float) width / (float) PanelDesign::designWidth;
            for (const auto& text : TextAudit::of (*dialog, scale))
            {
                if (text.text.trim().isEmpty())
                    continue;
                EXPECT_GE (text.capitalHeight, smallestCapital) << text.text;
                EXPECT_GE (text.widthScale, 0.99f) << text.text;
                EXPECT_GE (text.contrast, leastContrast) << text.text;
            }
            dialog->exitModalState (0);
            ownDialog.reset();
            ASSERT_TRUE (dispatchUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
        }
    }
}

// The two alerts run without a loop of their own: OK frees the window, a second message replaces
// the first, and a window closed with its alert open takes the alert with it.
TEST_F (DialogLookTest, AlertsGoWhenClosedReplacedOrTheirWindowGoes)
{
    const auto alertsOnScreen = []
    {
        auto count = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            count += dynamic_cast<FailureAlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
        return count;
    };
    const std::pair<const char*, std::function<PresetDialog* (DialogLookTest&)>> alerts[] {
        { "refused file", [] (DialogLookTest& test) { return test.refuseAFile(); } },
        { "missing manual", [] (DialogLookTest& test) { return test.askForAMissingManual(); } },
    };

    for (const auto& [what, open] : alerts)
    {
        SCOPED_TRACE (what);
        editor = std::make_unique<MarovineVerbAudioProcessorEditor> (processor);
        showWindow();

        const juce::Component::SafePointer<PresetDialog> first (open (*this));
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (first->isShowing());
        auto* okButton = findDescendant<juce::TextButton> (*first);
        ASSERT_NE (okButton, nullptr);
        clickCentre (*okButton);
        EXPECT_TRUE (dispatchUntil ([&] { return first == nullptr; })) << "OK frees the alert";

        const juce::Component::SafePointer<PresetDialog> replaced (open (*this));
        const juce::Component::SafePointer<PresetDialog> replacing (open (*this));
        EXPECT_EQ (replaced, nullptr);
        ASSERT_NE (replacing, nullptr);
        EXPECT_EQ (alertsOnScreen(), 1);

        editor.reset();
        EXPECT_EQ (replacing, nullptr) << "the window took its alert with it";
        EXPECT_TRUE (dispatchUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
        EXPECT_EQ (alertsOnScreen(), 0);
    }
}

// Where the system has no chooser the framework can show, the framework's own opens inside the
// window, at its scale and in the dialogs' look, in the folder of the last file and showing the
// impulse-response files; the file chosen loads into its space.
TEST_F (DialogLookTest, FrameworksFileChooserOpensInsideTheWindowInTheDialogsLook)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this system shows its own file chooser";

    const auto response = write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.3), 48000.0, 24));
    const auto notes = write ("Notes.txt", juce::MemoryBlock ("words", 5));

    for (const auto width : windowWidths)
    {
        SCOPED_TRACE (width);
        setWindowWidth (width);
        const auto scale = (float) width / (float) PanelDesign::designWidth;
        panel().getSpaceMenu().chooseFileFor (3);

        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), editor.get());
        EXPECT_NE (dynamic_cast<FileChooserLookAndFeel*> (&box->getLookAndFeel()), nullptr);
        EXPECT_EQ (box->getBackgroundColour(), black);
        EXPECT_EQ (box->getLocalBounds(), juce::Rectangle<int> (440, 520));
        const auto inWindow = editor->getLocalArea (box, box->getLocalBounds());
        EXPECT_NEAR (inWindow.getWidth(), 440.0f * scale, 1.0f) << inWindow.toString();
        EXPECT_LE (inWindow.getCentre().getDistanceFrom (editor->getLocalBounds().getCentre()), 2) << inWindow.toString();

        auto* browser = findDescendant<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), SpaceMenu::chooserFolder());
        EXPECT_TRUE (browser->isFileSuitable (response));
        EXPECT_FALSE (browser->isFileSuitable (notes));

        browser->setRoot (folder);
        browser->setFileName (response.getFileName());
        // The list reads the folder on a thread of its own.
        auto* list = dynamic_cast<juce::ListBox*> (browser->getDisplayComponent());
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (waitUntil ([&] { return list->getModel()->getNumRows() > 0; }));
        for (const auto& [size, smallestCapital] : { std::pair { 1.0f, smallestCapitalAtDefaultSize }, { 0.5f, smallestCapitalAtHalfSize } })
            for (const auto& text : TextAudit::of (*box, size))
            {
                if (text.text.trim().isEmpty())
                    continue;
                EXPECT_GE (text.capitalHeight, smallestCapital) << text.text;
                EXPECT_GE (text.widthScale, 0.99f) << text.text;
                EXPECT_GE (text.contrast, leastContrast) << text.text;
            }
        EXPECT_TRUE (keepAsPicture (editor->createComponentSnapshot (editor->getLocalBounds()), "file-chooser-" + juce::String (width) + ".png"));

        auto* open = findDescendant<juce::TextButton> (*box, [] (juce::TextButton& button) { return button.getButtonText() == "Open"; });
        ASSERT_NE (open, nullptr);
        clickCentre (*open);
        EXPECT_TRUE (waitUntil ([&] { return processor.userSpaces->getFileName (3) == response.getFileName(); }));
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ (SpaceMenu::chooserFolder(), folder);
        processor.userSpaces->useBuiltIn (3);
    }
}
