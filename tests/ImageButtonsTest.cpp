/*
 * Checks the plug-in's two picture buttons without opening a window: a toggle tied to a parameter
 * by its ID, and a push button that reports through onClick. The tests drive a button by simulated
 * mouse events or by setting the parameter, then read back its state, the parameter's value or the
 * pixels it paints. Pictures are compared as snapshots at one size, so a difference comes from
 * what is drawn. The toggle tests share a fixture that holds a real processor, since the button
 * needs its parameter state.
 */
#include "PluginProcessor.h"
#include "gui/ImageToggleButton.h"
#include "gui/TriggerButton.h"

#include "support/GestureCounter.h"
#include "support/GuiEvents.h"
#include "support/ImageChecks.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
juce::Image snapshotOf (juce::Component& component)
{
    // Scale 1 gives one image pixel per component unit, so painted areas can be checked directly
    // against the button's bounds.
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

// GoogleTest builds a new fixture for every test, so parameter values set in one don't reach the
// next. The processor has to be declared before the reference that is bound to its state.
struct ImageToggleButtonTest : testing::Test
{
    MarovineVerbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.parameterState;
};
} // namespace

TEST_F (ImageToggleButtonTest, IsATransparentFittedLedSwitchThatTogglesOnClick)
{
    ImageToggleButton toggle (state, "DriveOn");
    EXPECT_EQ (toggle.getName(), "imageToggleButton");
    EXPECT_EQ (toggle.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_TRUE (toggle.getClickingTogglesState());
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // A DrawableButton fills its background with one colour when off and another when on, so both
    // must be transparent or a box would appear behind the LED in one state.
    EXPECT_EQ (toggle.findColour (juce::DrawableButton::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (toggle.findColour (juce::DrawableButton::backgroundOnColourId), juce::Colours::transparentBlack);
}

TEST_F (ImageToggleButtonTest, ShowsTheLitLedExactlyWhenItsParameterIsAtLeastOneHalf)
{
    ImageToggleButton toggle (state, "DriveOn");
    toggle.setBounds (0, 0, 47, 47);
    auto* parameter = state.getParameter ("DriveOn");

    parameter->setValueNotifyingHost (0.0f);
    // The state is read straight after the parameter is set, with no message loop run in between,
    // so the button has to follow at once.
    EXPECT_FALSE (toggle.getToggleState());
    const auto off = snapshotOf (toggle);
    parameter->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (toggle.getToggleState());
    const auto on = snapshotOf (toggle);
    EXPECT_FALSE (samePixels (off, on));

    // The 84 x 84 LED is fitted centred into the button less 3 pixels a side: 41 x 41, so what it
    // paints is its pictures's painted part scaled by 41 / 84.
    const auto pictures = { juce::ImageCache::getFromMemory (BinaryData::Off_png, BinaryData::Off_pngSize),
                            juce::ImageCache::getFromMemory (BinaryData::On_png, BinaryData::On_pngSize) };
    // Walks in step with the loop below, so the pictures must stay in the same order as the
    // snapshots: off, then on.
    auto picture = pictures.begin();
    for (const auto& image : { off, on })
    {
        const auto area = paintedArea (image);
        // For example, a painted part 60 pixels wide should come out near 60 * 41 / 84 = 29.3, and
        // 27.3 to 31.3 passes. The centre is 3 + 41 / 2 = 23.5.
        const auto expectedWidth = (float) paintedArea (*picture++).getWidth() * 41.0f / 84.0f;
        EXPECT_TRUE (juce::Rectangle<int> (3, 3, 41, 41).contains (area)) << area.toString();
        EXPECT_NEAR ((float) area.getWidth(), expectedWidth, 2.0f) << area.toString();
        EXPECT_NEAR (area.toFloat().getCentreX(), 23.5f, 1.0f) << area.toString();
        EXPECT_NEAR (area.toFloat().getCentreY(), 23.5f, 1.0f) << area.toString();
    }

    // The mouse over or pressing it changes nothing of the picture.
    for (const auto buttonState : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        // The toggle is still on from the 0.5 above, so the lit snapshot is the one to match.
        toggle.setState (buttonState);
        EXPECT_TRUE (samePixels (snapshotOf (toggle), on)) << (int) buttonState;
    }
}

TEST_F (ImageToggleButtonTest, ClickWritesOneOrZeroToItsParameterAsOneGesture)
{
    GestureCounter gestures (processor);
    ImageToggleButton toggle (state, "TimeOn");
    toggle.setBounds (0, 0, 47, 47);
    auto* parameter = state.getParameter ("TimeOn");
    parameter->setValueNotifyingHost (0.0f);

    clickCentre (toggle);
    EXPECT_EQ (parameter->getValue(), 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    clickCentre (toggle);
    EXPECT_EQ (parameter->getValue(), 0.0f);
    // The counts are running totals: 2 here means the second click added exactly one gesture.
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);
}

TEST_F (ImageToggleButtonTest, WithoutAParameterItTogglesOnlyItself)
{
    // copyState first brings the tree up to date with the parameters' current values, so comparing
    // the text also catches a changed parameter.
    const auto before = state.copyState().toXmlString();
    for (const auto* id : { "", "NoSuchSwitch" })
    {
        ImageToggleButton toggle (state, id);
        toggle.setBounds (0, 0, 47, 47);
        clickCentre (toggle);
        EXPECT_TRUE (toggle.getToggleState()) << id;
    }
    EXPECT_EQ (state.copyState().toXmlString(), before);
}

TEST (TriggerButtonTest, FiresOnMouseDownAndDraggingOffDoesNotCancel)
{
    for (const auto type : { TriggerButton::saveIcon, TriggerButton::deleteIcon, TriggerButton::previousIcon,
                             TriggerButton::nextIcon, TriggerButton::Type (4) })
    {
        SCOPED_TRACE ((int) type);
        TriggerButton button (type);
        button.setBounds (0, 0, 30, 30);
        EXPECT_EQ (button.getName(), "triggerButton");
        EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundColourId), juce::Colours::transparentBlack);

        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };
        MouseSimulation mouse (button);
        // The press lands inside the 30 x 30 button and the release far outside it. The count must
        // be 1 before the release and still 1 after it.
        mouse.down ({ 15, 15 });
        EXPECT_EQ (clicks, 1);
        mouse.drag ({ 90, 90 });
        mouse.up ({ 90, 90 });
        EXPECT_EQ (clicks, 1);
    }
}

TEST (TriggerButtonTest, IconLooksTheSamePressedAndAnUnknownTypeShowsNothing)
{
    TriggerButton next (TriggerButton::nextIcon);
    next.setBounds (0, 0, 28, 35);
    const auto up = snapshotOf (next);
    // Without this check, two blank snapshots would pass the comparison below.
    EXPECT_FALSE (paintedArea (up).isEmpty());
    next.setState (juce::Button::buttonDown);
    EXPECT_TRUE (samePixels (snapshotOf (next), up));

    // Each icon is its own picture.
    TriggerButton previous (TriggerButton::previousIcon);
    previous.setBounds (0, 0, 28, 35);
    EXPECT_FALSE (samePixels (snapshotOf (previous), up));

    TriggerButton none (TriggerButton::Type (4));
    none.setBounds (0, 0, 28, 35);
    EXPECT_TRUE (paintedArea (snapshotOf (none)).isEmpty());
}
