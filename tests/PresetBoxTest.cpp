/*
 * Checks the preset strip: what it lists, how it marks a changed preset with an asterisk, how it
 * steps through the list, follows the state and draws names too long for it. PresetBoxTest builds
 * the box alone on a processor's state and preset manager, while PresetStripTest reaches it inside
 * a whole window and looks at the tooltip and the drawn text. The name lives in the state tree,
 * the modified flag in the preset manager and the shown text in the combo box, and many checks
 * compare these with one another. A parameter change only schedules the marker, so tests either
 * run the pending update themselves or let the message loop do it.
 */
#include "PluginProcessor.h"
#include "gui/CustomLookAndFeel.h"
#include "gui/PanelDesign.h"
#include "gui/PresetBox.h"
#include "gui/ShortenedText.h"
#include "state/Parameters.h"
#include "state/StateBlock.h"

#include "support/ExpectedPresets.h"
#include "support/GuiEvents.h"
#include "support/ImageChecks.h"
#include "support/PresetFixtures.h"
#include "support/StateBlocks.h"
#include "support/TextAudit.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace
{
using namespace PresetFixtures;

class PresetBoxTest : public testing::Test
{
protected:
    // User presets are files that outlive a test. Left in place, they would show up in the next
    // test's list and change where it ends.
    void SetUp() override { clearUserFolder(); }

    // Gives the value in the parameter's own range, whereas change() works with the normalised 0
    // to 1. The id must be one the state knows, since the pointer is used unchecked.
    float value (const juce::String& id) const { return state.getRawParameterValue (id)->load(); }
    juce::String storedName() const { return state.state.getProperty (Names::Preset).toString(); }

    // Moves a parameter to another value, as a host or a control would.
    void change (const juce::String& id)
    {
        // Jumps to the far end of the range: a value below 0.5 goes to 1, any other goes to 0. The
        // new value therefore always differs from the old one, and a second call is a real change
        // too.
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    }

    MarovineVerbAudioProcessor processor;
    // Both references reach into the processor, so it has to stay declared above them: members are
    // built in the order of their declaration.
    juce::AudioProcessorValueTreeState& state = processor.parameterState;
    PresetManager& presets = *processor.presetManager;
};
} // namespace

TEST_F (PresetBoxTest, IsBuiltFromTheListAndFourButtonsFollowingName)
{
    GlobalPresetBox box (state, presets);

    EXPECT_EQ (box.title, "PRESETS");
    EXPECT_EQ (box.propertyName, "Name");
    EXPECT_EQ (box.parameterIds, expected::presetParameterIds);
    EXPECT_EQ (box.presetTemplate.getType().toString(), "Parameters");
    EXPECT_TRUE (box.idSuffix.isEmpty());
    ASSERT_NE (box.propertyClient, nullptr);

    // The order is checked along with the number, since the order of the children is also the
    // order in which they are painted.
    const juce::Component* expectedChildren[] { &box.comboBox, &box.previousButton, &box.nextButton, &box.saveButton, &box.deleteButton };
    ASSERT_EQ (box.getNumChildComponents(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box.getChildComponent (i), expectedChildren[i]) << i;
        EXPECT_TRUE (expectedChildren[i]->isVisible()) << i;
    }

    EXPECT_EQ (box.comboBox.findColour (juce::ComboBox::textColourId), juce::Colours::white);
    EXPECT_EQ (box.comboBox.getTextWhenNothingSelected(), "Default");
    for (auto* button : { &box.previousButton, &box.nextButton, &box.saveButton, &box.deleteButton })
        EXPECT_TRUE (button->getTriggeredOnMouseDown());
    EXPECT_EQ (box.comboBox.getText(), "Default Preset");
    EXPECT_EQ (box.comboBox.getSelectedId(), 1);
}

TEST_F (PresetBoxTest, ListsHeadingFactoryPresetsSeparatorAndNaturallySortedUserPresets)
{
    // These names tell the two sort orders apart. Plain sorting would put Preset 10 ahead of any
    // Preset 2 and the lower-case name last; natural sorting compares 2 and 10 as numbers and
    // ignores case.
    writeUserPreset ("Preset 10", 0.1f);
    writeUserPreset ("preset 2", 0.2f);
    writeUserPreset ("Preset 1", 0.3f);
    // A preset in a subfolder and a file of another kind, neither of which may appear in the list.
    writeUserPreset ("Hidden", 0.4f, PresetManager::userDirectory.getChildFile ("Sub"));
    ASSERT_TRUE (PresetManager::userDirectory.getChildFile ("Notes.txt").replaceWithText ("not a preset"));

    GlobalPresetBox box (state, presets);

    auto expected = PresetManager::factoryPresetNames;
    expected.addArray (juce::StringArray { "Preset 1", "preset 2", "Preset 10" });
    EXPECT_EQ (itemTexts (box.comboBox), expected);
    // Ids are the position plus one, because a combo box keeps 0 for no selection. Other tests
    // turn a factory name's index into its id by this rule.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (box.comboBox.getItemId (i), i + 1) << i;

    // The heading and the separator are entries of the menu but not items.
    juce::StringArray entries;
    for (juce::PopupMenu::MenuItemIterator it (*box.comboBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.isSectionHeader ? "[" + item.text + "]" : item.isSeparator ? "---" : item.text);
    }
    auto expectedEntries = juce::StringArray { "[PRESETS]" };
    expectedEntries.addArray (PresetManager::factoryPresetNames);
    expectedEntries.add ("---");
    expectedEntries.addArray (juce::StringArray { "Preset 1", "preset 2", "Preset 10" });
    EXPECT_EQ (entries, expectedEntries);
}

// A file the store will not offer shows where the user looks for presets, so that it is not lost
// unseen: greyed, never chosen, its name on one line with why, below the presets.
TEST_F (PresetBoxTest, ShowsFilesTheStoreRefusesGreyedBelowTheUserPresets)
{
    writeUserPreset ("Preset 2", 0.2f);
    writeUserPreset ("Preset 10", 0.1f);

    // Preset names whose files the store refuses, and their entries in the order the list shows them.
    const std::pair<juce::String, juce::String> refused[] {
       #if ! JUCE_WINDOWS // names Windows cannot hold, which only another system's copy brings
        { "CON", "CON.preset (Windows keeps its name for a device)" },
        { "line\nbreak", "line?break.preset (its name contains one of < > : \" / \\ | ? *, a tab or a line break)" },
       #endif
        { "x.", "x..preset (its name ends with a space or a dot)" },
        { "y ", "y .preset (its name ends with a space or a dot)" },
    };
    // Written in an order unlike the list's, so the folder's order cannot pass for the sorted one.
    for (auto c = std::rbegin (refused); c != std::rend (refused); ++c)
        writeUserPreset (c->first, 0.9f);

    GlobalPresetBox box (state, presets);

    juce::StringArray entries;
    for (juce::PopupMenu::MenuItemIterator it (*box.comboBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        // The prefix puts the enabled state into the text, so one comparison of lists covers
        // order, wording and greying together.
        entries.add (item.isSectionHeader ? "[" + item.text + "]" : item.isSeparator ? "---" : (item.isEnabled ? "" : "(greyed) ") + item.text);
    }
    auto expected = juce::StringArray { "[PRESETS]" };
    expected.addArray (PresetManager::factoryPresetNames);
    expected.addArray (juce::StringArray { "---", "Preset 2", "Preset 10", "---", "(greyed) Can't load until renamed:" });
    for (const auto& [name, entry] : refused)
        expected.add ("(greyed) " + entry);
    EXPECT_EQ (entries, expected);

    // Never chosen: the keys stop at the last preset and the buttons step past the files.
    box.comboBox.setText ("Preset 2", juce::dontSendNotification);
    // The same name stands here twice on purpose: the first press goes from Preset 2 to Preset 10,
    // and the second finds no preset further down and stays.
    for (const auto* shown : { "Preset 10", "Preset 10" })
    {
        box.comboBox.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_EQ (box.comboBox.getText(), shown);
    }
    // Next from the last preset wraps to the first one, past the greyed entries that stand between
    // them and the end of the menu.
    pressCentre (box.nextButton);
    EXPECT_EQ (storedName(), "Default Preset");

    // Greyed as the editor's look draws the menu: no full white in the text and no outline under
    // the mouse, where a preset's entry has both.
    CustomLookAndFeel lookAndFeel;
    // Needed before drawing: the count of outline pixels below looks for a colour with far more
    // red than green.
    lookAndFeel.accentColour = PanelDesign::accentColour;
    for (juce::PopupMenu::MenuItemIterator it (*box.comboBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader || item.isSeparator)
            continue;

        SCOPED_TRACE (item.text);
        // Starts out transparent, so any pixel with some alpha was put there by the entry.
        juce::Image image (juce::Image::ARGB, 400, 20, true);
        {
            juce::Graphics g (image);
            // The flags after the area stand for separator, active, highlighted, ticked and
            // submenu. Highlighted is true for every entry, so a greyed one is drawn as if under
            // the mouse and still must not get the outline.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 400, 20 }, false, item.isEnabled, true, false, false, item.text, {}, nullptr, nullptr);
        }
        int textPixels = 0, whitePixels = 0, outlinePixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // White and grey have equal red and green, which is how text is told from the
                // outline. A text pixel at full alpha counts as full white, which the see-through
                // text of a greyed entry does not reach. An outline pixel needs red above green by
                // more than 0x40, or 64 of 255.
                const auto isText = pixel.getAlpha() > 0 && pixel.getRed() == pixel.getGreen();
                textPixels += isText ? 1 : 0;
                whitePixels += isText && pixel.getAlpha() == 0xff ? 1 : 0;
                outlinePixels += pixel.getAlpha() > 0 && pixel.getRed() > pixel.getGreen() + 0x40 ? 1 : 0;
            }
        }
        EXPECT_GT (textPixels, 0) << "the text is there to read";
        // One comparison serves both kinds of entry: an enabled one must have such pixels, a
        // greyed one must have none.
        EXPECT_EQ (whitePixels > 0, item.isEnabled);
        EXPECT_EQ (outlinePixels > 0, item.isEnabled);
    }
}

TEST_F (PresetBoxTest, MissingUserFolderLeavesOnlyTheFactoryPart)
{
    ASSERT_TRUE (PresetManager::userDirectory.deleteRecursively());
    GlobalPresetBox box (state, presets);
    EXPECT_EQ (itemTexts (box.comboBox), PresetManager::factoryPresetNames);
    // The folder is put back, so that whatever runs next in the same process finds it there again.
    ASSERT_TRUE (PresetManager::userDirectory.createDirectory());
}

TEST_F (PresetBoxTest, LaysOutButtonsAroundTheList)
{
    using R = juce::Rectangle<int>;
    struct Case { int width, height; R previous, next, list, save, remove; };
    // A button is as wide as the strip is high. Previous and next are cut from the left, then
    // delete and after it save from the right, and the list gets the rest: 371 - 4 x 20 = 291. In
    // a strip too narrow for all, the later ones lose first. At 100 x 30 the left pair takes 60,
    // delete takes 30 of the remaining 40, save keeps 10 and the list has nothing.
    const Case cases[] {
        { 371, 20, { 0, 0, 20, 20 }, { 20, 0, 20, 20 }, { 40, 0, 291, 20 }, { 331, 0, 20, 20 }, { 351, 0, 20, 20 } },
        { 100, 30, { 0, 0, 30, 30 }, { 30, 0, 30, 30 }, { 60, 0, 0, 30 }, { 60, 0, 10, 30 }, { 70, 0, 30, 30 } },
        { 50, 20, { 0, 0, 20, 20 }, { 20, 0, 20, 20 }, { 40, 0, 0, 20 }, { 40, 0, 0, 20 }, { 40, 0, 10, 20 } },
        { 10, 20, { 0, 0, 10, 20 }, { 10, 0, 0, 20 }, { 10, 0, 0, 20 }, { 10, 0, 0, 20 }, { 10, 0, 0, 20 } },
    };

    GlobalPresetBox box (state, presets);
    for (const auto& c : cases)
    {
        box.setSize (c.width, c.height);
        EXPECT_EQ (box.previousButton.getBounds(), c.previous) << c.width << "x" << c.height;
        EXPECT_EQ (box.nextButton.getBounds(), c.next) << c.width << "x" << c.height;
        EXPECT_EQ (box.comboBox.getBounds(), c.list) << c.width << "x" << c.height;
        EXPECT_EQ (box.saveButton.getBounds(), c.save) << c.width << "x" << c.height;
        EXPECT_EQ (box.deleteButton.getBounds(), c.remove) << c.width << "x" << c.height;
    }
}

TEST_F (PresetBoxTest, EveryPresetParameterButBypassMarksThePresetOnce)
{
    presets.loadPreset ("Keys Heaven");
    GlobalPresetBox box (state, presets);

    for (const auto* parameter : state.processor.getParameters())
    {
        const auto id = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
        // Loading the preset again and refreshing the list gives each parameter an unmarked start.
        // Without this, the mark left by one parameter would hide that the next one fails to set
        // it.
        presets.loadPreset ("Keys Heaven");
        box.loadPresetList();
        ASSERT_EQ (box.comboBox.getText(), "Keys Heaven");

        change (id);
        // The change has only scheduled the marker. This runs the waiting update at once, without
        // a message loop.
        box.handleUpdateNowIfNeeded();
        // The second change meets a preset that is already marked and must not add another
        // asterisk.
        change (id);
        box.handleUpdateNowIfNeeded();

        // Bypass is the one exception. The text and the flag are both checked for it, since either
        // could be set without the other.
        const auto marks = id != "Bypass";
        EXPECT_EQ (box.comboBox.getText(), marks ? "Keys Heaven*" : "Keys Heaven") << id;
        EXPECT_EQ (presets.isDirty.load(), marks) << id;
    }
}

TEST_F (PresetBoxTest, ChangeFromAnotherThreadMarksOnTheMessageThread)
{
    presets.loadPreset ("Keys Heaven");
    GlobalPresetBox box (state, presets);

    std::thread audio ([this] { change ("Drive"); });
    // The thread has finished before the text is read, so the unmarked name shows that the change
    // did no more than schedule an update. Components belong to the message thread, and the
    // asterisk appears once that thread dispatches.
    audio.join();
    EXPECT_EQ (box.comboBox.getText(), "Keys Heaven");

    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == "Keys Heaven*"; }));
    EXPECT_TRUE (presets.isDirty);
}

TEST_F (PresetBoxTest, NoMarkerForAnEmptyTextOrWhileLoading)
{
    GlobalPresetBox box (state, presets);

    // With no name on show there is nothing to mark: the change must give neither a lone asterisk
    // nor a set flag.
    box.comboBox.setText ({}, juce::dontSendNotification);
    change ("Drive");
    box.handleUpdateNowIfNeeded();
    EXPECT_TRUE (box.comboBox.getText().isEmpty());
    EXPECT_FALSE (presets.isDirty);

    // Choosing an item loads its preset, which may move many parameters in one go. These changes
    // must not pass for the user's own, so after the pending work has run the name is bare and the
    // flag is off.
    box.comboBox.setSelectedId (PresetManager::factoryPresetNames.indexOf ("Master Twang") + 1, juce::sendNotificationSync);
    box.handleUpdateNowIfNeeded();
    EXPECT_EQ (box.comboBox.getText(), "Master Twang");
    EXPECT_FALSE (presets.isDirty);
    // Nothing may be left waiting, or the marker would turn up later, once the message loop runs.
    EXPECT_FALSE (box.isUpdatePending());
}

// A host's preset menu hands the plug-in the block its preset files hold: with the window open, the
// strip shows the chosen preset as if the strip itself had applied it, without the marker.
TEST_F (PresetBoxTest, PresetChosenInTheHostsMenuShowsWithoutTheMarker)
{
    presets.loadPreset ("Keys Heaven");
    GlobalPresetBox box (state, presets);
    // Starts from a marked preset, so that both the new name and the missing asterisk have to come
    // from the host's block.
    change ("Width");
    box.handleUpdateNowIfNeeded();
    ASSERT_EQ (box.comboBox.getText(), "Keys Heaven*");

    juce::MemoryBlock hostPreset;
    StateBlock::write (PresetManager::readFactoryPreset ("Vocal Concert hall"), "Vocal Concert hall", false, hostPreset);
    processor.setStateInformation (hostPreset.getData(), (int) hostPreset.getSize());

    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == "Vocal Concert hall"; })) << box.comboBox.getText();
    // Runs once more after the name has settled: an update left over from the restored parameters
    // would add the asterisk at this point.
    box.handleUpdateNowIfNeeded();
    EXPECT_EQ (box.comboBox.getText(), "Vocal Concert hall");
    EXPECT_FALSE (presets.isDirty);
    EXPECT_FALSE (box.isUpdatePending());
}

TEST_F (PresetBoxTest, ReopenedBoxShowsTheMarkerAgain)
{
    presets.loadPreset ("Keys Heaven");
    {
        GlobalPresetBox box (state, presets);
        change ("Width");
        box.handleUpdateNowIfNeeded();
        ASSERT_EQ (box.comboBox.getText(), "Keys Heaven*");
    }

    GlobalPresetBox reopened (state, presets);
    // The name in the state carries no marker, so a new box shows it bare at first. Its first
    // update adds the asterisk from the preset manager's flag, which outlived the box that set it.
    EXPECT_EQ (reopened.comboBox.getText(), "Keys Heaven");
    reopened.handleUpdateNowIfNeeded();
    EXPECT_EQ (reopened.comboBox.getText(), "Keys Heaven*");
}

TEST_F (PresetBoxTest, BareNameIsTheTextUpToItsLastMarker)
{
    // The cut is made at the last asterisk, and everything from there on is dropped. That is why
    // A*B* keeps its inner asterisk while A*B comes back as A; a text without one is returned
    // whole.
    const std::pair<const char*, const char*> cases[] {
        { "Keys Heaven*", "Keys Heaven" }, { "Keys Heaven", "Keys Heaven" }, { "A*B", "A" },
        { "A*B*", "A*B" }, { "*", "" }, { "", "" },
    };
    for (const auto& [text, bare] : cases)
        EXPECT_EQ (BasePresetBox::bareName (text), bare) << text;
}

TEST_F (PresetBoxTest, NameEndingInAMarkerIsNeverMarkedAgain)
{
    state.state.setProperty (Names::Preset, "Odd*", nullptr);
    GlobalPresetBox box (state, presets);
    // A text that already ends in an asterisk reads as marked. The change below therefore adds
    // nothing and leaves the flag off.
    ASSERT_EQ (box.comboBox.getText(), "Odd*");

    change ("Drive");
    box.handleUpdateNowIfNeeded();
    EXPECT_EQ (box.comboBox.getText(), "Odd*");
    EXPECT_FALSE (presets.isDirty);
}

TEST_F (PresetBoxTest, PreviousAndNextWrapThroughTheListOrder)
{
    // Written in an order unlike the list's, so the folder's order cannot pass for the sorted one.
    writeUserPreset ("preset 2", 0.2f);
    writeUserPreset ("Preset 10", 0.1f);
    writeUserPreset ("Preset 1", 0.3f);

    struct Case { const char* shown; bool next; const char* expected; };
    // The list is a ring: the factory presets, then the user's in natural order, then the first
    // factory preset again. The marker is left out when the shown name is looked up. A name that
    // is not found, be it unknown, empty or in another letter case, has no position, so next
    // starts at the first preset and previous at the last.
    const Case cases[] {
        { "Default Preset", true, "Quorrel Studios West - Acoustic Shimmer - KL" },
        { "Default Preset", false, "Preset 10" },
        { "Quorrel Studios West - Acoustic Shimmer - KL", false, "Default Preset" },
        { "Vocals - Marovine twang", true, "Preset 1" },
        { "Preset 1", false, "Vocals - Marovine twang" },
        { "Preset 1", true, "preset 2" },
        { "preset 2", true, "Preset 10" },
        { "Preset 10", false, "preset 2" },
        { "Preset 10", true, "Default Preset" },
        { "Keys Heaven*", true, "Master Twang" },
        { "Keys Heaven*", false, "Keys - Fuzzy Dream" },
        { "keys heaven", true, "Default Preset" },
        { "Nothing Like It", true, "Default Preset" },
        { "Nothing Like It", false, "Preset 10" },
        { "", true, "Default Preset" },
        { "", false, "Preset 10" },
    };

    GlobalPresetBox box (state, presets);
    for (const auto& c : cases)
    {
        // Loads a preset that no row expects, so a press without effect would leave a wrong name
        // in the state. The text set after it differs from the loaded preset, which shows that
        // stepping starts from the shown text and not from the stored name.
        presets.loadPreset ("Roomy vocals");
        box.comboBox.setText (c.shown, juce::dontSendNotification);
        // Set by hand, so that finding it off afterwards shows the step cleared it.
        presets.isDirty = true;

        pressCentre (c.next ? box.nextButton : box.previousButton);

        EXPECT_EQ (box.comboBox.getText(), c.expected) << c.shown << (c.next ? " next" : " previous");
        EXPECT_EQ (storedName(), c.expected) << c.shown << (c.next ? " next" : " previous");
        EXPECT_FALSE (presets.isDirty) << c.shown;
    }

    presets.loadPreset ("Default Preset");
    // The step has to load values as well as names. After the last factory preset comes Preset 1,
    // which was written with 0.3 above, and that is the Drive expected here.
    box.comboBox.setText ("Vocals - Marovine twang", juce::dontSendNotification);
    pressCentre (box.nextButton);
    EXPECT_NEAR (value ("Drive"), 0.3f, 1.0e-6f);
}

TEST_F (PresetBoxTest, ChoosingTheMarkedPresetAgainReloadsItAndClearsTheMarker)
{
    GlobalPresetBox box (state, presets);
    const auto keysHeaven = PresetManager::factoryPresetNames.indexOf ("Keys Heaven") + 1;
    box.comboBox.setSelectedId (keysHeaven, juce::sendNotificationSync);
    const auto presetDrive = value ("Drive");
    ASSERT_EQ (storedName(), "Keys Heaven");

    change ("Drive");
    box.handleUpdateNowIfNeeded();
    ASSERT_EQ (box.comboBox.getText(), "Keys Heaven*");
    // The marked text matches no item, so the box reports id 0. Choosing the same preset again is
    // then a change of selection, which the box passes on.
    EXPECT_EQ (box.comboBox.getSelectedId(), 0);
    ASSERT_NE (value ("Drive"), presetDrive);

    box.comboBox.setSelectedId (keysHeaven, juce::sendNotificationSync);
    EXPECT_EQ (box.comboBox.getText(), "Keys Heaven");
    EXPECT_FLOAT_EQ (value ("Drive"), presetDrive);
    EXPECT_FALSE (presets.isDirty);
}

// A replaced state is shown from the message thread: its name, and the marker when the restored
// preset was modified.
TEST_F (PresetBoxTest, FollowsNameAndShowsAReplacedStatesNameWithItsMarker)
{
    GlobalPresetBox box (state, presets);

    state.state.setProperty (Names::Preset, "Renamed", nullptr);
    // A change in the tree reaches the box by an asynchronous message, so the loop has to run
    // before the text can follow.
    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == "Renamed"; }));

    auto restored = state.copyState();
    restored.setProperty (Names::Preset, "Restored", nullptr);
    // Set before the state is replaced, because the box looks at the flag when it comes to show
    // the new name.
    presets.isDirty = true;
    state.replaceState (restored);
    // Two stages are told apart here. The client's value already refers to the new tree when
    // replaceState returns, while the text waits for the message thread; the loop below brings the
    // name and the marker together.
    EXPECT_EQ (box.comboBox.getText(), "Renamed");
    EXPECT_EQ (box.propertyClient->value.toString(), "Restored");
    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == "Restored*"; })) << box.comboBox.getText();

    // Without the flag a later name is shown bare, and a further update must not bring the old
    // asterisk back.
    presets.isDirty = false;
    state.state.setProperty (Names::Preset, "Later", nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == "Later"; }));
    box.handleUpdateNowIfNeeded();
    EXPECT_EQ (box.comboBox.getText(), "Later");
    EXPECT_FALSE (presets.isDirty);
}

TEST_F (PresetBoxTest, MissingNameIsCreatedEmptyAndShowsDefault)
{
    state.state.removeProperty (Names::Preset, nullptr);
    GlobalPresetBox box (state, presets);

    // The box adds the missing property as an empty string, which gives its client something to
    // follow. An empty name selects no item, so the box falls back on its text for nothing
    // selected, Default.
    ASSERT_TRUE (state.state.hasProperty (Names::Preset));
    EXPECT_TRUE (state.state.getProperty (Names::Preset).isString());
    EXPECT_TRUE (box.comboBox.getText().isEmpty());
    EXPECT_EQ (box.comboBox.getSelectedId(), 0);
}

TEST_F (PresetBoxTest, PropertyClientReportsOnlyItsOwnValue)
{
    Parameters::PropertyClient client (state, "Colour");
    // The client creates a property that the state lacks, in the state's own tree, so code that
    // reads it later finds a string and not a void value.
    EXPECT_TRUE (state.state.getProperty ("Colour").isString());

    int calls = 0;
    juce::String reported;
    client.onChange = [&] (juce::Value v) { ++calls; reported = v.toString(); };

    // Called by hand with a value that has nothing to do with the property. The client has to
    // compare the source and stay silent, or it would report a text that is not its own.
    juce::Value unrelated ("elsewhere");
    client.valueChanged (unrelated);
    EXPECT_EQ (calls, 0);

    state.state.setProperty ("Colour", "blue", nullptr);
    // Value listeners are told by a later message, so the count rises only after the loop has run.
    ASSERT_TRUE (dispatchUntil ([&] { return calls > 0; }));
    EXPECT_EQ (reported, "blue");
}

TEST_F (PresetBoxTest, PropertyClientWithoutANameBindsNothing)
{
    const auto before = state.copyState();
    Parameters::PropertyClient client (state, {});

    EXPECT_TRUE (client.value.getValue().isVoid());
    // An empty name must not leave a trace in the state: no property is created, and the client's
    // value stays void even when another property changes later.
    EXPECT_TRUE (state.state.isEquivalentTo (before));
    state.state.setProperty (Names::Preset, "Anything", nullptr);
    EXPECT_TRUE (client.value.getValue().isVoid());
}

namespace
{
// Preset names of 10, 40 and 120 characters; whether the strip and a list as wide as the strip
// show them whole ("either" for a name near the room's width).
struct LongName
{
    const char* name;
    std::optional<bool> wholeInTheStrip;
};
const LongName longNames[] {
    { "Warm Halls", true },
    { "My very long preset name for the showers", std::nullopt },
    { "Keys through the small plate, then a long dim hall that I sounded better in the shower with, kept for the second session", false },
};

// The embedded display font has no ellipsis glyph of its own, so its texts are shortened with three dots.
constexpr auto dots = "...";

// A text as drawn glyphs show it: the framework draws no glyph for a space.
juce::String asDrawn (const juce::String& text) { return text.removeCharacters (" "); }

// What a shown text keeps of the whole one: all of it, or fewer characters with its start, the
// ellipsis, its end and its trailing marker.
void expectWholeOrShortened (const juce::String& shown, const juce::String& whole, const juce::String& ellipsis)
{
    // A whole text needs no further check. Everything below is about a text that has been cut.
    if (shown == whole)
        return;

    // The marker comes off first, so that the last four characters belong to the name itself. Keys
    // Heaven* cut short would have to end in aven*, and not in ven* alone.
    const juce::String marker = whole.endsWithChar ('*') ? "*" : "";
    const auto name = whole.dropLastCharacters (marker.length());
    EXPECT_LT (shown.length(), whole.length()) << shown;
    EXPECT_TRUE (shown.startsWith (name.substring (0, 4))) << shown;
    EXPECT_TRUE (shown.contains (ellipsis)) << shown;
    EXPECT_TRUE (shown.endsWith (name.getLastCharacters (4) + marker)) << shown;
}

// The one run of text drawn, in the drawing's coordinates.
const TextAudit::Text* onlyText (const std::vector<TextAudit::Text>& texts)
{
    // Null for no text as well as for several, so the caller's null check also catches a name
    // drawn twice or in pieces. The pointer leads into texts, which has to stay alive while it is
    // used.
    return texts.size() == 1 ? &texts.front() : nullptr;
}
} // namespace

TEST (ShortenedText, KeepsTheStartTheEndAndTheMarkerWithinTheWidth)
{
    CustomLookAndFeel lookAndFeel;
    struct FontCase { juce::Font font; juce::String ellipsis; };
    // The ellipsis depends on the font: one case expects three dots, the other the single
    // character U+2026. Both have to obey the same rules for width, start, end and marker.
    const FontCase fonts[] {
        { lookAndFeel.withEmbeddedTypeface (juce::Font (15.0f)).withExtraKerningFactor (0.15f), dots },
        { juce::Font ("DejaVu Sans", 15.0f, juce::Font::plain), juce::String::charToString (0x2026) },
    };

    for (const auto& [font, ellipsis] : fonts)
        for (const auto& [name, wholeInTheStrip] : longNames)
            for (const auto* marker : { "", "*" })
                for (const auto width : { 120.0f, 281.0f, 2000.0f })
                {
                    const auto whole = juce::String (name) + marker;
                    SCOPED_TRACE (font.getTypefaceName() + ", " + whole + " in " + juce::String (width));
                    const auto shown = ShortenedText::inMiddle (whole, font, width);

                    EXPECT_LT (font.getStringWidthFloat (shown), width);
                    // The text stays whole exactly when it is narrower than the room. One that is
                    // precisely as wide counts as too wide, in keeping with the strict comparison
                    // above.
                    EXPECT_EQ (shown == whole, font.getStringWidthFloat (whole) < width);
                    expectWholeOrShortened (shown, whole, ellipsis);
                }
}

TEST (ShortenedText, ANarrowerRoomNeverShowsMoreAndKeepsTheMarkerWhileItFits)
{
    CustomLookAndFeel lookAndFeel;
    const auto font = lookAndFeel.withEmbeddedTypeface (juce::Font (15.0f));
    const auto whole = juce::String (longNames[2].name) + "*";

    auto previous = whole;
    // Takes the room down from 400 in steps of 3. The last width is 1, where not even the asterisk
    // fits, so the result after the loop is empty.
    for (auto width = 400.0f; width >= 0.0f; width -= 3.0f)
    {
        const auto shown = ShortenedText::inMiddle (whole, font, width);
        SCOPED_TRACE (shown + " in " + juce::String (width));

        EXPECT_LE (shown.length(), previous.length());
        EXPECT_TRUE (shown.isEmpty() || font.getStringWidthFloat (shown) < width);
        // The marker is the last thing to be given up: it stays for as long as an asterisk on its
        // own would fit, even when no letter of the name is left beside it.
        EXPECT_EQ (shown.endsWithChar ('*'), font.getStringWidthFloat ("*") < width);
        previous = shown;
    }
    EXPECT_TRUE (previous.isEmpty());
}

TEST (ShortenedText, EmptyTextStaysEmpty)
{
    // Nothing to show stays nothing, with no room and with plenty: an ellipsis must not stand in
    // for an empty name.
    EXPECT_TRUE (ShortenedText::inMiddle ({}, juce::Font (15.0f), 0.0f).isEmpty());
    EXPECT_TRUE (ShortenedText::inMiddle ({}, juce::Font (15.0f), 100.0f).isEmpty());
}

namespace
{
struct PresetStripTest : WindowFixture
{
    // Looked up on each call and not stored, because a test may replace the editor, and a kept
    // reference would then point at a destroyed box.
    GlobalPresetBox& strip() { return panel().getPresetBox(); }

    // Shows the name as the state names it, marked as changed when asked.
    void showName (const juce::String& name, bool marked)
    {
        // Cleared before the name changes. With the flag still on from an earlier call, the new
        // name could appear with its asterisk, and the wait for the bare name would run out.
        processor.presetManager->isDirty = false;
        processor.parameterState.state.setProperty (Names::Preset, name, nullptr);
        ASSERT_TRUE (waitUntil ([&] { return strip().comboBox.getText() == name; }));
        if (! marked)
            return;

        // Marks the name the way a user does, by moving a parameter to the other half of its
        // range, and then runs the waiting update at once.
        auto& drive = parameter (Parameters::ids.Drive);
        drive.setValueNotifyingHost (drive.getValue() < 0.5f ? 1.0f : 0.0f);
        strip().handleUpdateNowIfNeeded();
    }

    // The open list's window, once the framework has put it on the screen.
    static juce::Component* openList()
    {
        // An open menu is a desktop window of its own and not a child of the editor, so it is
        // searched for among the desktop's windows by the name the framework gives it. Null means
        // that no list is showing, which is also what a test waits for after closing one.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isShowing())
                return window;
        return nullptr;
    }
};
} // namespace

// The text stays whole, as the preset flows read it; only what is drawn is shortened, never
// squashed, and the tooltip reads the name whole with what its marker means.
TEST_F (PresetStripTest, LongNameIsDrawnShortenedInItsMiddleAndReadWholeInTheTooltip)
{
    auto& list = strip().comboBox;
    for (const auto& [name, wholeInTheStrip] : longNames)
        for (const auto marked : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (marked ? " (changed)" : ""));
            showName (name, marked);
            const auto whole = juce::String (name) + (marked ? "*" : "");

            EXPECT_EQ (list.getText(), whole);
            // Two lines are expected: the name, with the word changed in brackets where the text
            // has its asterisk, and a line of help.
            const auto tooltip = juce::StringArray::fromLines (list.getTooltip());
            ASSERT_EQ (tooltip.size(), 2) << list.getTooltip();
            EXPECT_EQ (tooltip[0], juce::String (name) + (marked ? " (changed)" : ""));
            EXPECT_TRUE (tooltip[1].startsWith ("Preset: ")) << tooltip[1];

            const auto texts = TextAudit::of (strip());
            const auto* drawn = onlyText (texts);
            ASSERT_NE (drawn, nullptr) << texts.size() << " texts";
            // A scale of 1 means that the glyphs are drawn at their natural width. The framework
            // can squeeze text sideways to make it fit, and this is where that would show.
            EXPECT_FLOAT_EQ (drawn->widthScale, 1.0f);
            EXPECT_TRUE (list.getBounds().toFloat().contains (drawn->bounds)) << drawn->bounds.toString();
            // A name near the limit carries no expectation of its own, as it may come out either
            // way. The check that follows still holds it to being whole or properly shortened.
            if (wholeInTheStrip.has_value())
            {
                EXPECT_EQ (drawn->text == asDrawn (whole), *wholeInTheStrip) << drawn->text;
            }
            expectWholeOrShortened (drawn->text, asDrawn (whole), dots);
        }

    // Taken after the loop, so it shows the last case: the longest name, marked as changed, with a
    // margin of ten units around the strip and at twice the size.
    ASSERT_TRUE (keepAsPicture (editor->createComponentSnapshot (PanelDesign::presetBox.bounds.expanded (10), true, 2.0f),
                                "strip-long-name.png"));
}

TEST_F (PresetStripTest, TooltipFollowsTheNameChosenInTheListAndTheEmptyName)
{
    auto& list = strip().comboBox;
    showName ("Keys Heaven", true);
    ASSERT_EQ (juce::StringArray::fromLines (list.getTooltip())[0], "Keys Heaven (changed)");

    // Choosing an item loads a preset, so the tooltip has to change its name and drop the word
    // changed in the same step.
    list.setSelectedId (list.getItemId (PresetManager::factoryPresetNames.indexOf ("Master Twang")), juce::sendNotificationSync);
    EXPECT_EQ (juce::StringArray::fromLines (list.getTooltip())[0], "Master Twang");

    showName ({}, false);
    // With an empty name the first line falls back on the text the box itself shows when nothing
    // is selected, so strip and tooltip agree.
    EXPECT_EQ (juce::StringArray::fromLines (list.getTooltip())[0], list.getTextWhenNothingSelected());
}

// A state the host gave and the plug-in refused whole is said in the strip's tooltip, under the
// name, in a window open then or opened later, until the next change: a preset chosen in the
// strip, a knob turned.
TEST_F (PresetStripTest, TooltipSaysAStateWasRefusedWholeUntilTheNextChange)
{
    // A change that must take the refusal out of the tooltip. It is given the fixture and looks up
    // the strip when called, because by then the window has been replaced.
    struct Case
    {
        const char* name;
        std::function<void (PresetStripTest&)> change;
    };
    const Case cases[] = {
        { "a preset chosen in the strip", [] (PresetStripTest& test)
          {
              auto& list = test.strip().comboBox;
              list.setSelectedId (list.getItemId (PresetManager::factoryPresetNames.indexOf ("Master Twang")), juce::sendNotificationSync);
          } },
        { "a knob turned", [] (PresetStripTest& test)
          {
              auto& drive = test.parameter (Parameters::ids.Drive);
              drive.setValueNotifyingHost (drive.getValue() < 0.5f ? 1.0f : 0.0f);
          } },
    };
    // Half of a whole state: the header is still complete, but the XML breaks off in the middle,
    // so the block cannot be parsed and is refused.
    const auto truncated = [this]
    {
        juce::MemoryBlock whole;
        processor.getStateInformation (whole);
        return juce::MemoryBlock (whole.getData(), whole.getSize() / 2);
    }();
    const auto refusal = StateBlock::refusalOf (StateBlock::read (truncated.getData(), truncated.getSize()));
    const auto tooltipLines = [this] { return juce::StringArray::fromLines (strip().comboBox.getTooltip()); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        showName ("Keys Heaven", false);
        // The refusal text must be gone before a round begins, or a line left from the round
        // before would pass for the new one.
        ASSERT_FALSE (tooltipLines().contains (refusal));

        processor.setStateInformation (truncated.getData(), (int) truncated.getSize());
        // The third line is the refusal, which comes between the name and the help. The shown name
        // stays what it was, since a refused state changes nothing.
        ASSERT_TRUE (waitUntil ([&] { return tooltipLines().size() == 3; })) << strip().comboBox.getTooltip();
        EXPECT_EQ (tooltipLines()[0], "Keys Heaven");
        EXPECT_EQ (tooltipLines()[1], refusal);
        EXPECT_TRUE (tooltipLines()[2].startsWith ("Preset: ")) << tooltipLines()[2];
        EXPECT_EQ (strip().comboBox.getText(), "Keys Heaven");

        // A window opened afterwards says it as well.
        editor.reset();
        // The old window is destroyed by now, so the new one can learn of the refusal only from
        // the processor. No message loop runs before the check: the line has to be there from the
        // start.
        editor = std::make_unique<MarovineVerbAudioProcessorEditor> (processor);
        EXPECT_EQ (tooltipLines()[1], refusal);

        c.change (*this);
        EXPECT_TRUE (waitUntil ([&] { return ! tooltipLines().contains (refusal); })) << strip().comboBox.getTooltip();
        // Back to the name and the help, so the refusal has left no empty line behind.
        EXPECT_EQ (tooltipLines().size(), 2) << strip().comboBox.getTooltip();
    }
}

// An LV2 host may give the state on a thread of its own: the refusal still reaches the window, on
// the message thread.
TEST_F (PresetStripTest, AStateRefusedOnAnotherThreadIsSaidInTheWindow)
{
    // The quote after Lost is missing, so the text does not parse as XML and is refused.
    const auto broken = blockWithText ("<Parameters Name=\"Lost></Parameters>");
    std::thread host ([&] { processor.setStateInformation (broken.getData(), (int) broken.getSize()); });
    // By here the processor has refused the block. What remains is the message that carries the
    // news to the window, and the wait below lets it through.
    host.join();

    const auto refusal = StateBlock::refusalOf (StateBlock::read (broken.getData(), broken.getSize()));
    EXPECT_TRUE (waitUntil ([&] { return juce::StringArray::fromLines (strip().comboBox.getTooltip()).contains (refusal); }))
        << strip().comboBox.getTooltip();
}

// An item as wide as the framework asks for shows its name whole; a narrower one shortens it in
// its middle; neither squashes it.
TEST (PresetListItem, ShowsEveryNameWholeOrShortenedInItsMiddleNeverSquashed)
{
    CustomLookAndFeel lookAndFeel;
    lookAndFeel.accentColour = PanelDesign::accentColour;
    const auto itemHeight = PanelDesign::presetBox.bounds.getHeight();
    // The width of the list in a strip of 371 x 20, once four buttons of 20 have been taken off,
    // as in the layout test.
    const auto stripListWidth = 291;

    for (const auto& [name, wholeInTheStrip] : longNames)
        for (const auto* marker : { "", "*" })
            for (const auto asked : { true, false })
            {
                const auto whole = juce::String (name) + marker;
                int idealWidth = 0, idealHeight = 0;
                lookAndFeel.getIdealPopupMenuItemSize (whole, false, itemHeight, idealWidth, idealHeight);
                // Each text is drawn twice: at the width the look itself asks for, and at the
                // strip's width, where the longest name has to be shortened.
                const auto width = asked ? idealWidth : stripListWidth;
                SCOPED_TRACE (whole + " in " + juce::String (width));

                juce::Image image (juce::Image::ARGB, width, itemHeight, true);
                // Stands in for the image's usual drawing context and keeps the texts drawn
                // through it with their bounds and their horizontal scale, so the test can read
                // words and not pixels.
                TextAudit::RecordingContext context (image);
                {
                    juce::Graphics g (context);
                    lookAndFeel.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, whole, {}, nullptr, nullptr);
                }

                const auto* drawn = onlyText (context.texts);
                ASSERT_NE (drawn, nullptr) << context.texts.size() << " texts";
                EXPECT_FLOAT_EQ (drawn->widthScale, 1.0f);
                EXPECT_GE (drawn->bounds.getX(), 0.0f);
                EXPECT_LE (drawn->bounds.getRight(), (float) width);
                // The framework's ask stops at the widest item a menu is made, inside the window.
                EXPECT_LE (idealWidth, CustomLookAndFeel::widestMenuItem);
                // The whole name is demanded when the item got the width it asked for without
                // reaching the cap, or when the name is known to fit the strip. An empty optional
                // does not equal true, so the name near the limit is not held to it at the
                // narrower width.
                if ((asked && idealWidth < CustomLookAndFeel::widestMenuItem) || wholeInTheStrip == true)
                {
                    EXPECT_EQ (drawn->text, asDrawn (whole));
                }
                expectWholeOrShortened (drawn->text, asDrawn (whole), dots);
            }
}

TEST_F (PresetStripTest, OpenListIsAtLeastTheStripsWidthAndSquashesNoName)
{
    // Emptied here and again at the end, because the presets written below are files that would
    // otherwise turn up in the lists of later tests.
    PresetFixtures::clearUserFolder();
    for (const auto& [name, wholeInTheStrip] : longNames)
        PresetFixtures::writeUserPreset (name, 0.5f);
    // The window and its strip existed before these files were written, so the list has to be read
    // again to contain them.
    strip().loadPresetList();
    showWindow();

    auto& list = strip().comboBox;
    list.showPopup();
    ASSERT_TRUE (waitUntil ([] { return openList() != nullptr; }));
    // Valid while the menu is open. It must not be used after the menus are dismissed below, since
    // the framework deletes the window.
    auto& window = *openList();

    EXPECT_GE (window.getWidth(), list.getWidth());
    EXPECT_LE (window.getWidth(), PanelDesign::designWidth) << "a long name makes the list no wider than the window";
    const auto texts = TextAudit::of (window);
    juce::StringArray drawn;
    for (const auto& text : texts)
    {
        EXPECT_FLOAT_EQ (text.widthScale, 1.0f) << text.text;
        drawn.add (text.text);
    }
    for (const auto& [name, wholeInTheStrip] : longNames)
    {
        SCOPED_TRACE (name);
        // Eight drawn characters are enough to find an entry, because shortening keeps the start
        // of a name. The three names give WarmHall, Myverylo and Keysthro, which differ from one
        // another.
        const auto start = asDrawn (name).substring (0, 8);
        const auto* shown = std::find_if (drawn.begin(), drawn.end(), [&start] (const juce::String& text) { return text.startsWith (start); });
        ASSERT_NE (shown, drawn.end());
        expectWholeOrShortened (*shown, asDrawn (name), dots);
    }

    EXPECT_TRUE (keepAsPicture (window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f), "strip-list.png"));
    // Dismissing alone is not the end of it: the wait makes sure that no list is showing when the
    // test ends, where the next one could take it for its own.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitUntil ([] { return openList() == nullptr; }));
    PresetFixtures::clearUserFolder();
}
