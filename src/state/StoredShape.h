#pragma once

#include "TypedValue.h"
#include "dsp/ImpulseShape.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

/** A space's ImpulseShape as the plug-in's state and the user presets carry it: a child of the
    state tree per shaped space (none where the shape is the default), with the space's index and
    each setting under its key's name. The render tool names the settings by the same keys.

    A stored shape is read leniently, since the state comes from outside: a number out of its range
    is clamped into it, a setting that is no number (or no switch) keeps its default, and unknown
    properties are ignored. The tree's other readers (older releases among them) keep only what
    they know and leave these children behind, so the spaces sound unshaped there.

    Thread: any but the audio thread. */
namespace StoredShape
{
inline const juce::Identifier type { "SHAPE" };

/** One setting: a number in its range and unit, or an on/off switch, with how its value is
    written and read (textOf, readTyped), so that the window, the render tool and the manual write
    every value the same way. */
struct Key
{
    const char* name;
    const char* title; // as the window labels it
    const char* unit; // empty for a switch or a plain fraction
    const char* description;
    float ImpulseShape::* number = nullptr;
    bool ImpulseShape::* flag = nullptr;
    ImpulseShape::Range range {};
    int decimals = 0; // written after the decimal point
    // The text at the range's top where that value means more than its number: the largest length
    // keeps the whole response, however long it is.
    const char* maximumText = nullptr;
    // The value at the middle of a slider's travel where the range's low end needs more room.
    std::optional<float> travelMidPoint {};
};

// In the order the shape applies them.
inline const std::array<Key, 9> keys { {
    { "trim", "Trim", "", "cut the near-silence at both ends; off keeps the file's own", nullptr, &ImpulseShape::trim },
    { "size", "Size", "%", "stretch the response in time", &ImpulseShape::sizePercent, nullptr, ImpulseShape::sizeRange },
    { "decay", "Decay", "", "shorten the tail to this share of its own decay time", &ImpulseShape::decay, nullptr, ImpulseShape::decayRange, 2 },
    { "reverse", "Reverse", "", "play the response back to front", nullptr, &ImpulseShape::reverse },
    { "start", "Start", "ms", "skip the response's first milliseconds", &ImpulseShape::startMs, nullptr, ImpulseShape::startRange },
    { "length", "Length", "s", "keep at most this long; the largest keeps all of it", &ImpulseShape::lengthSeconds, nullptr, ImpulseShape::lengthRange, 2, "all", 2.0f },
    { "fadein", "Fade-in", "ms", "fade in over the first milliseconds", &ImpulseShape::fadeInMs, nullptr, ImpulseShape::fadeInRange },
    { "fadeout", "Fade-out", "%", "fade out over this share of the kept length", &ImpulseShape::fadeOutPercent, nullptr, ImpulseShape::fadeOutRange },
    { "level", "Level", "dB", "gain on top of the level every response is brought to", &ImpulseShape::levelDb, nullptr, ImpulseShape::levelRange, 1 },
} };

/** The key of that name, or nullptr. */
const Key* findKey (const juce::String& name);

/** The shape's value of that setting; a switch's is 1 for on and 0 for off. */
float valueOf (const Key& key, const ImpulseShape& shape);

/** Sets the shape's value of that setting as it is (a switch is on from 0.5 up). */
void setValue (const Key& key, ImpulseShape& shape, float value);

/** The setting's value in the default shape. */
float defaultOf (const Key& key);

/** The value as everybody writes it: rounded to the key's decimals, with its unit after a space
    ("100 %", "0.25", "20 ms", "0.0 dB"), the maximum's text at the top ("all"), "on" or "off" for a
    switch. A value outside the range is written as the range's end it passed. */
juce::String textOf (const Key& key, float value);

/** The setting's range in the words of textOf: "0.05 s to all", "off or on". */
juce::String rangeText (const Key& key);

/** Reads a value as typed or given on a command line: a number in the key's unit or its multiples
    (TypedValue::read), the maximum's text ("all") for the top, a switch's words (TypedValue::readSwitch)
    for a switch, which reads 1 or 0. Refused with the reason and what to type. Not clamped. */
TypedValue::Reading readUnclamped (const Key& key, const juce::String& text);

/** As readUnclamped, then clamped into the key's range. */
TypedValue::Reading readTyped (const Key& key, const juce::String& text);

/** The child holding that space's shape. */
juce::ValueTree toTree (int spaceIndex, const ImpulseShape& shape);

/** The space 0..3 a child holds the shape of, or nothing when it is no shape or names no space
    in range. */
std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces);

/** The child's shape, read leniently (above). */
ImpulseShape shapeOf (const juce::ValueTree& child);
} // namespace StoredShape
