// The real window, on a display of its own, driven as a person drives it: keys and the mouse through
// the X server (xdotool), not events handed to components. Tab to Drive, two steps up, undo, a fine
// drag of Width, a preset saved with the keyboard alone, the spaces view opened and a shape value
// typed; then the plug-in's state must hold what those steps give. A picture of the window with the
// focus ring and the readout is left in the build folder.
#include "PluginProcessor.h"
#include "gui/MarovinePanel.h"
#include "gui/PluginEditor.h"
#include "state/Parameters.h"
#include "state/StateBlock.h"
#include "state/StoredShape.h"
#include "support/ImageChecks.h"

#include <gtest/gtest.h>

namespace
{
constexpr int roundsPerCommand = 1500; // of 10 ms: what one command may take at most

// Does something once, from the message loop, as soon as a condition holds: also while a dialog
// runs a loop of its own.
struct WhenReady : private juce::Timer
{
    WhenReady (std::function<bool()> readyCondition, std::function<void()> actionToTake)
        : ready (std::move (readyCondition)), action (std::move (actionToTake))
    {
        startTimer (20);
    }
    ~WhenReady() override { stopTimer(); }

    bool done = false;

private:
    void timerCallback() override
    {
        if (! ready())
            return;
        stopTimer();
        done = true;
        action();
    }

    std::function<bool()> ready;
    std::function<void()> action;
};

struct WindowDrivingTest : testing::Test
{
    void SetUp() override
    {
        editor = std::make_unique<MarovineVerbAudioProcessorEditor> (processor);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        editor->toFront (true);
        ASSERT_TRUE (dispatchUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        windowId = juce::String ((juce::pointer_sized_uint) editor->getWindowHandle());
    }

    void TearDown() override { editor.reset(); }

    MarovinePanel& panel() { return editor->getPanel(); }

    template <typename Condition>
    static bool dispatchUntil (Condition done, int rounds = roundsPerCommand)
    {
        for (int round = 0; round < rounds && ! done(); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }

    // Runs xdotool with these arguments while the window goes on taking its events, until it ends.
    bool xdotool (juce::StringArray arguments)
    {
        arguments.insert (0, "xdotool");
        juce::ChildProcess child;
        if (! child.start (arguments, 0))
            return false;
        dispatchUntil ([&child] { return ! child.isRunning(); });
        return ! child.isRunning() && child.getExitCode() == 0;
    }

    bool press (const juce::String& keys) { return xdotool ({ "key", "--clearmodifiers", keys }); }

    // Where a point of a component is on the screen, as the X server counts.
    static juce::Point<int> onScreen (juce::Component& component, juce::Point<int> local)
    {
        return component.localPointToGlobal (local);
    }

    bool moveTo (juce::Point<int> point)
    {
        return xdotool ({ "mousemove", "--sync", juce::String (point.x), juce::String (point.y) });
    }

    // Tab (or Shift+Tab) until the component has the focus, as a person watches the ring move.
    bool tabTo (juce::Component& target, bool backwards = false)
    {
        for (int presses = 0; presses < 40 && ! target.hasKeyboardFocus (false); ++presses)
        {
            const auto* before = juce::Component::getCurrentlyFocusedComponent();
            if (! press (backwards ? "shift+Tab" : "Tab")
                || ! dispatchUntil ([before] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 200))
                return false;
        }
        return target.hasKeyboardFocus (false);
    }

    float valueOf (const juce::Identifier& id) { return processor.parameterState.getRawParameterValue (id.toString())->load(); }

    juce::ValueTree savedState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto contents = StateBlock::read (block.getData(), block.getSize());
        return contents.xml != nullptr ? juce::ValueTree::fromXml (*contents.xml) : juce::ValueTree();
    }

    MarovineVerbAudioProcessor processor;
    std::unique_ptr<MarovineVerbAudioProcessorEditor> editor;
    juce::String windowId;
};
} // namespace

TEST_F (WindowDrivingTest, KeysAndMouseGiveTheStateTheyMean)
{
    auto& drive = *panel().findKnob (Parameters::ids.Drive);
    auto& width = *panel().findKnob (Parameters::ids.Width);
    const auto* driveDescription = Parameters::find (Parameters::ids.Drive.toString());
    ASSERT_NE (driveDescription, nullptr);
    const auto driveBefore = valueOf (Parameters::ids.Drive);
    const auto widthBefore = valueOf (Parameters::ids.Width);

    // A click on the panel's background gives the window, and the panel, the keyboard.
    ASSERT_TRUE (moveTo (onScreen (panel(), { 250, 135 })));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (dispatchUntil ([this] { return panel().hasKeyboardFocus (true); }));

    // Tab to Drive, then two steps up: one step's share of the travel each.
    ASSERT_TRUE (tabTo (drive));
    ASSERT_TRUE (press ("Up"));
    ASSERT_TRUE (press ("Up"));
    ASSERT_TRUE (dispatchUntil ([&] { return valueOf (Parameters::ids.Drive) > driveBefore; }));
    const auto& driveRange = processor.parameterState.getParameter (Parameters::ids.Drive.toString())->getNormalisableRange();
    EXPECT_NEAR (driveRange.convertTo0to1 (valueOf (Parameters::ids.Drive)), 2.0f * driveDescription->step, 1.0e-4f);
    ASSERT_TRUE (dispatchUntil ([this] { return panel().getReadout().getText().startsWith ("Drive"); }));
    EXPECT_TRUE (keepAsPicture (editor->createComponentSnapshot (editor->getLocalBounds()), "window-driven-focus.png"));

    // Undo takes the steps back: pressed quickly, they were one burst, and one step.
    ASSERT_TRUE (press ("ctrl+z"));
    ASSERT_TRUE (dispatchUntil ([&] { return valueOf (Parameters::ids.Drive) == driveBefore; }));

    // Width, dragged up 60 screen pixels with Shift held: a tenth of the plain drag's 60 / 250 of
    // the travel.
    const auto widthCentre = onScreen (width, width.getLocalBounds().getCentre());
    ASSERT_TRUE (moveTo (widthCentre));
    ASSERT_TRUE (xdotool ({ "keydown", "shift", "mousedown", "1" }));
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE (moveTo (widthCentre.translated (0, -10 * step)));
    ASSERT_TRUE (xdotool ({ "mouseup", "1", "keyup", "shift" }));
    const auto& widthRange = processor.parameterState.getParameter (Parameters::ids.Width.toString())->getNormalisableRange();
    ASSERT_TRUE (dispatchUntil ([&] { return valueOf (Parameters::ids.Width) != widthBefore; }));
    const auto widthMoved = widthRange.convertTo0to1 (valueOf (Parameters::ids.Width)) - widthRange.convertTo0to1 (widthBefore);
    EXPECT_NEAR (widthMoved, 0.1f * 60.0f / 250.0f, widthRange.interval + 1.0e-4f);

    // Save a preset with the keyboard alone: Tab back to the save button, Return, a name, Return.
    auto& box = panel().getPresetBox();
    ASSERT_TRUE (tabTo (box.saveButton, true));
    const juce::String presetName ("Driven take");
    // Return opens the dialog, which runs its own loop until it closes: the name and the Return
    // for it are typed from within that loop, once the dialog has the keyboard in its field.
    const auto nameField = []() -> juce::TextEditor*
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        auto* field = dialog != nullptr ? dialog->getTextEditor ("PresetName") : nullptr;
        // The keyboard's window as the X server sees it, not only as the plug-in does.
        return field != nullptr && field->hasKeyboardFocus (false) && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused()
                 ? field
                 : nullptr;
    };
    juce::ChildProcess typing, confirming;
    WhenReady typeName ([&] { return nameField() != nullptr; },
                        [&] { typing.start (juce::StringArray { "xdotool", "type", presetName }, 0); });
    WhenReady confirm ([&] { return typeName.done && ! typing.isRunning() && nameField() != nullptr && nameField()->getText() == presetName; },
                       [&] { confirming.start (juce::StringArray { "xdotool", "key", "Return" }, 0); });
    ASSERT_TRUE (press ("Return"));
    ASSERT_TRUE (dispatchUntil ([&] { return confirm.done && ! confirming.isRunning(); }));
    ASSERT_TRUE (dispatchUntil ([&] { return box.comboBox.getText() == presetName; }));
    EXPECT_TRUE (PresetManager::userDirectory.getChildFile (presetName + PresetManager::extension).existsAsFile());

    // The spaces view from the caption under Time, by keyboard; then a shape value typed into the
    // Start box of the space shown.
    // With no window manager to hand the keyboard back once the dialog has gone, a click does.
    ASSERT_TRUE (moveTo (onScreen (panel(), { 250, 135 })));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (dispatchUntil ([this] { return panel().hasKeyboardFocus (true); }));
    ASSERT_TRUE (tabTo (panel().getSpaceCaption()));
    ASSERT_TRUE (press ("Return"));
    auto& view = panel().getSpacesView();
    ASSERT_TRUE (dispatchUntil ([&] { return view.isShowing(); }));
    auto* start = dynamic_cast<juce::Slider*> (view.getShapeControl ("start"));
    ASSERT_NE (start, nullptr);
    const auto textBox = start->getLocalBounds().removeFromRight (start->getTextBoxWidth());
    ASSERT_TRUE (moveTo (onScreen (*start, textBox.getCentre())));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "type", "120 ms" }));
    ASSERT_TRUE (press ("Return"));
    const auto space = view.getSelectedSpace();
    ASSERT_TRUE (dispatchUntil ([&] { return processor.userSpaces->getShape (space).startMs == 120.0f; }));

    // What the host would keep now.
    const auto state = savedState();
    ASSERT_TRUE (state.isValid());
    const auto stored = [&] (const juce::Identifier& id) { return (float) state.getChildWithProperty (Names::Id, id.toString())[Names::Value]; };
    EXPECT_EQ (stored (Parameters::ids.Drive), driveBefore);
    EXPECT_NEAR (stored (Parameters::ids.Width), valueOf (Parameters::ids.Width), 1.0e-6f);
    EXPECT_GT (stored (Parameters::ids.Width), widthBefore);
    EXPECT_EQ (state[Names::Preset].toString(), presetName);
    auto shapes = 0;
    for (const auto& child : state)
        if (const auto shaped = StoredShape::spaceOf (child, UserSpaces::numSpaces); shaped == space)
        {
            ++shapes;
            EXPECT_EQ (StoredShape::shapeOf (child).startMs, 120.0f);
        }
    EXPECT_EQ (shapes, 1);

    EXPECT_TRUE (keepAsPicture (editor->createComponentSnapshot (editor->getLocalBounds()), "window-driven-spaces.png"));
}
