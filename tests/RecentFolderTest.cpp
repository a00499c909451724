// Where the chooser of impulse responses opens: the folder of the file last chosen, dropped or
// loaded in this process, else the user's music folder, else the home folder.
#include "gui/RecentFolder.h"
#include "gui/SpaceMenu.h"
#include "support/AudioFiles.h"
#include "support/GuiEvents.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <optional>

// Each case gets its own RecentFolder, sets up or removes the music folder, remembers its files in
// order and compares get() with the folder expected. The cases cover both a remembered folder that
// exists and one that does not, with and without a music folder to fall back on.
TEST (RecentFolderTest, OpensInTheLastFilesFolderElseTheMusicFolderElseHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Only a music folder of the test's own home is made and removed.
    if (! music.isAChildOf (temporaryHomeFolder()))
        GTEST_SKIP() << "the music folder here is the system's, not the test's: " << music.getFullPathName();

    const auto takes = temporaryHomeFolder().getChildFile ("recent/Takes");
    const auto gone = temporaryHomeFolder().getChildFile ("recent/Gone");
    // Only Takes is created. Gone stays a mere path, so a file in it stands for one whose folder
    // has since been deleted.
    ASSERT_TRUE (takes.createDirectory());

    struct Case
    {
        const char* description;
        bool musicExists;
        std::vector<juce::File> remembered; // in this order
        juce::File expected;
    };
    const Case cases[] {
        { "nothing yet", true, {}, music },
        { "nothing yet, no music folder", false, {}, home },
        { "a file", true, { takes.getChildFile ("Hall.wav") }, takes },
        { "a file the folder does not hold", false, { takes.getChildFile ("Missing.wav") }, takes },
        { "the last of two", true, { gone.getChildFile ("Old.wav"), takes.getChildFile ("New.aiff") }, takes },
        { "a file in a folder since gone", true, { gone.getChildFile ("Old.wav") }, music },
        { "a file in a folder since gone, no music folder", false, { gone.getChildFile ("Old.wav") }, home },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Set up again for each case, since the case before may have left the music folder in the
        // other state.
        ASSERT_TRUE (c.musicExists ? music.createDirectory().wasOk() : music.deleteRecursively());
        RecentFolder folder;
        for (const auto& file : c.remembered)
            folder.remember (file);
        EXPECT_EQ (folder.get(), c.expected);
    }
    music.deleteRecursively();
}

namespace
{
struct ChooserFolderTest : WindowFixture
{
};
} // namespace

// Whichever way a file comes in, the next chooser opens where it came from.
TEST_F (ChooserFolderTest, TheChooserOpensWhereTheLastFileCameFrom)
{
    auto& menu = panel().getSpaceMenu();
    juce::StringArray refusals;
    // Refusals are collected instead of shown, so the end of the test can count them.
    menu.showRefusal = [&refusals] (const juce::String& message) { refusals.add (message); };
    std::optional<juce::PopupMenu> shownMenu;
    // Keeps the menu instead of opening it, so the knob's case can pick an item itself.
    menu.showMenu = [&shownMenu] (juce::PopupMenu popup) { shownMenu = std::move (popup); };
    auto& knob = *panel().findKnob (Parameters::ids.Time);
    auto& view = panel().getSpacesView();

    struct Case
    {
        const char* way;
        std::function<void (const juce::File&)> bringIn;
    };
    const Case cases[] {
        { "loaded through the menu", [&] (const juce::File& file) { menu.load (0, file); } },
        { "dropped on a row of the spaces view", [&] (const juce::File& file) { view.getRow (1).filesDropped ({ file.getFullPathName() }, 5, 5); } },
        { "dropped on the Time knob", [&] (const juce::File& file)
          {
              const auto centre = knob.getBounds().getCentre();
              panel().filesDropped ({ file.getFullPathName() }, centre.x, centre.y);
              ASSERT_TRUE (shownMenu.has_value());
              // Into the first space the menu offers.
              for (juce::PopupMenu::MenuItemIterator item (*shownMenu); item.next();)
              {
                  // Entries without an action are passed over; the break makes sure that one space
                  // is loaded, not all of them.
                  if (item.getItem().action != nullptr)
                  {
                      item.getItem().action();
                      break;
                  }
              }
          } },
        { "refused, but where the user looked", [&] (const juce::File& file) { menu.load (2, file.getSiblingFile ("Empty.wav")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        // Without this, a menu kept from an earlier case could satisfy the has_value() check of
        // the knob's case.
        shownMenu.reset();
        // A folder of its own for each case, named after the way: "loaded through the menu"
        // becomes "loaded-through-the-menu".
        const auto where = folder.getChildFile (juce::String (c.way).replaceCharacter (' ', '-'));
        ASSERT_TRUE (where.createDirectory());
        const auto file = where.getChildFile ("Take.wav");
        const auto bytes = wav (decayingNoise (1, 48000.0, 0.2), 48000.0, 16);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // The last case loads this empty sibling instead of Take.wav; both lie in the same folder,
        // so the expected answer is the same.
        ASSERT_TRUE (file.getSiblingFile ("Empty.wav").replaceWithText (""));
        // Shows that the folder found afterwards was set by bringIn and not by an earlier case.
        ASSERT_NE (SpaceMenu::chooserFolder(), where);

        c.bringIn (file);
        // Checked before the wait below, so the folder has to be remembered when the file comes
        // in, not once its loading has finished.
        EXPECT_EQ (SpaceMenu::chooserFolder(), where);
        // Lets the loading end before the next case brings in another file.
        ASSERT_TRUE (waitUntil ([this] { return ! processor.userSpaces->isBusy(); }));
    }
    // The refused file only was refused.
    EXPECT_TRUE (waitUntil ([&refusals] { return ! refusals.isEmpty(); }));
    // One refusal, from Empty.wav: a second would mean that one of the valid Take.wav files had
    // been turned down.
    EXPECT_EQ (refusals.size(), 1) << refusals.joinIntoString ("\n");
}
