#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The control for a continuous parameter: a rotary slider bound to one parameter of the
    processor's state, drawn as one frame of a knob filmstrip or as a thin white arc over a well
    that the background picture provides. It has no text box; while it is dragged, and while the
    mouse rests on it, a small black bubble shows the parameter's value text.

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

    /** When set, a right click (or the platform's menu click) and, while the knob has keyboard
        focus, Shift+F10 or Return call this instead of turning the knob; the knob then takes
        keyboard focus, so that Tab reaches it. */
    void setMenuHandler (std::function<void()> handler);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Draws one knob and its value bubble. */
    class RotaryKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        /** The filmstrip frame shown at a proportional position: frames of the image's width
            stacked top to bottom, the last one only at the very end. */
        static int frameIndexFor (const juce::Image& filmstrip, double proportion);

        juce::Image knobImage;
        RotaryKnob::type knobType = arc;
    };

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::function<void()> menuHandler;
    bool menuGesture = false; // the mouse went down for the menu: its drag and release turn nothing
    RotaryKnobLookAndFeel knobLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
