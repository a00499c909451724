/*
 * Passes clicks on five small buttons to the settings history and the A/B comparison, and shows
 * the state of both. A click does not restyle the buttons itself: it calls the history or the
 * comparison, and their change messages bring update, which reads everything afresh from both. The
 * constructor calls update once as well, because no message has arrived by then. Button positions
 * come from PanelDesign's rectangles, moved into this component's own coordinates.
 */
#include "SettingsButtons.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"

namespace
{
using Slot = SettingsComparison::Slot;

#if JUCE_MAC
constexpr auto commandKey = "Cmd";
#else
constexpr auto commandKey = "Ctrl";
#endif

constexpr float fontHeight = 14.0f;
const auto faceColour = juce::Colour (0xff1b1c20);
const auto textColour = juce::Colour (0xffc8c8cc);

// Children are placed relative to this component, so the component itself has to sit at area() for
// the buttons to land where the panel design puts them. With the area at (40, 10), a button at
// (60, 10) goes to (20, 0).
juce::Rectangle<int> inArea (juce::Rectangle<int> rectangle)
{
    return rectangle - SettingsButtons::area().getPosition();
}

// A curved arrow over the button's middle, turning left for undo and right for redo.
juce::Path arrow (juce::Rectangle<float> bounds, bool pointsLeft)
{
    const auto centre = bounds.getCentre().translated (0.0f, 1.5f);
    const auto radius = bounds.getHeight() * 0.26f;
    juce::Path path;
    // Angles run clockwise from twelve o'clock, so this arc goes from 99 degrees left, over the
    // top, to 99 degrees right and is open at the bottom.
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi * 1.1f,
                        juce::MathConstants<float>::halfPi * 1.1f, true);
    // The stroke's outline replaces the centre line, so that arc and head can be filled together
    // as one path.
    juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (path, path);

    // The head at the arc's upper left end.
    const auto tip = juce::Point<float> (centre.x - radius * 0.95f, centre.y - radius * 0.35f);
    juce::Path head;
    head.addTriangle (tip.translated (-3.2f, 0.0f), tip.translated (2.6f, -3.4f), tip.translated (2.2f, 2.8f));
    path.addPath (head);
    // The shape is built for undo; redo is its mirror image about the vertical line through the
    // centre.
    if (! pointsLeft)
        path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y));
    return path;
}
} // namespace

SettingsButtons::HeaderButton::HeaderButton (const juce::String& name, Icon iconToDraw)
    : juce::Button (name), icon (iconToDraw)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (name);
}

void SettingsButtons::HeaderButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // Half a pixel in, so that the 1 px outline lies wholly inside the component and is not
    // clipped.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    const auto chosen = getToggleState();
    g.setColour (chosen ? PanelDesign::accentColour : (isDown ? faceColour.brighter (0.2f) : faceColour));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (isEnabled() && (isHighlighted || chosen) ? PanelDesign::accentColour : juce::Colours::white.withAlpha (0.18f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    // Disabled is tested first, so a greyed button keeps its faint ink even under the mouse.
    // Chosen comes before highlighted, as white would read poorly on the accent fill.
    const auto ink = ! isEnabled() ? textColour.withAlpha (0.3f) : (chosen ? juce::Colours::black : (isHighlighted ? juce::Colours::white : textColour));
    g.setColour (ink);
    if (icon != Icon::none)
    {
        g.fillPath (arrow (bounds, icon == Icon::undo));
        return;
    }
    g.setFont (CustomLookAndFeel::fontFor (*this, fontHeight));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

SettingsButtons::SettingsButtons (SettingsHistory& settingsHistory, SettingsComparison& settingsComparison)
    : history (settingsHistory), comparison (settingsComparison)
{
    setInterceptsMouseClicks (false, true);

    undoButton.onClick = [this] { history.undo(); };
    undoButton.setTooltip ("Undo: take back the last change (" + juce::String (commandKey) + "+Z)");
    redoButton.onClick = [this] { history.redo(); };
    redoButton.setTooltip ("Redo: make the change undone again (" + juce::String (commandKey) + "+Shift+Z or " + commandKey + "+Y)");
    aButton.onClick = [this] { comparison.select (Slot::a); };
    aButton.setTooltip ("Setting A: compare two settings, switching between them");
    bButton.onClick = [this] { comparison.select (Slot::b); };
    bButton.setTooltip ("Setting B: compare two settings, switching between them");
    copyButton.onClick = [this]
    {
        // Read at the click, not when the button is set up, so one button copies in either
        // direction.
        const auto active = comparison.getActive();
        comparison.copy (active, active == Slot::a ? Slot::b : Slot::a);
    };

    for (auto* button : { &undoButton, &redoButton, &aButton, &bButton, &copyButton })
        addAndMakeVisible (button);

    history.addChangeListener (this);
    comparison.addChangeListener (this);
    update();
}

SettingsButtons::~SettingsButtons()
{
    // Both objects are held by reference and keep a pointer to this listener, so it has to leave
    // their lists before it is destroyed.
    comparison.removeChangeListener (this);
    history.removeChangeListener (this);
}

juce::Rectangle<int> SettingsButtons::area()
{
    // Only the undo and copy rectangles are joined; the other three have to lie between them, or
    // they would be clipped.
    return PanelDesign::undoButton.getUnion (PanelDesign::comparisonCopy);
}

void SettingsButtons::resized()
{
    undoButton.setBounds (inArea (PanelDesign::undoButton));
    redoButton.setBounds (inArea (PanelDesign::redoButton));
    aButton.setBounds (inArea (PanelDesign::comparisonA));
    bButton.setBounds (inArea (PanelDesign::comparisonB));
    copyButton.setBounds (inArea (PanelDesign::comparisonCopy));
}

void SettingsButtons::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void SettingsButtons::update()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());

    const auto active = comparison.getActive();
    const auto other = active == Slot::a ? Slot::b : Slot::a;
    // A notification here would count as a click and run onClick, which would call
    // comparison.select again from inside the update.
    aButton.setToggleState (active == Slot::a, juce::dontSendNotification);
    bButton.setToggleState (active == Slot::b, juce::dontSendNotification);
    copyButton.setButtonText (SettingsComparison::nameOf (active) + ">" + SettingsComparison::nameOf (other));
    copyButton.setTitle ("Copy " + SettingsComparison::nameOf (active) + " to " + SettingsComparison::nameOf (other));
    copyButton.setTooltip (copyButton.getTitle() + ": the setting that plays becomes the other one too");
}
