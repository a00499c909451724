#pragma once

#include "state/UserSpaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The line under the Time knob that says what the reverb plays now: the space Time plays
    ("Plate"), or the two it crossfades ("Plate / Spring"), each space that plays a user's file
    marked with a dot in the accent colour, followed by how long the reverb rings: the spaces'
    T30 weighted as Time mixes them ("Plate / Spring · 2.0 s"). With the reverb switched off it
    says "Off". It follows Time, the reverb's switch and the spaces as they change, told rather
    than looking, and is a button: a click, or Return or the space bar while it has the keyboard
    focus, calls onClick.

    Thread: message thread. */
class SpaceCaption : public juce::Button,
                     private juce::ChangeListener
{
public:
    static constexpr int numSpaces = UserSpaces::numSpaces;

    /** A space named in the caption, and whether it plays a user's file. */
    struct Part
    {
        int space;
        bool usersFile;
        bool operator== (const Part&) const = default;
    };

    /** The spaces Time plays at that value, first to second: only those with a share of the sound. */
    static std::vector<Part> partsAt (float time, const std::array<bool, numSpaces>& usersFiles);

    /** How long the reverb rings at that value of Time: the decay times of the spaces it plays,
        weighted by their shares; 0 while one of them is not measured yet. */
    static double decaySecondsAt (float time, const std::array<double, numSpaces>& decaySeconds);

    /** A decay time as the caption writes it: "0.45 s", "2.0 s". */
    static juce::String secondsText (double seconds);

    SpaceCaption (juce::AudioProcessorValueTreeState& state, UserSpaces& spaces);
    ~SpaceCaption() override;

    /** What the caption shows now. */
    const std::vector<Part>& getParts() const noexcept { return parts; }
    double getDecaySeconds() const noexcept { return decaySeconds; }
    bool isOff() const noexcept { return off; }

    /** The parts as a screen reader reads them: "Plate (your file) / Spring". */
    static juce::String textOf (const std::vector<Part>& parts);

    /** The line as it is drawn, but for the dots: "Plate / Spring · 2.0 s", or "Off". */
    juce::String getShownText() const;

    /** The font the line is drawn in. */
    juce::Font getCaptionFont() const;

private:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    UserSpaces& spaces;
    float time = 0.0f; // as the reverb reads it: 0 to 1 over the four spaces
    bool reverbOn = true;
    juce::ParameterAttachment timeAttachment, onAttachment;
    std::vector<Part> parts;
    double decaySeconds = 0.0;
    bool off = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceCaption)
};
