#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Parameters
{
struct Description;
}

/** The control for a continuous parameter: a rotary slider bound to one parameter of the
    processor's state, drawn as one frame of a knob filmstrip or as a thin white arc over a well
    that the background picture provides, and handled the way a studio's knobs are:

    - A drag right or up raises the value (250 px for the whole travel); Shift moves a tenth as
      far for the same distance, and may be pressed or let go in the middle of a drag. The wheel
      moves as the framework's sliders do, a tenth as far with Shift.
    - A double-click or Ctrl-click (Cmd-click on macOS) puts it back to the parameter's default.
    - With keyboard focus: arrows by the parameter's step (Shift: its fine step), Page Up and
      Down by its coarse step, Home and End to the ends, Return or a typed digit, sign or point
      opens a text field over the knob, Shift+F10 its menu.
    - A right click (or the platform's menu click) pops up its menu: reset, "Type a value...",
      then whatever its owner adds.

    Every move reaches the host as one change gesture: a whole drag, a wheel notch, a key press,
    a reset, a typed value. A knob for a parameter the state does not have draws and turns but
    binds nothing, takes no focus and has no menu of its own.

    Thread: message thread. */
class RotaryKnob : public juce::Slider
{
public:
    enum type
    {
        arc = 0,
        smallFilmstrip = 1,
        bigFilmstrip = 2
    };

    RotaryKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, RotaryKnob::type typeToDraw);
    ~RotaryKnob() override;

    /** The value as the parameter writes it, in its unit. */
    juce::String getValueText();

    /** Whether the mouse is over the knob or the knob (or its text field) has keyboard focus;
        onHoverOrFocusChange is called whenever that may have changed. */
    bool isHoveredOrFocused() const;
    std::function<void()> onHoverOrFocusChange;

    /** A dimmed knob (of a stage that is off) draws at 40 % opacity and still works. */
    void setDimmed (bool shouldBeDimmed);
    bool isDimmed() const noexcept { return dimmed; }

    /** Puts the value back to the parameter's default, as one gesture. */
    void resetToDefault();

    /** The knob's menu: "Reset to <default>", "Type a value...", then addMenuItems' items after a
        separator. */
    juce::PopupMenu createMenu();
    std::function<void (juce::PopupMenu&)> addMenuItems;

    /** Shows the knob's menu; showMenuAtKnob unless replaced. */
    std::function<void (juce::PopupMenu menu)> showMenu;

    /** Pops a menu up at the knob, in the look and feel of the window around it: a menu draws
        with the look and feel it is given, and the knob's own draws only the knob. */
    void showMenuAtKnob (juce::PopupMenu menu);

    /** "<title>: <value>", the parameter's help line, the shortcuts, then extraTooltip's lines. */
    juce::String getTooltip() override;
    std::function<juce::String()> extraTooltip;

    /** Opens the text field over the knob: with the current value selected, or with a first
        character the user typed. Return reads the text with the parameter's reader: a value is set
        and the field closes; a refusal keeps the field and its text, and is stored and reported.
        Escape or a loss of focus closes it with nothing changed. The field lives in the knob's
        parent, so that it is not clipped by a small knob. */
    void showValueField (const juce::String& firstCharacter = {});
    juce::TextEditor* getValueField() const noexcept { return valueField.get(); }

    /** Why the last typed text was refused; empty after a value was taken or the field opened. */
    juce::String getRefusal() const { return refusal; }
    std::function<void (const juce::String& reason)> onRefusal;

    void paint (juce::Graphics&) override;
    void valueChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** Draws one knob. */
    class RotaryKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        /** The filmstrip frame shown at a proportional position: frames of the image's width
            stacked top to bottom, the last one only at the very end. */
        static int frameIndexFor (const juce::Image& filmstrip, double proportion);

        juce::Image knobImage;
        RotaryKnob::type knobType = arc;
    };

private:
    // What the mouse button that is down does: turn the knob, or nothing more (it reset the knob
    // or opened the menu on its way down).
    enum class Press
    {
        none,
        turning,
        done
    };

    void openMenu();
    void moveByShareOfTravel (double share);
    void moveTo (double newValue); // a change of the user's, inside the gesture it may begin
    void setValueAsOneGesture (double newValue);
    void readValueField();
    void closeValueField (bool giveFocusBack);
    void hoverOrFocusChanged();

    const Parameters::Description* const description;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    Press press = Press::none;
    bool userIsMoving = false;                       // inside moveTo only: the host's changes make no gesture
    std::unique_ptr<ScopedDragNotification> gesture; // begun at a move's first change of value, ended with the move
    juce::Point<float> lastDragPosition;
    double dragProportion = 0.0; // unsnapped, so that fine moves smaller than the interval add up
    juce::Time lastWheelTime;

    std::unique_ptr<juce::TextEditor> valueField;
    juce::String refusal;

    bool hovered = false;
    bool dimmed = false;
    RotaryKnobLookAndFeel knobLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
