/*
 * Builds mouse events by hand and calls the component's mouse callbacks with them, one after
 * another on the caller's stack. down() records where and when the press happened, and later
 * events carry both, so drag distances and hold times come out as real ones; it therefore has to
 * come before drag() and up().
 */
#include "GuiEvents.h"

MouseSimulation::MouseSimulation (juce::Component& target, juce::ModifierKeys button)
    : component (target), pressed (button)
{
    // A hand only reaches what is shown; hidden components ignore presses.
    component.setVisible (true);
}

// The component is both the event's target and its originator, so positions are in its own
// coordinates.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time,
                               juce::Point<float> downPosition, juce::Time downTime, int clicks, bool dragged)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             time,
             downPosition,
             downTime,
             clicks,
             dragged };
}

juce::MouseEvent MouseSimulation::event (juce::Point<float> position, juce::ModifierKeys modifiers, int clicks, bool wasDragged) const
{
    return mouseEventAt (component, position, modifiers, juce::Time::getCurrentTime(), downPosition, downTime, clicks, wasDragged);
}

void MouseSimulation::down (juce::Point<float> position)
{
    downPosition = position;
    downTime = juce::Time::getCurrentTime();
    dragged = false;
    component.mouseDown (event (position, pressed, 1, false));
}

void MouseSimulation::drag (juce::Point<float> position)
{
    // Stays set until the next down(), so up() reports a drag even if the mouse came back to its
    // start.
    dragged = true;
    component.mouseDrag (event (position, pressed, 1, true));
}

void MouseSimulation::up (juce::Point<float> position)
{
    component.mouseUp (event (position, {}, 1, dragged));
}

void MouseSimulation::click (juce::Point<float> position)
{
    down (position);
    up (position);
}

void MouseSimulation::doubleClick (juce::Point<float> position)
{
    click (position);
    // Follows a full press and release, whose place and time it reuses, with a click count of 2.
    component.mouseDoubleClick (event (position, pressed, 2, false));
}

void MouseSimulation::hover (juce::Point<float> position)
{
    component.mouseMove (event (position, {}, 0, false));
}

void pressCentre (juce::Component& component)
{
    // The temporary sends no release when it dies, so the component stays pressed. Centres are
    // whole pixels: 25 by 10 gives (12, 5).
    MouseSimulation (component).down (component.getLocalBounds().getCentre().toFloat());
}

void clickCentre (juce::Component& component)
{
    MouseSimulation (component).click (component.getLocalBounds().getCentre().toFloat());
}
