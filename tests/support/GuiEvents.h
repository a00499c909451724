#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sends a component the mouse events a user's hand would: press, drag, release and double-click,
    with the positions and click counts the framework derives its gestures from. The events go
    straight to the component, so no window or real pointer is needed; the component is made
    visible, as only a shown component takes presses.

    Thread: message thread. */
class MouseSimulation
{
public:
    /** Presses with the left button unless told otherwise (the right one opens menus). */
    explicit MouseSimulation (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);

    void down (juce::Point<float> position);
    void drag (juce::Point<float> position);
    void up (juce::Point<float> position);
    void doubleClick (juce::Point<float> position);

    /** Moves the mouse over the component without pressing it. */
    void hover (juce::Point<float> position);

    /** Presses and releases the mouse at one place. */
    void click (juce::Point<float> position);

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys modifiers, int clicks, bool dragged) const;

    juce::Component& component;
    const juce::ModifierKeys pressed;
    juce::Point<float> downPosition;
    juce::Time downTime;
    bool dragged = false;
};

/** An event of the main mouse at a point of the component, as the framework would deliver it:
    pressed at downPosition at downTime, clicks times, dragged or not since. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time,
                               juce::Point<float> downPosition, juce::Time downTime, int clicks = 0, bool dragged = false);

/** Presses the mouse on the middle of a component and keeps it down. */
void pressCentre (juce::Component& component);

/** Presses and releases the mouse on the middle of a component. */
void clickCentre (juce::Component& component);

/** Runs the message loop until the condition holds, for a bounded number of rounds (some ten
    seconds, which a sanitizer's build on a busy machine may need for a file's load); whether it
    held. */
template <typename Condition>
bool dispatchUntil (Condition done)
{
    for (int round = 0; round < 5000 && ! done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    return done();
}
