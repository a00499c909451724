// The panel as a keyboard and a mouse meet it: Tab walks every control in reading order, a ring
// marks the focus at every scale, the readout names the knob pointed at or focused without covering
// anything, sections that are off dim, the undo keys and buttons and the A/B switch work wherever
// the focus is, every control explains itself in a tooltip, and a file dragged over the Time knob
// marks it. Pictures of the panel with the ring and the readout, and of a knob's menu, are left in
// the build folder.
#include "gui/PanelDesign.h"
#include "state/Parameters.h"
#include "support/GuiEvents.h"
#include "support/ImageChecks.h"
#include "support/WindowFixture.h"

namespace
{
using Slot = SettingsComparison::Slot;

struct PanelHandlingTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }

    std::vector<juce::Component*> focusable() { return juce::KeyboardFocusTraverser().getAllComponents (&panel()); }

    juce::Image snapshot (float scale)
    {
        editor->setSize (juce::roundToInt (PanelDesign::designWidth * scale), juce::roundToInt (PanelDesign::designHeight * scale));
        return editor->createComponentSnapshot (editor->getLocalBounds());
    }

    // A gesture as the window makes one.
    void move (const juce::Identifier& id, float normalised)
    {
        auto& changed = parameter (id);
        changed.beginChangeGesture();
        changed.setValueNotifyingHost (normalised);
        changed.endChangeGesture();
        processor.history->closeStep();
    }

    static bool isAccent (juce::Colour pixel)
    {
        return std::abs (pixel.getRed() - PanelDesign::accentColour.getRed()) < 40
            && std::abs (pixel.getGreen() - PanelDesign::accentColour.getGreen()) < 40
            && std::abs (pixel.getBlue() - PanelDesign::accentColour.getBlue()) < 40;
    }

    static bool isReddened (juce::Colour pixel) { return pixel.getRed() > pixel.getGreen() + 30; }

    static float brightnessOf (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) area.getWidth() / (float) area.getHeight();
    }
};

// Every parameter's control, and the switch that turns its section off (none for Blend and Output).
struct KnobSection
{
    const juce::Identifier& knob;
    const juce::Identifier* sectionSwitch;
};
const KnobSection knobSections[] {
    { Parameters::ids.Drive, &Parameters::ids.DriveOn },       { Parameters::ids.Time, &Parameters::ids.TimeOn },
    { Parameters::ids.Width, &Parameters::ids.WidthOn },       { Parameters::ids.PreDelay, &Parameters::ids.PreDelayOn },
    { Parameters::ids.Highpass, &Parameters::ids.HighPassOn }, { Parameters::ids.Lowpass, &Parameters::ids.LowPassOn },
    { Parameters::ids.BlendAmount, nullptr },                  { Parameters::ids.OutGain, nullptr },
};
} // namespace

TEST_F (PanelHandlingTest, TabWalksEveryControlInReadingOrder)
{
    // A change to undo, so that undo takes the focus too.
    move (Parameters::ids.Drive, 0.3f);
    ASSERT_TRUE (waitUntil ([this] { return panel().getSettingsButtons().getUndoButton().isEnabled(); }));

    auto& buttons = panel().getSettingsButtons();
    auto& box = panel().getPresetBox();
    const auto knob = [this] (const juce::Identifier& id) -> juce::Component* { return panel().findKnob (id); };
    const auto button = [this] (const juce::Identifier& id) -> juce::Component* { return panel().findSwitch (id); };
    const std::vector<juce::Component*> expected {
        &buttons.getUndoButton(), &buttons.getSlotButton (Slot::a), &buttons.getSlotButton (Slot::b), &buttons.getCopyButton(),
        &box.previousButton, &box.nextButton, &box.comboBox, &box.saveButton, &box.deleteButton,
        button (Parameters::ids.Bypass), &panel().getOverSamplingBox(),
        knob (Parameters::ids.Drive), button (Parameters::ids.DriveOn),
        knob (Parameters::ids.Time), &panel().getSpaceCaption(), button (Parameters::ids.TimeOn),
        knob (Parameters::ids.Width), button (Parameters::ids.WidthOn),
        knob (Parameters::ids.PreDelay), button (Parameters::ids.PreDelayOn),
        knob (Parameters::ids.Highpass), button (Parameters::ids.HighPassOn),
        knob (Parameters::ids.Lowpass), button (Parameters::ids.LowPassOn),
        knob (Parameters::ids.BlendAmount), knob (Parameters::ids.OutGain),
        &panel().getMakerMenu(),
    };
    const auto walked = focusable();
    ASSERT_EQ (walked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (walked[i], expected[i]) << "place " << i << ": " << walked[i]->getTitle() << " instead of " << expected[i]->getTitle();

    // The Tab key goes the same way, one control at a time, from the panel itself and round from
    // the last to the first; Shift+Tab goes back.
    panel().grabKeyboardFocus();
    const juce::KeyPress tab (juce::KeyPress::tabKey), shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE (panel().keyPressed (tab));
        EXPECT_TRUE (expected[i]->hasKeyboardFocus (false)) << "place " << i;
    }
    EXPECT_TRUE (panel().keyPressed (tab));
    EXPECT_TRUE (expected.front()->hasKeyboardFocus (false));
    EXPECT_TRUE (panel().keyPressed (shiftTab));
    EXPECT_TRUE (expected.back()->hasKeyboardFocus (false));
}

TEST_F (PanelHandlingTest, TheRingMarksTheFocusAtEveryScale)
{
    auto& drive = knob (Parameters::ids.Drive);
    // The caption under Time shows the decay time once it is measured: the panel is still then.
    ASSERT_TRUE (waitUntil ([this] { return panel().getSpaceCaption().getDecaySeconds() > 0.0; }));
    const auto unfocused = snapshot (1.0f);
    drive.grabKeyboardFocus();
    ASSERT_TRUE (waitUntil ([&] { return panel().getRingedControl() == &drive; }));

    for (const auto scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = snapshot (scale);
        // Just outside the knob's top edge, in the middle: the ring's line.
        const auto ring = (juce::Point<float> ((float) PanelDesign::driveKnob.bounds.getCentreX(), (float) PanelDesign::driveKnob.bounds.getY() - 1.5f) * scale).toInt();
        // At half size the ring is under a pixel wide: its colour then shows mixed into the panel's.
        auto lit = false;
        for (int dy = -2; dy <= 2; ++dy)
            lit = lit || isAccent (image.getPixelAt (ring.x, ring.y + dy)) || (scale < 1.0f && isReddened (image.getPixelAt (ring.x, ring.y + dy)));
        EXPECT_TRUE (lit) << "at " << scale << "x";
        keepAsPicture (image, "panel-focus-" + juce::String (juce::roundToInt (scale * PanelDesign::designWidth)) + ".png");
    }
    const auto ringPoint = juce::Point<int> (PanelDesign::driveKnob.bounds.getCentreX(), PanelDesign::driveKnob.bounds.getY() - 2);
    EXPECT_FALSE (isAccent (unfocused.getPixelAt (ringPoint.x, ringPoint.y)));

    // The panel itself, focused by a click on its background, gets no ring.
    panel().grabKeyboardFocus();
    ASSERT_TRUE (waitUntil ([this] { return panel().getRingedControl() == nullptr; }));
    EXPECT_TRUE (samePixels (snapshot (1.0f), unfocused));
}

TEST_F (PanelHandlingTest, TheReadoutNamesTheKnobPointedAtOrFocusedAndCoversNothing)
{
    for (auto* child : panel().getChildren())
    {
        if (child == &panel().getReadout() || ! child->isVisible())
            continue;
        EXPECT_FALSE (child->getBounds().intersects (panel().getReadout().getBounds())) << child->getTitle();
    }

    EXPECT_TRUE (panel().getReadout().getText().isEmpty());
    for (const auto& section : knobSections)
    {
        auto& pointed = knob (section.knob);
        const auto* description = Parameters::find (section.knob.toString());
        ASSERT_NE (description, nullptr);

        pointed.grabKeyboardFocus();
        const auto shown = [&] { return juce::String (description->title) + "  " + pointed.getTextFromValue (pointed.getValue()); };
        EXPECT_TRUE (waitUntil ([&] { return panel().getReadout().getText() == shown(); }))
            << panel().getReadout().getText() << " for " << section.knob.toString();
        // The ring follows the focus from the desktop's report, the readout from the knob's own.
        EXPECT_TRUE (waitUntil ([&] { return panel().getRingedControl() == &pointed; })) << section.knob.toString();
        EXPECT_TRUE (shown().endsWith (parameter (section.knob).getCurrentValueAsText())) << shown();

        // It follows the value as it moves.
        move (section.knob, 0.75f);
        EXPECT_TRUE (waitUntil ([&] { return panel().getReadout().getText() == shown(); })) << panel().getReadout().getText();
    }
    keepAsPicture (snapshot (1.0f), "panel-readout-500.png");
    keepAsPicture (snapshot (2.0f), "panel-readout-1000.png");
}

TEST_F (PanelHandlingTest, SectionsThatAreOffDimTheirKnobsAndBypassDimsAll)
{
    const auto lit = snapshot (1.0f);
    for (const auto& section : knobSections)
    {
        if (section.sectionSwitch == nullptr)
            continue;
        move (*section.sectionSwitch, 0.0f);
        EXPECT_TRUE (waitUntil ([&] { return panel().isDimmed (section.knob); })) << section.knob.toString();
        for (const auto& other : knobSections)
            EXPECT_EQ (panel().isDimmed (other.knob), &other == &section) << section.knob.toString() << " off, " << other.knob.toString();

        // The caption printed over the knob is darker than when the section plays.
        const auto place = panel().findKnob (section.knob)->getBounds();
        const auto image = snapshot (1.0f);
        const auto area = place.reduced (place.getWidth() / 4);
        EXPECT_LT (brightnessOf (image, area), brightnessOf (lit, area) * 0.8f) << section.knob.toString();
        move (*section.sectionSwitch, 1.0f);
        EXPECT_TRUE (waitUntil ([&] { return ! panel().isDimmed (section.knob); })) << section.knob.toString();
    }

    move (Parameters::ids.Bypass, 1.0f);
    EXPECT_TRUE (waitUntil ([&] { return panel().isDimmed (Parameters::ids.Drive); }));
    for (const auto& section : knobSections)
        EXPECT_TRUE (panel().isDimmed (section.knob)) << section.knob.toString();
    // The switches keep their own look.
    const auto led = PanelDesign::driveOnButton.bounds.reduced (12);
    EXPECT_NEAR (brightnessOf (snapshot (1.0f), led), brightnessOf (lit, led), 0.02f);
    keepAsPicture (snapshot (1.0f), "panel-bypassed-500.png");
    move (Parameters::ids.Bypass, 0.0f);
    EXPECT_TRUE (waitUntil ([&] { return ! panel().isDimmed (Parameters::ids.Drive); }));
    for (const auto& section : knobSections)
        EXPECT_FALSE (panel().isDimmed (section.knob)) << section.knob.toString();
}

TEST_F (PanelHandlingTest, UndoKeysAndButtonsWorkWhereverTheFocusIs)
{
    const auto before = valueOf (Parameters::ids.Drive);
    move (Parameters::ids.Drive, 0.4f);
    const auto after = valueOf (Parameters::ids.Drive);
    ASSERT_NE (before, after);
    EXPECT_TRUE (waitUntil ([this] { return panel().getSettingsButtons().getUndoButton().isEnabled(); }));
    EXPECT_FALSE (panel().getSettingsButtons().getRedoButton().isEnabled());

    struct Case
    {
        juce::KeyPress key;
        float expected;
    };
    const auto command = juce::ModifierKeys::commandModifier;
    const Case cases[] {
        { juce::KeyPress ('z', command, 0), before },
        { juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0), after },
        { juce::KeyPress ('z', command, 0), before },
        { juce::KeyPress ('y', command, 0), after },
    };
    knob (Parameters::ids.Width).grabKeyboardFocus();
    for (const auto& c : cases)
    {
        // As the window delivers a key the focused control does not use: up through its parents.
        EXPECT_TRUE (panel().keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_EQ (valueOf (Parameters::ids.Drive), c.expected) << c.key.getTextDescription();
    }

    panel().getSettingsButtons().getUndoButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return valueOf (Parameters::ids.Drive) == before; }));
    EXPECT_TRUE (waitUntil ([&] { return panel().getSettingsButtons().getRedoButton().isEnabled(); }));
    panel().getSettingsButtons().getRedoButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return valueOf (Parameters::ids.Drive) == after; }));
}

TEST_F (PanelHandlingTest, TheComparisonButtonsSwitchAndCopy)
{
    auto& buttons = panel().getSettingsButtons();
    EXPECT_TRUE (buttons.getSlotButton (Slot::a).getToggleState());
    EXPECT_EQ (buttons.getCopyButton().getButtonText(), "A>B");

    const auto inA = valueOf (Parameters::ids.Drive);
    buttons.getSlotButton (Slot::b).triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return processor.comparison->getActive() == Slot::b; }));
    EXPECT_TRUE (buttons.getSlotButton (Slot::b).getToggleState());
    EXPECT_EQ (buttons.getCopyButton().getButtonText(), "B>A");
    move (Parameters::ids.Drive, 0.9f);
    const auto inB = valueOf (Parameters::ids.Drive);

    buttons.getSlotButton (Slot::a).triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return processor.comparison->getActive() == Slot::a; }));
    EXPECT_EQ (valueOf (Parameters::ids.Drive), inA);

    buttons.getCopyButton().triggerClick(); // A to B
    buttons.getSlotButton (Slot::b).triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return processor.comparison->getActive() == Slot::b; }));
    EXPECT_EQ (valueOf (Parameters::ids.Drive), inA);
    EXPECT_NE (inA, inB);
}

TEST_F (PanelHandlingTest, EveryControlExplainsItselfInATooltip)
{
    move (Parameters::ids.Drive, 0.3f);
    for (auto* control : focusable())
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (control);
        ASSERT_NE (client, nullptr) << control->getTitle();
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << control->getTitle() << " has no tooltip";
    }

    // A parameter's control names it, shows its value in its unit and says what it does.
    for (const auto& description : Parameters::descriptions)
    {
        juce::Component* control = panel().findKnob (description.id);
        if (control == nullptr)
            control = panel().findSwitch (description.id);
        if (control == nullptr)
            control = description.id == Parameters::ids.OverSampling ? &panel().getOverSamplingBox() : nullptr;
        ASSERT_NE (control, nullptr) << description.id.toString();
        const auto tip = dynamic_cast<juce::TooltipClient*> (control)->getTooltip();
        EXPECT_TRUE (tip.startsWith (description.title)) << tip;
        EXPECT_TRUE (tip.contains (description.help)) << tip;
    }
    EXPECT_TRUE (knob (Parameters::ids.Drive).getTooltip().contains (parameter (Parameters::ids.Drive).getCurrentValueAsText()));
}

TEST_F (PanelHandlingTest, AFileDraggedOverTheTimeKnobMarksIt)
{
    struct Case
    {
        juce::String file;
        juce::Point<int> at;
        bool marked;
    };
    const auto time = PanelDesign::timeKnob.bounds.getCentre();
    const Case cases[] {
        { "/tmp/hall.wav", time, true },
        { "/tmp/hall.aiff", time, true },
        { "/tmp/notes.txt", time, false },
        { "/tmp/hall.wav", PanelDesign::driveKnob.bounds.getCentre(), false },
    };
    for (const auto& c : cases)
    {
        panel().fileDragEnter ({ c.file }, c.at.x, c.at.y);
        EXPECT_EQ (panel().isMarkingDropTarget(), c.marked) << c.file;
        panel().fileDragExit ({ c.file });
        EXPECT_FALSE (panel().isMarkingDropTarget());
    }

    // Moving off the knob takes the mark away, as the drop does.
    panel().fileDragEnter ({ "/tmp/hall.wav" }, time.x, time.y);
    panel().fileDragMove ({ "/tmp/hall.wav" }, 5, 5);
    EXPECT_FALSE (panel().isMarkingDropTarget());
}

TEST_F (PanelHandlingTest, AKnobsMenuShowsInTheWindowsLook)
{
    auto& drive = knob (Parameters::ids.Drive);
    MouseSimulation (drive, juce::ModifierKeys::rightButtonModifier).click (drive.getLocalBounds().getCentre().toFloat());

    const auto menuWindow = []() -> juce::Component*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* component = juce::Desktop::getInstance().getComponent (i); component->getName() == "menu" && component->isShowing())
                return component;
        return nullptr;
    };
    ASSERT_TRUE (waitUntil ([&] { return menuWindow() != nullptr && ! menuWindow()->getBounds().isEmpty(); }));
    auto* menu = menuWindow();
    const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 2.0f);
    // Drawn in the window's near-black menu look, not the framework's grey.
    EXPECT_LT (brightnessOf (image, image.getBounds().reduced (4)), 0.35f);
    keepAsPicture (image, "knob-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitUntil ([&] { return menuWindow() == nullptr; }));
}
