#pragma once

#include "state/UserSpaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The line under the Time knob that names the spaces Time plays now: one ("Plate"), or the two it
    crossfades ("Plate / Spring"), each space that plays a user's file marked with a dot in the
    accent colour. It follows Time and the spaces' files as they change, and is a button: a click,
    or Return or the space bar while it has the keyboard focus, calls onClick.

    Thread: message thread. */
class SpaceCaption : public juce::Button,
                     private juce::Timer
{
public:
    /** A space named in the caption, and whether it plays a user's file. */
    struct Part
    {
        int space;
        bool usersFile;
        bool operator== (const Part&) const = default;
    };

    /** The spaces Time plays at that value, first to second: only those with a share of the sound. */
    static std::vector<Part> partsAt (float time, const std::array<bool, UserSpaces::numSpaces>& usersFiles);

    SpaceCaption (const std::atomic<float>& time, const UserSpaces& spaces);

    /** What the caption shows now. */
    const std::vector<Part>& getParts() const noexcept { return parts; }

    /** The parts as text: "Plate / Spring". */
    static juce::String textOf (const std::vector<Part>& parts);

private:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    void timerCallback() override;
    void update();

    const std::atomic<float>& time;
    const UserSpaces& spaces;
    std::vector<Part> parts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceCaption)
};
