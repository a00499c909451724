// The window's view of the spaces, as a user meets it: each row names its source after a load, a
// return to built-in, a restored state and a damaged copy; a click anywhere on a row chooses its
// space, which the heading, the row's mark, the picture and the buttons beside it follow; the
// pictures are drawn only while the view is shown, follow the shapes and measure the built-in
// spaces as the analysis does, with their numbers off the curves; the rows Time plays are lit;
// every control is reached by keyboard with a name; the message thread keeps its pace while a
// long file loads and a shape is rebuilt. Pictures of the view are left in the build folder.
#include "../tools/analysis/RoomAcoustics.h"
#include "PluginProcessor.h"
#include "dsp/ImpulseResponse.h"
#include "gui/MarovinePanel.h"
#include "gui/PluginEditor.h"
#include "gui/SpaceCaption.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "state/TypedValue.h"
#include "support/AudioFiles.h"
#include "support/GuiEvents.h"
#include "support/ImageChecks.h"
#include "support/WindowFixture.h"

#include <EmbeddedLists.h>

#include <gtest/gtest.h>

namespace
{
struct SpacesViewTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        panel().getSpaceMenu().showRefusal = [this] (const juce::String& message) { refusals.add (message); };
        panel().showSpaces (true);
        ASSERT_TRUE (picturesReady());
    }

    SpacesView& view() { return panel().getSpacesView(); }

    // Every space has the picture of what it plays now, and its decay time is measured.
    bool picturesReady()
    {
        return waitUntil ([this]
        {
            if (view().isDrawing() || processor.userSpaces->isBusy())
                return false;
            for (int space = 0; space < UserSpaces::numSpaces; ++space)
                if (view().getPicture (space).waveforms.empty() || processor.userSpaces->getDecaySeconds (space) <= 0.0)
                    return false;
            return true;
        });
    }

    // Until the row shows the file, or a refusal came.
    void loadAndWait (int space, const juce::File& file)
    {
        panel().getSpaceMenu().load (space, file);
        ASSERT_TRUE (waitUntil ([&] { return view().getRow (space).getSourceText() == file.getFileName() || ! refusals.isEmpty(); }));
        ASSERT_TRUE (picturesReady());
    }

    // Until the shape's controls show the selected space's shape.
    bool controlsShowTheShape()
    {
        return waitUntil ([this]
        {
            const auto shape = processor.userSpaces->getShape (view().getSelectedSpace());
            for (const auto& key : StoredShape::keys)
                if (key.number != nullptr && (float) view().getShapeSlider (key.name)->getValue() != shape.*key.number)
                    return false;
            return true;
        });
    }

    juce::StringArray refusals;
};

constexpr int hall = 3;
} // namespace

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define SANITIZED 1
 #endif
#endif
#ifndef SANITIZED
 #define SANITIZED 0
#endif

TEST_F (SpacesViewTest, EachRowNamesWhatItsSpacePlays)
{
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        EXPECT_EQ (view().getRow (space).getSourceText(), "Built-in");

    view().selectSpace (hall);
    EXPECT_FALSE (view().getBuiltInButton().isVisible()) << "nothing to go back from";
    loadAndWait (hall, write ("Chapel.wav", wav (decayingNoise (4, 44100.0, 1.5), 44100.0, 24)));
    EXPECT_EQ (view().getRow (hall).getSourceText(), "Chapel.wav");
    const auto& picture = view().getPictureView().getPicture();
    EXPECT_EQ (picture.numChannels, 4);
    EXPECT_EQ (picture.rate, "44.1 kHz");
    EXPECT_EQ (picture.channels, "true stereo");
    EXPECT_TRUE (view().getBuiltInButton().isVisible());
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    view().getBuiltInButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return view().getRow (hall).getSourceText() == "Built-in"; }));
    EXPECT_FALSE (view().getBuiltInButton().isVisible());

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (waitUntil ([&] { return view().getRow (hall).getSourceText() == "Chapel.wav"; }));

    // A copy damaged in a saved state plays the built-in space, and the row says so.
    auto damaged = juce::ValueTree::fromXml (*processor.getXmlFromBinary (state.getData(), (int) state.getSize()));
    auto copy = damaged.getChildWithName (StoredImpulse::type);
    ASSERT_TRUE (copy.isValid());
    copy.setProperty (StoredImpulse::audio, "AAAA" + copy.getProperty (StoredImpulse::audio).toString().substring (40), nullptr);
    juce::MemoryBlock damagedState;
    processor.copyXmlToBinary (*damaged.createXml(), damagedState);
    processor.setStateInformation (damagedState.getData(), (int) damagedState.getSize());
    EXPECT_TRUE (waitUntil ([&] { return view().getRow (hall).getSourceText() == "Built-in"; }));
    EXPECT_TRUE (processor.userSpaces->getProblem().contains ("Chapel.wav"));
}

// A file dropped on a row goes into that row's space; a file of another kind is not taken.
TEST_F (SpacesViewTest, AFileDroppedOnARowGoesIntoItsSpace)
{
    auto& plate = view().getRow (1);
    const auto file = write ("Tunnel.aiff", encode (juce::AiffAudioFormat(), decayingNoise (1, 48000.0, 0.7), 48000.0, 16));
    EXPECT_FALSE (plate.isInterestedInFileDrag ({ folder.getChildFile ("notes.txt").getFullPathName() }));
    ASSERT_TRUE (plate.isInterestedInFileDrag ({ file.getFullPathName() }));
    plate.filesDropped ({ file.getFullPathName() }, 10, 10);
    ASSERT_TRUE (waitUntil ([&] { return plate.getSourceText() == "Tunnel.aiff"; }));
    view().selectSpace (1);
    ASSERT_TRUE (picturesReady());
    EXPECT_EQ (view().getPictureView().getPicture().rate, "48 kHz");
    EXPECT_EQ (view().getPictureView().getPicture().channels, "mono");
    EXPECT_EQ (processor.userSpaces->getFileName (1), "Tunnel.aiff");
    EXPECT_TRUE (processor.presetManager->isDirty);
}

// A click anywhere on a row chooses its space: the row is marked, the heading names the space and
// its file, and the picture is the space's; a file loaded into another space leaves the choice,
// and one loaded into the chosen space shows in the heading at once.
TEST_F (SpacesViewTest, AClickAnywhereOnARowChoosesItsSpace)
{
    struct Point
    {
        const char* where;
        float x, y; // as shares of the row's width and height
    };
    const Point points[] {
        { "its light", 0.02f, 0.5f }, { "its name", 0.12f, 0.3f }, { "its source", 0.45f, 0.7f },
        { "its decay time", 0.9f, 0.5f }, { "its right edge", 0.99f, 0.95f },
    };
    const auto expectChosen = [this] (int space)
    {
        EXPECT_EQ (view().getSelectedSpace(), space);
        for (int row = 0; row < UserSpaces::numSpaces; ++row)
            EXPECT_EQ (view().getRow (row).isChosen(), row == space) << "row " << row;
        const auto fileName = processor.userSpaces->getFileName (space);
        EXPECT_EQ (view().getHeading(), UserSpaces::titleOf (space) + (fileName.isEmpty() ? juce::String() : ": " + fileName));
        EXPECT_TRUE (waitUntil ([&] { return view().getPictureView().getPicture().fileName == fileName
                                             && ! view().getPictureView().getPicture().waveforms.empty(); }));
    };

    for (int space = UserSpaces::numSpaces; --space >= 0;)
        for (const auto& point : points)
        {
            SCOPED_TRACE (juce::String (UserSpaces::titleOf (space)) + ", " + point.where);
            view().selectSpace ((space + 1) % UserSpaces::numSpaces);
            auto& row = view().getRow (space);
            MouseSimulation (row).click ({ point.x * (float) row.getWidth(), point.y * (float) row.getHeight() });
            expectChosen (space);
        }

    // The chosen row carries the accent bar at its left edge; the others do not.
    const auto barAt = [] (SpacesView::Row& row)
    {
        const auto image = row.createComponentSnapshot (row.getLocalBounds(), false, 1.0f);
        return image.getPixelAt (1, image.getHeight() / 2).withAlpha (1.0f) == PanelDesign::accentColour.withAlpha (1.0f);
    };
    for (int row = 0; row < UserSpaces::numSpaces; ++row)
        EXPECT_EQ (barAt (view().getRow (row)), row == view().getSelectedSpace()) << "row " << row;

    constexpr int plate = 1;
    view().selectSpace (plate);
    loadAndWait (hall, write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.4), 48000.0, 24)));
    expectChosen (plate);
    loadAndWait (plate, write ("Tunnel.wav", wav (decayingNoise (1, 48000.0, 0.3), 48000.0, 16)));
    EXPECT_EQ (view().getHeading(), "Plate: Tunnel.wav");
    expectChosen (plate);
    MouseSimulation (view().getRow (hall)).click ({ 200.0f, 12.0f });
    EXPECT_EQ (view().getHeading(), "Hall: Chapel.wav");
    expectChosen (hall);
}

// The pictures are drawn only while the view is shown: whatever changes while it is closed
// draws nothing, and once it opens every space's picture arrives.
TEST_F (SpacesViewTest, PicturesAreDrawnOnlyWhileTheViewIsShown)
{
    struct Notices : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } notices;
    processor.userSpaces->getChangeNotifier().addChangeListener (&notices);

    const auto file = write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.6), 48000.0, 24));
    juce::MemoryBlock state; // with the file and the shape, kept before the preset
    struct Change
    {
        const char* description;
        std::function<void()> make;
    };
    const Change changes[] {
        { "a file loaded", [&] { panel().getSpaceMenu().load (hall, file); } },
        { "a shape", [&] { panel().getSpaceMenu().setShape (hall, { .sizePercent = 150.0f }); } },
        { "a preset", [&]
          {
              processor.getStateInformation (state);
              processor.presetManager->loadPreset (PresetManager::factoryPresetNames[1]);
          } },
        { "a restored state", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); } },
    };

    panel().showSpaces (false);
    EXPECT_FALSE (view().isDrawing());
    const auto drawnBefore = SpacePictures::getNumDrawings();
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.description);
        const auto noticed = notices.count;
        change.make();
        // Until the spaces have taken the change and told of it.
        ASSERT_TRUE (waitUntil ([&] { return notices.count > noticed && ! processor.userSpaces->isBusy(); }));
        EXPECT_EQ (SpacePictures::getNumDrawings(), drawnBefore);
        EXPECT_FALSE (view().isDrawing());
        for (int space = 0; space < UserSpaces::numSpaces; ++space)
            EXPECT_TRUE (view().getPicture (space).waveforms.empty());
    }

    panel().showSpaces (true);
    ASSERT_TRUE (picturesReady());
    EXPECT_GE (SpacePictures::getNumDrawings(), drawnBefore + UserSpaces::numSpaces);
    processor.userSpaces->getChangeNotifier().removeChangeListener (&notices);
}

// The rows' decay times are the spaces' own measures, which the caption under Time shows too; the
// picture writes its length and T30 in a band of their own above the curves, which are 40 px
// high or more at the window's design size.
TEST_F (SpacesViewTest, TheNumbersAreNamedAndKeptOffTheCurves)
{
    loadAndWait (hall, write ("Chapel.wav", wav (decayingNoise (4, 48000.0, 1.2), 48000.0, 24)));
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        SCOPED_TRACE (space);
        view().selectSpace (space);
        ASSERT_TRUE (picturesReady());
        EXPECT_EQ (view().getRow (space).getDecayText(), "T30 " + SpaceCaption::secondsText (processor.userSpaces->getDecaySeconds (space)));

        const auto& shown = view().getPictureView();
        EXPECT_EQ (shown.getLengthText(), "length " + SpaceCaption::secondsText (shown.getPicture().seconds));
        EXPECT_EQ (shown.getDecayText(), "T30 " + SpaceCaption::secondsText (shown.getPicture().decaySeconds));
        // The picture's own measure and the space's agree: one preparation, one measure.
        EXPECT_NEAR (shown.getPicture().decaySeconds, processor.userSpaces->getDecaySeconds (space), 1.0e-9);

        const auto curves = shown.getCurveArea();
        EXPECT_GE (curves.getHeight(), 40.0f);
        EXPECT_TRUE (shown.getLocalBounds().toFloat().contains (curves));
        // Every curve point lies inside the curves' area, which leaves the band above it free.
        const auto& decay = shown.getPicture().decayDb;
        ASSERT_FALSE (decay.empty());
        EXPECT_LE (*std::max_element (decay.begin(), decay.end()), 0.0f);
        EXPECT_GE (*std::min_element (decay.begin(), decay.end()), -100.0f);
        EXPECT_GT (curves.getY(), 14.0f) << "room for a line of text above the curves";
    }
}

TEST_F (SpacesViewTest, TheShapeControlsChangeThePictureAtOnce)
{
    view().selectSpace (hall);
    auto* length = dynamic_cast<juce::Slider*> (view().getShapeControl ("length"));
    auto* reverse = dynamic_cast<juce::ToggleButton*> (view().getShapeControl ("reverse"));
    ASSERT_NE (length, nullptr);
    ASSERT_NE (reverse, nullptr);
    const auto before = view().getPicture (hall);
    ASSERT_GT (before.seconds, 1.0);

    length->setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (processor.userSpaces->getShape (hall).lengthSeconds, 0.5f);
    EXPECT_TRUE (processor.presetManager->isDirty);
    ASSERT_TRUE (waitUntil ([&] { return std::abs (view().getPicture (hall).seconds - 0.5) < 0.001; }));
    length->setValue (ImpulseShape::lengthRange.maximum, juce::sendNotificationSync);

    // Reversed, the response ends where it was loudest.
    reverse->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return view().getPicture (hall).decayDb.back() > -30.0f; }));
    EXPECT_TRUE (processor.userSpaces->getShape (hall).reverse);

    // A shape from elsewhere (a preset) moves the controls.
    processor.presetManager->loadPreset (PresetManager::factoryPresetNames[0]);
    EXPECT_TRUE (waitUntil ([&] { return length->getValue() == ImpulseShape::lengthRange.maximum && ! reverse->getToggleState(); }));
    EXPECT_EQ (length->getTextFromValue (length->getValue()), "all");
}

// The decay time a row shows is the T30 the analysis tool's measures give for the response as the
// reverb plays it (first channel).
TEST_F (SpacesViewTest, TheDecayTimeOfEachBuiltInSpaceMatchesTheAnalysis)
{
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        SCOPED_TRACE (space);
        const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
        const auto response = ImpulseResponse::prepare (resource.data, (size_t) resource.size, SpacePicture::sampleRate);
        const std::vector<double> first (response.getReadPointer (0), response.getReadPointer (0) + response.getNumSamples());
        const auto t30 = marovine::acoustics::decayTime (marovine::acoustics::schroederDecayDb (first, 0), SpacePicture::sampleRate, -5.0, -35.0);
        ASSERT_TRUE (std::isfinite (t30));
        EXPECT_NEAR (view().getPicture (space).decaySeconds, t30, 0.05 * t30);
    }
}

TEST_F (SpacesViewTest, TheRowsTimePlaysAreLit)
{
    auto* time = processor.parameterState.getParameter (Parameters::ids.Time.toString());
    const std::pair<float, std::array<bool, 4>> cases[] = {
        { 0.0f, { true, false, false, false } },
        { 0.5f, { false, true, true, false } },
        { 1.0f, { false, false, false, true } },
    };
    for (const auto& test : cases)
    {
        time->setValueNotifyingHost (test.first);
        const auto& lit = test.second;
        EXPECT_TRUE (waitUntil ([&]
        {
            for (int space = 0; space < UserSpaces::numSpaces; ++space)
                if (view().getRow (space).isLit() != lit[(size_t) space])
                    return false;
            return true;
        })) << "Time " << test.first;
    }
}

// With the view open, Tab and Shift+Tab go round the view's own controls in reading order, each
// named for screen readers, and never to the panel's behind it; Escape closes the view and gives
// the focus back to the Time knob.
TEST_F (SpacesViewTest, TabGoesRoundTheViewsOwnControlsInReadingOrder)
{
    // A user's file and a shape in the chosen space, so that "Use built-in" and Reset take part.
    loadAndWait (hall, write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.5), 48000.0, 24)));
    view().selectSpace (hall);
    panel().getSpaceMenu().setShape (hall, { .startMs = 10.0f });
    ASSERT_TRUE (waitUntil ([&] { return view().getResetButton().isEnabled(); }));

    editor->setVisible (true);
    editor->addToDesktop (0);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // The window has the keyboard once the system gives it; the panel then hands it to the view.
    ASSERT_TRUE (waitUntil ([&]
    {
        panel().showSpaces (true);
        return view().getBackButton().hasKeyboardFocus (false);
    }));

    std::vector<juce::Component*> readingOrder { &view().getBackButton() };
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        readingOrder.push_back (&view().getRow (space));
    readingOrder.push_back (&view().getLoadButton());
    readingOrder.push_back (&view().getBuiltInButton());
    for (const auto& key : StoredShape::keys)
    {
        readingOrder.push_back (view().getShapeControl (key.name));
        if (auto* slider = view().getShapeSlider (key.name))
            readingOrder.push_back (slider->getValueBox());
    }
    readingOrder.push_back (&view().getResetButton());
    ASSERT_EQ (std::count (readingOrder.begin(), readingOrder.end(), nullptr), 0);

    // Tabbed into, a value box opens its editor: the box is what has the focus then.
    const auto focusedControl = []
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (auto* typing = dynamic_cast<juce::TextEditor*> (focused))
            if (auto* box = dynamic_cast<juce::Label*> (typing->getParentComponent()))
                return static_cast<juce::Component*> (box);
        return focused;
    };

    struct Direction
    {
        const char* name;
        juce::ModifierKeys modifiers;
        bool forwards;
    };
    for (const auto& direction : { Direction { "Tab", {}, true }, Direction { "Shift+Tab", juce::ModifierKeys::shiftModifier, false } })
    {
        SCOPED_TRACE (direction.name);
        auto expected = readingOrder;
        if (! direction.forwards)
            std::reverse (expected.begin() + 1, expected.end());
        expected.push_back (expected.front()); // round to where it began

        std::vector<juce::Component*> walked { focusedControl() };
        while (walked.size() < expected.size())
        {
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey, direction.modifiers, 0));
            walked.push_back (focusedControl());
        }
        EXPECT_EQ (walked, expected);
    }

    // Named for screen readers, which reach a slider's box through the slider's own value.
    for (auto* control : readingOrder)
    {
        ASSERT_NE (control->getAccessibilityHandler(), nullptr);
        if (dynamic_cast<SpacesView::ShapeSlider*> (control->getParentComponent()) == nullptr)
        {
            EXPECT_TRUE (control->getAccessibilityHandler()->getTitle().isNotEmpty()) << control->getName();
        }
    }
    for (const auto& key : StoredShape::keys)
        EXPECT_TRUE (view().getShapeControl (key.name)->getAccessibilityHandler()->getTitle().contains (key.title)) << key.name;
    EXPECT_TRUE (view().getLoadButton().getTitle().contains ("hall"));
    EXPECT_TRUE (view().getBuiltInButton().getTitle().contains ("hall"));
    // The sliders' values read in their units.
    auto* start = view().getShapeControl ("start");
    ASSERT_NE (start->getAccessibilityHandler()->getValueInterface(), nullptr);
    EXPECT_EQ (start->getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "10 ms");

    view().getShapeControl ("size")->grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (view().isVisible());
    EXPECT_TRUE (panel().findKnob (Parameters::ids.Time)->hasKeyboardFocus (true));
    editor->removeFromDesktop();
}

// Every control says in its tooltip what it is, what it holds where it holds a value, and what
// it does; a switch's tooltip follows its state.
TEST_F (SpacesViewTest, EveryControlHasATooltipWithItsNameValueAndPurpose)
{
    const auto linesOf = [] (juce::Component& control)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (&control);
        return client != nullptr ? juce::StringArray::fromLines (client->getTooltip()) : juce::StringArray();
    };
    const auto sentenceOf = [] (const juce::String& words) { return words.substring (0, 1).toUpperCase() + words.substring (1) + "."; };

    auto traverser = view().createKeyboardFocusTraverser();
    const auto reached = traverser->getAllComponents (&view());
    ASSERT_GT (reached.size(), StoredShape::keys.size());
    for (auto* control : reached)
    {
        const auto lines = linesOf (*control);
        SCOPED_TRACE (lines.joinIntoString (" | "));
        ASSERT_GE (lines.size(), 2);
        EXPECT_TRUE (lines[1].isNotEmpty());

        auto* slider = dynamic_cast<SpacesView::ShapeSlider*> (control);
        if (slider == nullptr)
            slider = dynamic_cast<SpacesView::ShapeSlider*> (control->getParentComponent()); // its box
        if (slider != nullptr)
        {
            EXPECT_EQ (lines[0], juce::String (slider->getKey().title) + ": " + slider->getValueBox()->getText());
            EXPECT_EQ (lines[1], sentenceOf (slider->getKey().description));
        }
        else if (auto* button = dynamic_cast<juce::Button*> (control))
        {
            EXPECT_TRUE (lines[0].startsWith (button->getButtonText()));
        }
        else
        {
            ADD_FAILURE() << "a control the test does not know";
        }
    }

    for (const auto& key : StoredShape::keys)
    {
        if (key.flag == nullptr)
            continue;
        auto& toggle = dynamic_cast<juce::ToggleButton&> (*view().getShapeControl (key.name));
        for (int click = 0; click < 2; ++click)
        {
            toggle.triggerClick();
            ASSERT_TRUE (waitUntil ([&] { return processor.userSpaces->getShape (view().getSelectedSpace()).*key.flag == toggle.getToggleState(); }));
            const auto lines = linesOf (toggle);
            EXPECT_EQ (lines[0], juce::String (key.title) + ": " + (toggle.getToggleState() ? "on" : "off"));
            EXPECT_EQ (lines[1], sentenceOf (key.description));
        }
    }

    // A slider's tooltip follows its value.
    auto& level = *view().getShapeSlider ("level");
    level.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_TRUE (linesOf (level)[0].endsWith (level.getTextFromValue (-6.0)));
    EXPECT_EQ (linesOf (*level.getValueBox())[0], linesOf (level)[0]);
}

// What each shape box shows, as a user reads it, is its slider's value in the key's unit: right
// after the view opens, after a preset and after a restored state.
TEST_F (SpacesViewTest, EachShapeBoxShowsItsValueInItsUnit)
{
    const auto expectBoxesInTheirUnits = [this] (const char* moment)
    {
        SCOPED_TRACE (moment);
        for (const auto& key : StoredShape::keys)
        {
            if (key.number == nullptr)
                continue;
            SCOPED_TRACE (key.name);
            auto& slider = *view().getShapeSlider (key.name);
            const auto shown = slider.getValueBox()->getText();
            const juce::String unit (key.unit);
            if (key.number == &ImpulseShape::lengthSeconds && slider.getValue() >= key.range.maximum)
            {
                EXPECT_EQ (shown, "all");
                continue;
            }
            EXPECT_TRUE (unit.isEmpty() || shown.endsWith (" " + unit)) << shown;
            // Read back in that unit, it is the value to the last digit it shows.
            const auto reading = TypedValue::read (shown, TypedValue::unitOf (unit));
            ASSERT_TRUE (reading.value.has_value()) << shown << ": " << reading.problem;
            const auto number = shown.upToFirstOccurrenceOf (" ", false, false);
            const auto decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
            EXPECT_NEAR (*reading.value, slider.getValue(), 0.5 * std::pow (10.0, -decimals) + 1.0e-6) << shown;
        }
    };

    expectBoxesInTheirUnits ("when the view opens");

    // A shape away from the default everywhere, then a preset without one.
    const auto space = view().getSelectedSpace();
    ImpulseShape shaped;
    for (const auto& key : StoredShape::keys)
        if (key.number != nullptr)
            shaped.*key.number = key.range.minimum + 0.37f * (key.range.maximum - key.range.minimum);
    panel().getSpaceMenu().setShape (space, shaped);
    ASSERT_TRUE (controlsShowTheShape());
    expectBoxesInTheirUnits ("with a shape");
    juce::MemoryBlock shapedState;
    processor.getStateInformation (shapedState);

    processor.presetManager->loadPreset (PresetManager::factoryPresetNames[1]);
    ASSERT_TRUE (waitUntil ([&] { return processor.userSpaces->getShape (space).isDefault(); }));
    ASSERT_TRUE (controlsShowTheShape());
    expectBoxesInTheirUnits ("after a preset");

    processor.setStateInformation (shapedState.getData(), (int) shapedState.getSize());
    ASSERT_TRUE (waitUntil ([&] { return ! processor.userSpaces->getShape (space).isDefault(); }));
    ASSERT_TRUE (controlsShowTheShape());
    expectBoxesInTheirUnits ("after a restored state");
}

// A typed value is read in the box's unit and clamped into the range; a text that reads as no
// number leaves the value as it was and says why, in the line under the controls and the box's
// tooltip, until a value is taken.
TEST_F (SpacesViewTest, ATypedValueIsReadInTheBoxsUnitOrRefusedWithItsReason)
{
    struct Case
    {
        const char* key;
        const char* typed;
        std::optional<float> value; // nothing when refused
        const char* reason;
    };
    const auto& start = ImpulseShape::startRange;
    const auto& level = ImpulseShape::levelRange;
    const auto& length = ImpulseShape::lengthRange;
    const Case cases[] {
        { "start", "120 ms", 120.0f, "" },
        { "start", "0.12 s", 120.0f, "" },
        { "start", "120", 120.0f, "" },
        { "start", "9 s", start.maximum, "" },
        { "level", "-3 dB", -3.0f, "" },
        { "level", "-3,5", -3.5f, "" },
        { "level", "-100 dB", level.minimum, "" },
        { "length", "500 ms", 0.5f, "" },
        { "length", "all", length.maximum, "" },
        { "size", "150 %", 150.0f, "" },
        { "start", "abc", std::nullopt, "Not a number" },
        { "level", "", std::nullopt, "Nothing typed" },
        { "fadein", "nan", std::nullopt, "Not a finite number" },
        { "size", "3 dB", std::nullopt, "is not the unit here" },
        { "level", "1e400", std::nullopt, "Too large" },
    };

    const auto space = view().getSelectedSpace();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " \"" + c.typed + "\"");
        auto& slider = *view().getShapeSlider (c.key);
        const auto& key = slider.getKey();
        // From a value of its own, which a refusal must leave.
        const auto before = key.range.minimum + 0.25f * (key.range.maximum - key.range.minimum);
        slider.setValue (before, juce::sendNotificationSync);
        ASSERT_EQ (processor.userSpaces->getShape (space).*key.number, before);
        ASSERT_TRUE (view().getTypingProblemLine().getText().isEmpty());

        auto& box = *slider.getValueBox();
        box.showEditor();
        auto* typing = box.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        typing->selectAll();
        typing->insertTextAtCaret (c.typed);
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (waitUntil ([&box] { return ! box.isBeingEdited(); })); // the editor tells of Return a moment later

        const auto shape = processor.userSpaces->getShape (space);
        if (c.value.has_value())
        {
            EXPECT_FLOAT_EQ (shape.*key.number, *c.value);
            EXPECT_FLOAT_EQ ((float) slider.getValue(), *c.value);
            EXPECT_TRUE (view().getTypingProblemLine().getText().isEmpty());
            EXPECT_TRUE (slider.getTypingProblem().isEmpty());
        }
        else
        {
            EXPECT_EQ (shape.*key.number, before);
            EXPECT_EQ ((float) slider.getValue(), before);
            EXPECT_EQ (box.getText(), slider.getTextFromValue (before));
            const auto line = view().getTypingProblemLine().getText();
            EXPECT_TRUE (line.startsWith (key.title)) << line;
            EXPECT_TRUE (line.contains (c.reason)) << line;
            EXPECT_TRUE (box.getTooltip().contains (line)) << box.getTooltip();
            EXPECT_TRUE (slider.getTooltip().contains (line)) << slider.getTooltip();
            const auto& lineLabel = view().getTypingProblemLine();
            EXPECT_TRUE (lineLabel.isVisible());
            EXPECT_TRUE (view().getLocalBounds().contains (lineLabel.getBounds())) << lineLabel.getBounds().toString();
        }

        // A value taken puts the reason away.
        slider.setValue (key.range.standard, juce::sendNotificationSync);
        EXPECT_TRUE (view().getTypingProblemLine().getText().isEmpty());
        EXPECT_TRUE (slider.getTypingProblem().isEmpty());
        EXPECT_EQ (juce::StringArray::fromLines (slider.getTooltip()).size(), 2) << slider.getTooltip();
    }
}

// With a slider focused, the arrows step a hundredth of its travel (Shift a thousandth), Page Up
// and Page Down a tenth, Home and End go to its ends, and the space's shape follows each.
TEST_F (SpacesViewTest, TheKeysStepTheShapeSliders)
{
    struct Press
    {
        const char* description;
        int keyCode;
        juce::ModifierKeys modifiers;
        double steps;              // in plain steps from the middle
        std::optional<double> end; // or to this end of the travel
    };
    const auto shift = juce::ModifierKeys::shiftModifier;
    const Press presses[] {
        { "Right", juce::KeyPress::rightKey, {}, 1.0, {} },
        { "Up", juce::KeyPress::upKey, {}, 1.0, {} },
        { "Left", juce::KeyPress::leftKey, {}, -1.0, {} },
        { "Down", juce::KeyPress::downKey, {}, -1.0, {} },
        { "Shift+Right", juce::KeyPress::rightKey, shift, 0.1, {} },
        { "Shift+Down", juce::KeyPress::downKey, shift, -0.1, {} },
        { "Page Up", juce::KeyPress::pageUpKey, {}, 10.0, {} },
        { "Page Down", juce::KeyPress::pageDownKey, {}, -10.0, {} },
        { "Home", juce::KeyPress::homeKey, {}, 0.0, 0.0 },
        { "End", juce::KeyPress::endKey, {}, 0.0, 1.0 },
    };

    const auto space = view().getSelectedSpace();
    for (const auto& key : StoredShape::keys)
    {
        if (key.number == nullptr)
            continue;
        SCOPED_TRACE (key.name);
        auto& slider = *view().getShapeSlider (key.name);
        const auto middle = [&slider] { slider.setValue (slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync); };

        middle();
        ASSERT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        const auto step = slider.valueToProportionOfLength (slider.getValue()) - 0.5;
        ASSERT_GT (step, 0.0);
        ASSERT_LT (step, 0.05);

        for (const auto& press : presses)
        {
            SCOPED_TRACE (press.description);
            middle();
            EXPECT_TRUE (slider.keyPressed (juce::KeyPress (press.keyCode, press.modifiers, 0)));
            const auto position = slider.valueToProportionOfLength (slider.getValue());
            EXPECT_NEAR (position, press.end.value_or (0.5 + press.steps * step), 1.0e-4);
            EXPECT_FLOAT_EQ (processor.userSpaces->getShape (space).*key.number, (float) slider.getValue());
        }

        // Keys with Ctrl or Alt are the host's and the window's.
        middle();
        EXPECT_FALSE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_FALSE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0)));
        EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), 0.5, 1.0e-6);
    }
}

// A row lights with an outline of the accent colour from the moment a file it would take is
// dragged over it until the drag leaves or drops; nothing else lights it.
TEST_F (SpacesViewTest, ARowLightsWhileAFileItTakesIsHeldOverIt)
{
    // Time at the room: the plate is not lit by Time.
    processor.parameterState.getParameter (Parameters::ids.Time.toString())->setValueNotifyingHost (0.0f);
    auto& plate = view().getRow (1);
    ASSERT_TRUE (waitUntil ([&] { return ! plate.isLit(); }));

    const auto accentPixels = [&plate]
    {
        const auto image = plate.createComponentSnapshot (plate.getLocalBounds(), false, 1.0f);
        auto count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); std::abs (pixel.getRed() - PanelDesign::accentColour.getRed()) < 30
                                                                    && std::abs (pixel.getGreen() - PanelDesign::accentColour.getGreen()) < 30
                                                                    && std::abs (pixel.getBlue() - PanelDesign::accentColour.getBlue()) < 30)
                    ++count;
        return count;
    };
    const auto unlit = accentPixels();

    const auto wavFile = write ("Tunnel.wav", wav (decayingNoise (1, 48000.0, 0.3), 48000.0, 16));
    const auto path = [this] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    struct Case
    {
        const char* description;
        juce::StringArray files;
        bool lights;
    };
    const Case cases[] {
        { "a WAV file", { wavFile.getFullPathName() }, true },
        { "an AIFF file", { path ("Plate.aiff") }, true },
        { "an AIF file in capitals", { path ("PLATE.AIF") }, true },
        { "a text file", { path ("notes.txt") }, false },
        { "two files", { wavFile.getFullPathName(), path ("Plate.aiff") }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        plate.fileDragEnter (c.files, 10, 10);
        EXPECT_EQ (plate.isDropTarget(), c.lights);
        plate.fileDragMove (c.files, 20, 12);
        EXPECT_EQ (plate.isDropTarget(), c.lights);
        if (c.lights)
        {
            // An outline round the row: more accent than the row's whole edge.
            EXPECT_GT (accentPixels(), unlit + 2 * (plate.getWidth() + plate.getHeight()));
        }
        else
        {
            EXPECT_EQ (accentPixels(), unlit);
        }
        plate.fileDragExit (c.files);
        EXPECT_FALSE (plate.isDropTarget());
        EXPECT_EQ (accentPixels(), unlit);
    }

    // A drop ends the light, and the file goes in.
    plate.fileDragEnter ({ wavFile.getFullPathName() }, 10, 10);
    ASSERT_TRUE (plate.isDropTarget());
    plate.filesDropped ({ wavFile.getFullPathName() }, 10, 10);
    EXPECT_FALSE (plate.isDropTarget());
    EXPECT_TRUE (waitUntil ([&] { return plate.getSourceText() == "Tunnel.wav"; }));
}

// While a 30 s file is read, decoded, shaped, partitioned and drawn, and a shape rebuilt, the
// message thread's timer keeps its pace.
TEST_F (SpacesViewTest, TheMessageThreadKeepsItsPaceWhileALongFileLoadsAndIsShaped)
{
#if JUCE_WINDOWS || SANITIZED
    GTEST_SKIP() << "the pace is the plain native build's: sanitizers and Wine slow the message thread itself";
#endif
    processor.prepareToPlay (48000.0, 512);
    // 30 s that stay well above the trim all the way.
    juce::AudioBuffer<float> cathedral (2, 30 * 48000);
    juce::Random random (8);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < cathedral.getNumSamples(); ++i)
            cathedral.setSample (channel, i, (2.0f * random.nextFloat() - 1.0f) * 0.8f * std::exp (-(float) i / (8.0f * 48000.0f)));
    const auto file = write ("Cathedral.wav", wav (cathedral, 48000.0, 24));
    struct Ticker : juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (last > 0.0)
                longestGap = std::max (longestGap, now - last);
            last = now;
        }
        double last = 0.0, longestGap = 0.0;
    } ticker;
    ticker.startTimer (10);

    view().selectSpace (hall);
    loadAndWait (hall, file);
    ASSERT_NEAR (view().getPicture (hall).seconds, 30.0, 0.01);
    dynamic_cast<juce::Slider&> (*view().getShapeControl ("size")).setValue (137.0, juce::sendNotificationSync);
    ASSERT_TRUE (waitUntil ([&] { return ! view().isDrawing() && ! processor.userSpaces->isBusy()
                                             && std::abs (view().getPicture (hall).seconds - 30.0 * 1.37) < 0.01; }));
    ticker.stopTimer();
    RecordProperty ("longestGapMs", juce::String (ticker.longestGap, 1).toStdString());
    EXPECT_LT (ticker.longestGap, 50.0);
}

// Pictures of the panel's view of the spaces with a user's stereo file in the hall and a true
// stereo one in the plate, at half the window's design size, at it and at twice it, with each of
// the two chosen, for people (and the manual) to look at.
TEST_F (SpacesViewTest, PicturesOfTheViewAtHalfOneAndTwoTimes)
{
    loadAndWait (hall, write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 2.5), 48000.0, 24)));
    loadAndWait (1, write ("Stairwell, true stereo.wav", wav (decayingNoise (4, 44100.0, 1.1, 9), 44100.0, 24)));
    panel().getSpaceMenu().setShape (hall, { .fadeInMs = 20.0f, .fadeOutPercent = 30.0f });
    processor.parameterState.getParameter (Parameters::ids.Time.toString())->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (waitUntil ([&] { return view().getRow (hall).isLit(); }));

    struct Picture
    {
        int space;
        const char* suffix;
    };
    for (const auto& picture : { Picture { hall, "" }, Picture { 1, "-truestereo" } })
    {
        view().selectSpace (picture.space);
        ASSERT_TRUE (picturesReady());
        for (const auto scale : { 0.5f, 1.0f, 2.0f })
        {
            const auto width = juce::roundToInt (PanelDesign::designWidth * scale);
            editor->setSize (width, juce::roundToInt (PanelDesign::designHeight * scale));
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            EXPECT_EQ (image.getWidth(), width);
            // The view covers the knobs: none of the panel's red LEDs shows through it.
            const auto area = (PanelDesign::spacesView.toFloat() * scale).toNearestInt();
            auto reddish = 0;
            for (int y = area.getY() + 4; y < area.getBottom() - 4; y += 3)
                for (int x = area.getX() + 4; x < area.getRight() - 4; x += 3)
                    if (const auto pixel = image.getPixelAt (x, y); pixel.getRed() > 200 && pixel.getGreen() < 60)
                        ++reddish;
            EXPECT_LT (reddish, 40 * scale * scale);
            EXPECT_TRUE (keepAsPicture (image, "spaces-" + juce::String (width) + picture.suffix + ".png"));
        }
    }
}
