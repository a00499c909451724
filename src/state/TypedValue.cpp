/*
 * Turns typed or stored text into a double, or into a short reason why it was refused. readNumber
 * and read both trim the text and let readLeadingNumber parse its front; readNumber then refuses
 * whatever is left over, while read hands the rest to scaleOf as a unit and multiplies by the
 * factor it returns. readSwitch compares whole words and parses no number. No control's range is
 * applied here, so a caller that has one must clamp the result.
 */
#include "TypedValue.h"

#include <charconv>
#include <cmath>

namespace TypedValue
{
juce::String symbolOf (Unit unit)
{
    switch (unit)
    {
        case Unit::percent: return "%";
        case Unit::decibels: return "dB";
        case Unit::hertz: return "Hz";
        case Unit::milliseconds: return "ms";
        case Unit::seconds: return "s";
        case Unit::none: break;
    }
    return {};
}

Unit unitOf (const juce::String& symbol)
{
    // Searches through symbolOf so that both directions share one spelling. The match is exact:
    // "db" gives none here, although scaleOf accepts it as a suffix.
    for (const auto unit : { Unit::percent, Unit::decibels, Unit::hertz, Unit::milliseconds, Unit::seconds })
        if (symbol == symbolOf (unit))
            return unit;
    return Unit::none;
}

namespace
{
// How a suffix the user typed scales a number into the control's unit; nothing for a suffix that
// names another unit. Compared without regard to case, so "khz", "DB" and "MS" read as well.
std::optional<double> scaleOf (const juce::String& suffix, Unit unit)
{
    const auto is = [&suffix] (const char* name) { return suffix.equalsIgnoreCase (name); };
    if (suffix.isEmpty())
        return 1.0;

    switch (unit)
    {
        case Unit::percent:
            if (is ("%"))
                return 1.0;
            break;
        case Unit::decibels:
            if (is ("db"))
                return 1.0;
            break;
        case Unit::hertz:
            if (is ("hz"))
                return 1.0;
            if (is ("k") || is ("khz"))
                return 1000.0;
            break;
        case Unit::milliseconds:
            if (is ("ms"))
                return 1.0;
            // A control in ms given "0.12 s" gets 0.12 * 1000 = 120.
            if (is ("s"))
                return 1000.0;
            break;
        case Unit::seconds:
            if (is ("s"))
                return 1.0;
            if (is ("ms"))
                return 0.001;
            break;
        case Unit::none:
            if (is ("x"))
                return 1.0;
            break;
    }
    return std::nullopt;
}

// A number at the start of the text, a '+' before it allowed (which from_chars leaves out), with
// where it ends; or why there is none.
struct LeadingNumber
{
    double value = 0.0;
    const char* end = nullptr;
    juce::String problem; // empty when value is read
};

LeadingNumber readLeadingNumber (const char* first, const char* last)
{
    // The sign is skipped only before a digit or a dot, so "+-3" and "+inf" reach from_chars with
    // their plus and are refused.
    if (last - first >= 2 && *first == '+' && (juce::CharacterFunctions::isDigit (first[1]) || first[1] == '.'))
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);
    // Out of a double's reach either way: "1e400" as well as "1e-400".
    if (error == std::errc::result_out_of_range)
        return { 0.0, end, "Too large or too small a number" };
    if (error != std::errc() || end == first)
        return { 0.0, first, "Not a number" };
    // from_chars accepts "inf" and "nan" without an error, so they have to be caught here.
    if (! std::isfinite (number))
        return { 0.0, end, "Not a finite number" };
    return { number, end, {} };
}

juce::String unitWords (Unit unit)
{
    switch (unit)
    {
        case Unit::percent: return "a number in %";
        case Unit::decibels: return "a number in dB";
        case Unit::hertz: return "a number in Hz or kHz";
        case Unit::milliseconds: return "a number in ms or s";
        case Unit::seconds: return "a number in s or ms";
        case Unit::none: break;
    }
    return "a number";
}
} // namespace

Reading readNumber (const juce::String& text)
{
    // number.end points into this string, which therefore has to outlive the parsed result.
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return { std::nullopt, "Empty" };

    const auto* last = trimmed.data() + trimmed.size();
    const auto number = readLeadingNumber (trimmed.data(), last);
    if (number.problem.isNotEmpty())
        return { std::nullopt, number.problem };
    // "1,5" stops at the comma and is refused with ",5" quoted; only read takes a comma as the
    // decimal mark.
    if (number.end != last)
        return { std::nullopt, "Text after the number: \"" + juce::String (juce::CharPointer_UTF8 (number.end)) + "\"" };
    return { number.value, {} };
}

Reading readSwitch (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "1" || word == "true")
        return { 1.0, {} };
    if (word == "off" || word == "0" || word == "false")
        return { 0.0, {} };
    return { std::nullopt, "Not on or off: type on, off, 1, 0, true or false" };
}

Reading read (const juce::String& text, Unit unit)
{
    const auto refused = [unit] (const juce::String& why) { return Reading { std::nullopt, why + ": type " + unitWords (unit) }; };

    // Every comma becomes a dot, so "1,5" is 1.5 and "1,000" is 1, not a thousand.
    const auto trimmed = text.trim().replaceCharacter (',', '.').toStdString();
    if (trimmed.empty())
        return refused ("Nothing typed");

    const auto number = readLeadingNumber (trimmed.data(), trimmed.data() + trimmed.size());
    if (number.problem.isNotEmpty())
        return refused (number.problem);

    // Blanks inside the suffix go too, so for hertz "2 k Hz" leaves "kHz" and gives 2000.
    const auto suffix = juce::String (juce::CharPointer_UTF8 (number.end)).removeCharacters (" \t");
    const auto scale = scaleOf (suffix, unit);
    if (! scale.has_value())
        return refused ("\"" + suffix + "\" is not the unit here");

    // The product can overflow although the number itself was finite: "1e308 kHz" gives infinity.
    const auto value = number.value * *scale;
    if (! std::isfinite (value))
        return refused ("Too large a number");
    return { value, {} };
}
} // namespace TypedValue
