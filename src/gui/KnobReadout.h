#pragma once

#include "RotaryKnob.h"

#include <vector>

/** The panel's readout line: the name and value, in its unit, of the knob under the mouse, or
    else of the knob with the keyboard focus, as it moves; and, right after a typed value was
    refused, why. It sits in a place of its own (PanelDesign::readout), so it never covers a
    control, and shows nothing while no knob is pointed at or focused.

    Thread: message thread. */
class KnobReadout : public juce::Component,
                    private juce::Slider::Listener
{
public:
    explicit KnobReadout (std::vector<RotaryKnob*> knobsToFollow);
    ~KnobReadout() override;

    /** What the line shows now. */
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    void sliderValueChanged (juce::Slider*) override;

    /** Picks the knob to speak of and shows its value, or the refusal given. */
    void update (const juce::String& refusal = {});

    const std::vector<RotaryKnob*> knobs;
    juce::String text;
    bool showsRefusal = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobReadout)
};
