#pragma once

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

/** One setting: a number in its range and unit, or an on/off switch. */
struct Key
{
    const char* name;
    const char* title; // as the window labels it
    const char* unit; // empty for a switch or a plain fraction
    const char* description;
    float ImpulseShape::* number = nullptr;
    bool ImpulseShape::* flag = nullptr;
    ImpulseShape::Range range {};
};

// In the order the shape applies them.
inline const std::array<Key, 9> keys { {
    { "trim", "Trim", "", "cut the near-silence at both ends; off keeps the file's own", nullptr, &ImpulseShape::trim },
    { "size", "Size", "%", "stretch the response in time", &ImpulseShape::sizePercent, nullptr, ImpulseShape::sizeRange },
    { "decay", "Decay", "", "shorten the tail to this share of its own decay time", &ImpulseShape::decay, nullptr, ImpulseShape::decayRange },
    { "reverse", "Reverse", "", "play the response back to front", nullptr, &ImpulseShape::reverse },
    { "start", "Start", "ms", "skip the response's first milliseconds", &ImpulseShape::startMs, nullptr, ImpulseShape::startRange },
    { "length", "Length", "s", "keep at most this long; the largest keeps all of it", &ImpulseShape::lengthSeconds, nullptr, ImpulseShape::lengthRange },
    { "fadein", "Fade-in", "ms", "fade in over the first milliseconds", &ImpulseShape::fadeInMs, nullptr, ImpulseShape::fadeInRange },
    { "fadeout", "Fade-out", "%", "fade out over this share of the kept length", &ImpulseShape::fadeOutPercent, nullptr, ImpulseShape::fadeOutRange },
    { "level", "Level", "dB", "gain on top of the level every response is brought to", &ImpulseShape::levelDb, nullptr, ImpulseShape::levelRange },
} };

/** The key of that name, or nullptr. */
const Key* findKey (const juce::String& name);

/** The whole text as a finite number, or nothing. */
std::optional<float> readNumber (const juce::String& text);

/** "on", "1" or "true" and "off", "0" or "false" (in any case), or nothing. */
std::optional<bool> readSwitch (const juce::String& text);

/** The child holding that space's shape. */
juce::ValueTree toTree (int spaceIndex, const ImpulseShape& shape);

/** The space 0..3 a child holds the shape of, or nothing when it is no shape or names no space
    in range. */
std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces);

/** The child's shape, read leniently (above). */
ImpulseShape shapeOf (const juce::ValueTree& child);
} // namespace StoredShape
