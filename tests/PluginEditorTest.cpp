/*
 * Opens the plug-in's editor window on a real processor and checks its size rules, the placing of
 * its controls, the selector and switches that follow parameters, and the way to the installed
 * manual. Each fixture test owns a fresh processor and gets its windows through createEditor;
 * panelOf and scaleOf then reach through a window to the panel inside it. The panel keeps its
 * design size of 500 x 625 and is enlarged by a transform alone. Sizes are requested through the
 * window's constrainer, so limits and ratio are applied before a test reads anything back. The
 * last window size is kept in the processor, which is how a second window can take over from the
 * first.
 */
#include "PluginProcessor.h"
#include "gui/MarovinePanel.h"
#include "gui/PanelDesign.h"
#include "gui/PluginEditor.h"

#include "support/GestureCounter.h"
#include "support/ImageChecks.h"

#include "state/InstalledManual.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
struct PluginEditorTest : testing::Test
{
    // Must outlive every editor made from it. The editors are locals of the test bodies, so they
    // are destroyed before this member of the fixture is.
    MarovineVerbAudioProcessor processor;

    std::unique_ptr<juce::AudioProcessorEditor> openWindow()
    {
        // createEditor hands over a raw pointer that the caller owns. Wrapping it at once closes
        // the window at the end of the caller's scope, which the reopening test relies on.
        return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    }
};

MarovinePanel& panelOf (juce::AudioProcessorEditor& editor)
{
    // The cast is to a reference, so an editor of another class throws std::bad_cast here and
    // fails the test, instead of giving a null pointer that is used later.
    return dynamic_cast<MarovineVerbAudioProcessorEditor&> (editor).getPanel();
}

// Reads the panel's scale from its transform and checks on the way that nothing shifts the panel
// and that both axes share one factor. In a window of 800 x 1000 both diagonal entries are 1.6,
// and 1.6 is returned. The checks do not stop the test, so a scale comes back even when one of
// them fails.
float scaleOf (juce::AudioProcessorEditor& editor)
{
    const auto transform = panelOf (editor).getTransform();
    EXPECT_EQ (transform.mat01, 0.0f);
    EXPECT_EQ (transform.mat02, 0.0f);
    EXPECT_EQ (transform.mat12, 0.0f);
    EXPECT_EQ (transform.mat00, transform.mat11);
    return transform.mat00;
}

// Resizes as a host or the corner resizer does: through the window's constrainer.
void requestSize (juce::AudioProcessorEditor& editor, int width, int height)
{
    // The four flags name the edges being dragged: top, left, bottom, right. With bottom and right
    // set, a corrected size grows from the fixed top-left corner, so the window stays at 0, 0.
    editor.getConstrainer()->setBoundsForComponent (&editor, { 0, 0, width, height }, false, false, true, true);
}

// Each place of the design and the control the panel puts there.
std::vector<std::pair<const PanelDesign::Place*, juce::Component*>> placedControls (MarovinePanel& panel)
{
    // The pointers go into the table as findKnob and findSwitch give them. The placing test
    // asserts that each is not null before using it, so a missing control is reported with the
    // name of its place.
    const auto& ids = Parameters::ids;
    return {
        { &PanelDesign::presetBox, &panel.getPresetBox() },
        { &PanelDesign::driveKnob, panel.findKnob (ids.Drive) },           { &PanelDesign::widthKnob, panel.findKnob (ids.Width) },
        { &PanelDesign::timeKnob, panel.findKnob (ids.Time) },             { &PanelDesign::preDelayKnob, panel.findKnob (ids.PreDelay) },
        { &PanelDesign::highpassKnob, panel.findKnob (ids.Highpass) },     { &PanelDesign::lowpassKnob, panel.findKnob (ids.Lowpass) },
        { &PanelDesign::blendKnob, panel.findKnob (ids.BlendAmount) },     { &PanelDesign::outGainKnob, panel.findKnob (ids.OutGain) },
        { &PanelDesign::bypassButton, panel.findSwitch (ids.Bypass) },     { &PanelDesign::overSamplingBox, &panel.getOverSamplingBox() },
        { &PanelDesign::lowPassOnButton, panel.findSwitch (ids.LowPassOn) }, { &PanelDesign::highPassOnButton, panel.findSwitch (ids.HighPassOn) },
        { &PanelDesign::preDelayOnButton, panel.findSwitch (ids.PreDelayOn) }, { &PanelDesign::driveOnButton, panel.findSwitch (ids.DriveOn) },
        { &PanelDesign::timeOnButton, panel.findSwitch (ids.TimeOn) },     { &PanelDesign::widthOnButton, panel.findSwitch (ids.WidthOn) },
        { &PanelDesign::inputMeter, &panel.getInputMeter() },              { &PanelDesign::outputMeter, &panel.getOutputMeter() },
    };
}
} // namespace

TEST_F (PluginEditorTest, FirstWindowHasTheDesignSizeAtScaleOne)
{
    ASSERT_TRUE (processor.hasEditor());
    auto editor = openWindow();
    ASSERT_NE (dynamic_cast<MarovineVerbAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 625));
    EXPECT_EQ (panelOf (*editor).getBounds(), juce::Rectangle<int> (0, 0, 500, 625));
    EXPECT_EQ (scaleOf (*editor), 1.0f);
    EXPECT_TRUE (editor->isResizable());
    // A component without a look of its own falls back to its parent's or to the framework's
    // default, so the cast tells the custom look from that fallback.
    EXPECT_NE (dynamic_cast<CustomLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

TEST_F (PluginEditorTest, ResizingScalesThePanelWithinLimitsAtTheDesignsAspectRatio)
{
    // One requested size, the size the constrainer must turn it into, and the panel's scale at
    // that size.
    struct Case
    {
        int requestedWidth, requestedHeight;
        int width, height;
        float scale;
    };
    // The scale is the width over 500. Rows two and three lie outside the limits and are brought
    // back to widths of 1000 and 250; at 250 the ratio asks for a height of 312.5, which becomes
    // 312 whole pixels. In the last row the width decides: 640 x 5 / 4 = 800 replaces the
    // requested 700.
    const Case cases[] = {
        { 800, 1000, 800, 1000, 1.6f },
        { 2000, 2500, 1000, 1250, 2.0f },
        { 100, 125, 250, 312, 0.5f },
        { 640, 700, 640, 800, 1.28f }, // a request off the ratio keeps it
    };

    // One window takes the rows in turn, so each resize starts from the size the row before it
    // left.
    auto editor = openWindow();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
        requestSize (*editor, c.requestedWidth, c.requestedHeight);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_FLOAT_EQ (scaleOf (*editor), c.scale);
        // The processor's record has to follow each resize, because the next window takes its size
        // from there.
        EXPECT_EQ (processor.editorWidth, c.width);
        EXPECT_EQ (processor.editorHeight, c.height);
        // A component's bounds leave its transform out, so they stay at the design size at any
        // scale. The children can therefore be laid out in design units whatever the window's
        // size.
        EXPECT_EQ (panelOf (*editor).getBounds(), juce::Rectangle<int> (0, 0, 500, 625));
        // The scaled panel covers the whole window: no band is left unpainted.
        EXPECT_GE ((float) 625 * c.scale, (float) c.height - 0.5f);
    }
}

TEST_F (PluginEditorTest, ReopensAtTheLastSizeButARestoredProjectDoesNotCarryIt)
{
    {
        // The inner scope destroys this window before the next one opens, so the size can reach
        // the second window only by way of the processor.
        auto editor = openWindow();
        requestSize (*editor, 800, 1000);
    }
    auto reopened = openWindow();
    EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (0, 0, 800, 1000));
    EXPECT_FLOAT_EQ (scaleOf (*reopened), 1.6f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Loading a state into a processor that already has a window size must not reset that size.
    EXPECT_EQ (processor.editorWidth, 800);

    MarovineVerbAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // Declared after the processor it belongs to, so that it is destroyed before it.
    const std::unique_ptr<juce::AudioProcessorEditor> window (restored.createEditor());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 500, 625));
}

TEST_F (PluginEditorTest, EveryControlSitsAtItsDesignPlaceAtEveryScale)
{
    auto editor = openWindow();
    auto& panel = panelOf (*editor);
    const auto placed = placedControls (panel);

    // Beside the places: the caption under the Time knob, the maker's name, the title's buttons and
    // the readout line, which overlap no control, and the view of the spaces, hidden until opened.
    const std::pair<juce::Component*, juce::Rectangle<int>> others[] {
        { &panel.getSpaceCaption(), PanelDesign::spaceCaption },
        { &panel.getMakerMenu(), PanelDesign::makerName },
        { &panel.getSettingsButtons(), SettingsButtons::area() },
        { &panel.getReadout(), PanelDesign::readout },
        { &panel.getSpacesView(), PanelDesign::spacesView },
    };
    // Closes both tables: a child added to the panel without an entry in one of them fails here,
    // so it cannot escape the checks on bounds and overlap.
    EXPECT_EQ (panel.getNumChildComponents(), (int) (placed.size() + std::size (others)));
    for (const auto* place : PanelDesign::places)
        for (const auto& [other, bounds] : others)
        {
            // The view of the spaces may cover the controls once it is open, so overlap is allowed
            // for it as long as it starts hidden, which is checked after the loop.
            if (other == &panel.getSpacesView())
                continue;
            EXPECT_FALSE (place->bounds.intersects (bounds)) << place->name << " and " << other->getTitle();
        }
    EXPECT_FALSE (panel.getSpacesView().isVisible());
    // Every place of the design holds one of them.
    for (const auto* place : PanelDesign::places)
        EXPECT_NE (std::find_if (placed.begin(), placed.end(), [place] (const auto& entry) { return entry.first == place; }), placed.end())
            << place->name;

    // Scale 2 gives 1000 x 1250, the upper limit. A control's own bounds stay the same at both
    // scales, while getLocalArea applies the panel's transform: a place at 10, 20 of size 30 x 40
    // shows in the window at 20, 40 with size 60 x 80.
    for (const auto scale : { 1, 2 })
    {
        requestSize (*editor, 500 * scale, 625 * scale);
        for (const auto& [place, child] : placed)
        {
            ASSERT_NE (child, nullptr) << place->name;
            EXPECT_EQ (child->getParentComponent(), &panel) << place->name;
            EXPECT_EQ (child->getBounds(), place->bounds) << place->name;
            EXPECT_TRUE (child->isVisible()) << place->name;
            // Where the window shows it: the design place times the scale.
            EXPECT_EQ (editor->getLocalArea (child, child->getLocalBounds()), place->bounds * scale) << place->name;
        }
        for (const auto& [other, bounds] : others)
            EXPECT_EQ (other->getBounds(), bounds) << other->getTitle();
    }
}

TEST_F (PluginEditorTest, OversamplingSelectorFollowsItsParameterBothWays)
{
    auto* overSampling = processor.parameterState.getParameter ("OverSampling");
    // Three choices spread over 0 to 1, so index 0 is 0.0, index 1 is 0.5 and index 2 is 1.0. The
    // value is set before the window opens: the selector has to pick up what is already there, not
    // just later changes.
    overSampling->setValueNotifyingHost (1.0f); // index 2
    auto editor = openWindow();
    auto* selector = &panelOf (*editor).getOverSamplingBox();
    EXPECT_EQ (selector->getText(), "4X");
    EXPECT_EQ (selector->getNumItems(), 3);

    // Created after the change above, so it counts the selector's own gesture alone. Hosts record
    // automation between a begin and an end, so exactly one of each is wanted.
    GestureCounter gestures (processor);
    // Item ids are the index plus one, since a combo box keeps 0 for no selection. Id 2 is index
    // 1, which is 0.5 as a normalised value.
    selector->setSelectedId (2, juce::sendNotificationSync); // "2X"
    EXPECT_EQ (overSampling->getValue(), 0.5f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // No message loop runs between this change and the check, so the selector has to follow at
    // once when the change comes on the message thread.
    overSampling->setValueNotifyingHost (0.0f);
    EXPECT_EQ (selector->getText(), "OFF");
}

TEST_F (PluginEditorTest, SwitchesFollowTheHostWhileTheWindowIsOpen)
{
    auto editor = openWindow();
    auto* driveOn = panelOf (*editor).findSwitch (Parameters::ids.DriveOn);
    ASSERT_NE (driveOn, nullptr);
    auto* parameter = processor.parameterState.getParameter ("DriveOn");
    // Both directions are tried, because the switch may already stand at the first value. After
    // two opposite changes at least one has really moved it.
    parameter->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (driveOn->getToggleState());
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (driveOn->getToggleState());
}

// Leaves pictures of the window at both ends of its size range and at its design size in the
// build folder, for people to look at; checks that the background covers the whole window.
TEST_F (PluginEditorTest, WindowPictureIsCoveredByThePanel)
{
    auto editor = openWindow();
    // The window as a user sees it once it has settled: the caption with its decay time.
    for (int round = 0; round < 1000 && panelOf (*editor).getSpaceCaption().getDecaySeconds() <= 0.0; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    for (const auto width : { 500, 250, 1000 })
    {
        // Multiplying first matters at 250: 1250 / 4 gives 312, while dividing first would give 62
        // x 5 = 310.
        requestSize (*editor, width, width * 5 / 4);
        const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Counts the sampled pixels whose alpha is below 0xFF, that is, those not fully painted
        // over. Every fourth pixel is taken in both directions, so a picture of 500 x 625 is
        // judged by 125 x 157 points.
        int uncovered = 0;
        for (int y = 0; y < picture.getHeight(); y += 4)
            for (int x = 0; x < picture.getWidth(); x += 4)
                uncovered += picture.getPixelAt (x, y).getAlpha() < 0xFF ? 1 : 0;
        EXPECT_EQ (uncovered, 0) << width;

        EXPECT_TRUE (keepAsPicture (picture, "editor-" + juce::String (width) + ".png"));
    }
}

// The maker's name opens a menu with the version and "Manual", which opens the first place that
// holds the manual, or says where the packages put it.
TEST_F (PluginEditorTest, TheMakersNameOpensTheInstalledManual)
{
    auto editor = openWindow();
    auto& maker = dynamic_cast<MarovinePanel&> (panelOf (*editor)).getMakerMenu();
    juce::Array<juce::File> opened;
    juce::StringArray messages;
    // The callbacks are replaced by recorders, so the test can count what would have been opened
    // or said without a browser or a message box appearing.
    maker.openPage = [&] (const juce::File& page) { opened.add (page); };
    maker.showMessage = [&] (const juce::String& message) { messages.add (message); };
    const auto chooseManual = [&]
    {
        // Kept in a local because the iterator walks the menu it is given and does not own it; a
        // temporary would be gone before the first item is read.
        const auto menu = maker.createMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().text == "Manual")
                item.getItem().action();
    };
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto system = home.getChildFile ("system/manual/index.html"), own = home.getChildFile ("own/manual/index.html");
    // The order of this list is the order of preference. Both places lie in folders that the test
    // creates and removes itself.
    maker.placesToLook = { system, own };

    // Neither file exists yet, so this choice opens nothing and gives one message, which names
    // both folders.
    chooseManual();
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (system.getParentDirectory().getFullPathName()) && messages[0].contains (own.getParentDirectory().getFullPathName()))
        << messages[0];
    EXPECT_TRUE (opened.isEmpty());

    // The less preferred place is created first. With own alone present, own is opened; then
    // system appears and takes over, although own is still there.
    for (const auto& page : { own, system })
    {
        ASSERT_TRUE (page.getParentDirectory().createDirectory());
        ASSERT_TRUE (page.replaceWithText ("<html></html>"));
        chooseManual();
        ASSERT_FALSE (opened.isEmpty());
        EXPECT_EQ (opened.getLast(), page) << "the first place that holds it";
    }
    // Still the one message from before any file existed: a page that is found is opened without a
    // word.
    EXPECT_EQ (messages.size(), 1);
    home.getChildFile ("system").deleteRecursively();
    home.getChildFile ("own").deleteRecursively();
}

// The places looked in are where the packages install the manual: the Debian package's doc folder
// first, then a user's own install; on Windows, the installer's folder beside the Standalone.
TEST (InstalledManualTest, LooksWhereThePackagesPutIt)
{
    const auto places = InstalledManual::placesToLook();
    // front() below needs a list that is not empty, so this has to stop the test and not merely
    // report.
    ASSERT_FALSE (places.empty());
   #if JUCE_WINDOWS
    EXPECT_EQ (places.front(), juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                   .getChildFile ("Ombrix Rizaru/Marovine Verb/Manual/index.html"));
   #else
    EXPECT_EQ (places.front(), juce::File ("/usr/share/doc/marovine-verb/manual/index.html"));
    // The front entry is already known to be the system folder, so finding the user's folder
    // anywhere in the list means it comes later.
    EXPECT_NE (std::find (places.begin(), places.end(),
                          juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/doc/marovine-verb/manual/index.html")),
               places.end());
   #endif
}
