#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a value a user typed into a box or over a knob, in the unit the control shows: with or
    without the unit, in the unit's usual multiples ("2k", "2 kHz", "2000 Hz"; "-3", "-3 dB";
    "120 ms", "0.12 s"; "45 %"), with spaces anywhere between the number and the unit, and either
    a dot or a comma as the decimal mark. What is read is then clamped into the control's range by
    the caller, which knows it; what cannot be read is refused with a few words of why, for the
    control to show. Also the one reader of a plain number (a stored shape's, a command line's) and
    of a switch's words (a host's, a stored shape's, a command line's). Every number is read by
    std::from_chars, whatever the system's locale. Nothing here throws.

    Thread: any; plain functions. */
namespace TypedValue
{
/** The units the window shows values in. */
enum class Unit
{
    none,         // a plain number: a fraction, a factor
    percent,      // "%"
    decibels,     // "dB"
    hertz,        // "Hz", "kHz"
    milliseconds, // "ms", "s"
    seconds       // "s", "ms"
};

/** The unit's short name as the window writes it after a number ("%", "dB", "Hz", "ms", "s"). */
juce::String symbolOf (Unit unit);

/** The unit a short name stands for; none for an empty or unknown name. */
Unit unitOf (const juce::String& symbol);

/** What became of a typed text: the number in the control's own unit, or why it is refused. */
struct Reading
{
    std::optional<double> value;
    juce::String problem; // empty when value is set
};

/** The whole text, spaces around it aside, as a finite number with a dot as its decimal mark, as a
    stored state and a command line write it ("12", "-0.5", "+3", "2e3"). Anything after the number
    ("12x", "1,5"), an empty text, NaN, infinities and numbers beyond a double's reach are refused. */
Reading readNumber (const juce::String& text);

/** "on", "1" or "true" as 1 and "off", "0" or "false" as 0, in any case and with spaces around
    them; anything else is refused with the words a switch takes. */
Reading readSwitch (const juce::String& text);

/** Reads the text as a number in that unit. A bare number is taken in the unit itself; "k"
    multiplies by 1000 and "m" (before "s") divides by it; seconds and milliseconds convert into
    each other. A text that is empty, holds no number, a number that is not finite (NaN,
    infinities, 1e400), or a unit that is not this one's, is refused. */
Reading read (const juce::String& text, Unit unit);
} // namespace TypedValue
