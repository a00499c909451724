// The Time knob's menu of the user's own spaces, as a user meets it in the window: a right click or
// Shift+F10 opens it after the knob's own items without turning the knob, a file dropped on the
// knob asks for its space, a load marks the preset as modified and names the file in the knob's
// tooltip, and a refused file changes nothing and says why.
#include "PluginProcessor.h"
#include "gui/MarovinePanel.h"
#include "gui/PluginEditor.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/WindowFixture.h"
#include "support/GuiEvents.h"

#include <gtest/gtest.h>

namespace
{
struct Item
{
    juce::String text;
    bool enabled;
    // Lets whole menus be compared at once, texts and enabled states together.
    bool operator== (const Item&) const = default;
};

// The items of a menu, and of each submenu under its title.
std::map<juce::String, std::vector<Item>> itemsOf (const juce::PopupMenu& menu)
{
    // Top-level items go under the empty title. The map sorts titles, so the order of submenus is
    // lost, but items keep their order within each.
    std::map<juce::String, std::vector<Item>> items;
    for (juce::PopupMenu::MenuItemIterator entry (menu); entry.next();)
    {
        const auto& item = entry.getItem();
        if (item.subMenu == nullptr)
            items[{}].push_back ({ item.text, item.isEnabled });
        else
            for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
                items[item.text].push_back ({ inner.getItem().text, inner.getItem().isEnabled });
    }
    return items;
}

struct SpaceMenuTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        panel = &WindowFixture::panel();
        timeKnob = panel->findKnob (Parameters::ids.Time);
        ASSERT_NE (timeKnob, nullptr);
        panel->getSpaceMenu().showRefusal = [this] (const juce::String& message) { refusals.add (message); };
        panel->getSpaceMenu().showMenu = [this] (const juce::PopupMenu& menu) { shownMenus.push_back (itemsOf (menu)); };
        timeKnob->showMenu = [this] (const juce::PopupMenu& menu) { shownMenus.push_back (itemsOf (menu)); };
    }

    // A load reads the file in the background and ends on the message thread: with a refusal
    // shown, or with the preset marked modified.
    void loadAndWait (int space, const juce::File& file)
    {
        const auto refusalsBefore = refusals.size();
        panel->getSpaceMenu().load (space, file);
        EXPECT_TRUE (dispatchUntil ([&] { return refusals.size() > refusalsBefore || processor.presetManager->isDirty; }));
    }

    MarovinePanel* panel = nullptr;
    RotaryKnob* timeKnob = nullptr;
    juce::StringArray refusals;
    std::vector<std::map<juce::String, std::vector<Item>>> shownMenus;
};
} // namespace

TEST_F (SpaceMenuTest, OffersEachSpaceALoadAndAWayBackToItsBuiltInResponse)
{
    auto& menu = panel->getSpaceMenu();
    const auto builtIn = itemsOf (menu.createMenu());
    const std::pair<const char*, const char*> spaces[] = { { "Room", "room" }, { "Plate", "plate" }, { "Spring", "spring" }, { "Hall", "hall" } };
    // The view of the spaces first, then a submenu per space.
    ASSERT_EQ (builtIn.size(), std::size (spaces) + 1);
    EXPECT_EQ (builtIn.at ({}).front(), (Item { "Show spaces...", true }));
    for (const auto& [title, space] : spaces)
    {
        SCOPED_TRACE (title);
        const auto& items = builtIn.at (title);
        ASSERT_EQ (items.size(), 3u);
        EXPECT_EQ (items[0].text, juce::String ("Built-in ") + space);
        EXPECT_EQ (items[1].text, "Load impulse response...");
        EXPECT_TRUE (items[1].enabled);
        EXPECT_EQ (items[2].text, juce::String ("Use the built-in ") + space);
        EXPECT_FALSE (items[2].enabled) << "nothing to go back from";
    }

    const auto file = write ("Stairwell.wav", wav (decayingNoise (2, 48000.0, 0.5), 48000.0, 24));
    loadAndWait (2, file);
    const auto loaded = itemsOf (menu.createMenu());
    EXPECT_EQ (loaded.at ("Spring")[0].text, "Stairwell.wav");
    EXPECT_TRUE (loaded.at ("Spring")[2].enabled);
    EXPECT_FALSE (loaded.at ("Plate")[2].enabled);
}

TEST_F (SpaceMenuTest, ALoadMarksThePresetModifiedAndNamesTheFileInTheTooltip)
{
    auto& menu = panel->getSpaceMenu();
    const auto file = write ("Cathedral.aiff", encode (juce::AiffAudioFormat(), decayingNoise (1, 44100.0, 0.5), 44100.0, 16));
    EXPECT_FALSE (processor.presetManager->isDirty);
    EXPECT_FALSE (menu.describe().contains ("Cathedral"));

    loadAndWait (1, file);
    EXPECT_TRUE (processor.presetManager->isDirty);
    EXPECT_TRUE (menu.describe().contains ("Plate: Cathedral.aiff")) << menu.describe();
    EXPECT_TRUE (refusals.isEmpty());

    menu.useBuiltIn (1);
    processor.userSpaces->applyState();
    EXPECT_FALSE (menu.describe().contains ("Cathedral")) << menu.describe();
}

TEST_F (SpaceMenuTest, ARefusedFileChangesNothingAndSaysWhy)
{
    const auto state = processor.parameterState.copyState().toXmlString();
    loadAndWait (0, write ("notes.wav", juce::MemoryBlock ("these are words", 15)));
    loadAndWait (0, folder.getChildFile ("missing.wav"));

    ASSERT_EQ (refusals.size(), 2);
    EXPECT_TRUE (refusals[0].contains ("notes.wav") && refusals[0].contains ("not an audio file")) << refusals[0];
    EXPECT_TRUE (refusals[1].contains ("missing.wav") && refusals[1].contains ("cannot be opened")) << refusals[1];
    EXPECT_EQ (processor.parameterState.copyState().toXmlString(), state);
    EXPECT_FALSE (processor.presetManager->isDirty);
}

TEST_F (SpaceMenuTest, ARightClickOrTheKeyboardOpensTheMenuWithoutTurningTheKnob)
{
    const auto value = timeKnob->getValue();
    const auto centre = timeKnob->getLocalBounds().getCentre().toFloat();
    MouseSimulation rightHand (*timeKnob, juce::ModifierKeys::rightButtonModifier);
    rightHand.down (centre);
    rightHand.drag (centre.translated (0.0f, -60.0f));
    rightHand.up (centre.translated (0.0f, -60.0f));
    EXPECT_EQ (timeKnob->getValue(), value);
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0].size(), 5u) << "the knob's items and the view of the spaces, and a submenu per space";
    EXPECT_EQ (shownMenus[0].at ({}).front().text, "Reset to " + Parameters::textOf (*Parameters::find ("Time"), 0.5f));
    EXPECT_TRUE (std::find (shownMenus[0].at ({}).begin(), shownMenus[0].at ({}).end(), Item { "Show spaces...", true }) != shownMenus[0].at ({}).end());

    EXPECT_TRUE (timeKnob->getWantsKeyboardFocus()) << "Tab must reach the knob";
    EXPECT_TRUE (timeKnob->keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (shownMenus.size(), 2u);
    // Return types a value, as on every knob.
    EXPECT_TRUE (timeKnob->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NE (timeKnob->getValueField(), nullptr);
    EXPECT_EQ (shownMenus.size(), 2u);

    // The left hand still turns it.
    MouseSimulation leftHand (*timeKnob);
    leftHand.down (centre);
    leftHand.drag (centre.translated (0.0f, -60.0f));
    leftHand.up (centre.translated (0.0f, -60.0f));
    EXPECT_NE (timeKnob->getValue(), value);
    EXPECT_EQ (shownMenus.size(), 2u);
}

TEST_F (SpaceMenuTest, OneImpulseFileDroppedOnTheTimeKnobAsksForItsSpace)
{
    const auto response = write ("Room.wav", wav (decayingNoise (1, 48000.0, 0.2), 48000.0, 16)).getFullPathName();
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ response }));
    // This file does not exist, so interest rests on the name, and the upper-case extension must
    // count too.
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ folder.getChildFile ("Hall.AIF").getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ folder.getChildFile ("notes.txt").getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ response, response }));

    const auto dropMenu = itemsOf (panel->getSpaceMenu().createDropMenu (juce::File (response)));
    const auto& items = dropMenu.at ({});
    // A heading and the four spaces, all at the top level.
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0].text, "Load Room.wav into");
    EXPECT_EQ (items[4].text, "Hall");

    // getBounds is relative to the panel, as the drop position is; getLocalBounds would give a
    // point relative to the knob.
    const auto knobCentre = timeKnob->getBounds().getCentre();
    panel->filesDropped ({ response }, 1, 1);
    EXPECT_TRUE (shownMenus.empty()) << "dropped beside the knob";
    panel->filesDropped ({ response }, knobCentre.x, knobCentre.y);
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0], dropMenu);
}

// The caption names the spaces Time plays: one, or both of a crossfade, first to second.
TEST (SpaceCaptionTest, NamesTheSpacesTimePlays)
{
    using Parts = std::vector<SpaceCaption::Part>;
    const std::array<bool, 4> plateIsTheUsers { false, true, false, false };
    const std::pair<float, Parts> cases[] = {
        { 0.0f, { { 0, false } } },
        { 0.2f, { { 0, false }, { 1, true } } },
        { 0.33f, { { 1, true } } },
        { 0.5f, { { 1, true }, { 2, false } } },
        { 0.66f, { { 2, false } } },
        { 0.9f, { { 2, false }, { 3, false } } },
        { 1.0f, { { 3, false } } },
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ (SpaceCaption::partsAt (time, plateIsTheUsers), expected) << "Time " << time;
    EXPECT_EQ (SpaceCaption::textOf ({ { 1, true }, { 2, false } }), "Plate (your file) / Spring");
}

// How long the reverb rings is the heard spaces' decay times, mixed as Time mixes their sound.
TEST (SpaceCaptionTest, WeighsTheDecayTimesAsTimeMixesTheSpaces)
{
    const std::array<double, 4> decays { 0.5, 1.5, 2.0, 3.0 };
    const auto midway = [] (int first) { return first == 0 ? 0.165f : first == 1 ? 0.495f : 0.83f; };
    const struct
    {
        float time;
        double expected;
    } cases[] = {
        { 0.0f, 0.5 }, { 0.33f, 1.5 }, { 0.66f, 2.0 }, { 1.0f, 3.0 },
        { midway (0), 0.5 * (0.5 + 1.5) }, { midway (1), 0.5 * (1.5 + 2.0) }, { midway (2), 0.5 * (2.0 + 3.0) },
    };
    for (const auto& [time, expected] : cases)
        EXPECT_NEAR (SpaceCaption::decaySecondsAt (time, decays), expected, 1.0e-3) << "Time " << time;

    // A space not measured yet gives no figure rather than a wrong one, but only where it is heard.
    EXPECT_EQ (SpaceCaption::decaySecondsAt (midway (1), { 0.5, 0.0, 2.0, 3.0 }), 0.0);
    EXPECT_NEAR (SpaceCaption::decaySecondsAt (1.0f, { 0.5, 0.0, 2.0, 3.0 }), 3.0, 1.0e-9);

    for (const auto& [seconds, text] : { std::pair { 0.444, "0.44 s" }, std::pair { 2.04, "2.0 s" }, std::pair { 12.27, "12.3 s" } })
        EXPECT_EQ (SpaceCaption::secondsText (seconds), text);
}

TEST_F (SpaceMenuTest, TheCaptionFollowsTimeAndTheFilesAndOpensTheSpacesView)
{
    auto& caption = panel->getSpaceCaption();
    EXPECT_TRUE (caption.isVisible());
    auto* time = processor.parameterState.getParameter (Parameters::ids.Time.toString());
    const auto showing = [&] (const juce::String& text) { return dispatchUntil ([&] { return SpaceCaption::textOf (caption.getParts()) == text; }); };

    auto& spaces = *processor.userSpaces;
    const auto ringing = [&]
    {
        return dispatchUntil ([&]
                              {
                                  const auto measured = spaces.getDecaySeconds (3);
                                  return measured > 0.0 && ! spaces.isBusy() && caption.getDecaySeconds() == measured;
                              });
    };

    time->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (showing ("Plate / Spring"));
    time->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (showing ("Hall"));
    ASSERT_TRUE (ringing());
    const auto builtInDecay = caption.getDecaySeconds();
    EXPECT_EQ (caption.getShownText(), juce::String::fromUTF8 ("Hall \xc2\xb7 ") + SpaceCaption::secondsText (builtInDecay));
    EXPECT_EQ (caption.getTitle(), "Spaces: Hall, rings for " + SpaceCaption::secondsText (builtInDecay));

    // A short file of its own rings shorter than the built-in hall, and the caption says so.
    loadAndWait (3, write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.4), 48000.0, 24)));
    EXPECT_TRUE (showing ("Hall (your file)"));
    ASSERT_TRUE (ringing());
    EXPECT_LT (caption.getDecaySeconds(), builtInDecay);
    panel->getSpaceMenu().useBuiltIn (3);
    EXPECT_TRUE (showing ("Hall"));
    EXPECT_TRUE (dispatchUntil ([&] { return caption.getDecaySeconds() == builtInDecay; }));

    auto* reverbOn = processor.parameterState.getParameter (Parameters::ids.TimeOn.toString());
    reverbOn->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (dispatchUntil ([&] { return caption.isOff(); }));
    EXPECT_EQ (caption.getShownText(), "Off");
    reverbOn->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (dispatchUntil ([&] { return ! caption.isOff(); }));

    // The longest line it can show fits between the switches around it: the two longest names,
    // both marked as the user's, with a decay time of two digits.
    loadAndWait (2, write ("Spring.wav", wav (decayingNoise (2, 48000.0, 0.4), 48000.0, 24)));
    loadAndWait (3, write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.4), 48000.0, 24)));
    time->setValueNotifyingHost (0.83f);
    EXPECT_TRUE (showing ("Spring (your file) / Hall (your file)"));
    const auto longest = caption.getCaptionFont().getStringWidthFloat ("Spring / Hall" + juce::String::fromUTF8 (" \xc2\xb7 ") + "12.5 s");
    EXPECT_LE (longest + 2.0f * 8.0f, (float) caption.getWidth());

    caption.triggerClick();
    EXPECT_TRUE (dispatchUntil ([&] { return panel->getSpacesView().isVisible(); }));
}

// The Time knob's menus and the preset strip's list draw with the window's dark look and feel, not
// the framework's default.
TEST_F (SpaceMenuTest, TheMenusDrawWithTheWindowsLookAndFeel)
{
    timeKnob->showMenu = [this] (juce::PopupMenu shown) { timeKnob->showMenuAtKnob (std::move (shown)); }; // the default, shown for real
    editor->setVisible (true);
    editor->addToDesktop (0);
    juce::Component* window = nullptr;
    const auto menuWindow = [&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* component = juce::Desktop::getInstance().getComponent (i); component->getName() == "menu")
                window = component;
        return window != nullptr;
    };
    const auto opensInTheWindowsLook = [&] (const char* which, const std::function<void()>& open)
    {
        SCOPED_TRACE (which);
        window = nullptr;
        open();
        ASSERT_TRUE (dispatchUntil (menuWindow));
        EXPECT_EQ (&window->getLookAndFeel(), &editor->getLookAndFeel());
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (dispatchUntil ([&] { window = nullptr; return ! menuWindow(); }));
    };
    // The knob's own look and feel draws only the knob.
    opensInTheWindowsLook ("the Time knob's menu",
                           [&] { EXPECT_TRUE (timeKnob->keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))); });
    auto* presets = &panel->getPresetBox().comboBox;
    opensInTheWindowsLook ("the preset strip's list", [&] { presets->showPopup(); });
    editor->removeFromDesktop();
}
