/*
 * Turns command-line text into checked parameter values and prints the parameters' ranges and
 * defaults. resolveSetting finds the parameter by ID, picks a reader by the parameter's type and
 * returns the value in real units without touching the processor; apply then normalises and sets
 * it. That split lets a caller check many settings first and set them later. Bad text leaves as a
 * ToolError that quotes the setting.
 */
#include "ParameterSettings.h"

#include "ToolSupport.h"
#include "state/TypedValue.h"

#include <cmath>

namespace marovine::render
{
namespace
{
using tools::ToolError;

// IDs are compared exactly, case included. Parameters that are not ranged are passed over, and
// null means no match, which the caller must test.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

juce::String number (float value)
{
    return juce::String (value);
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    // Switches and choices are ranged parameters too, so they are tested before the numeric
    // fallback; otherwise they would read as bare number ranges.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "off|on";
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.joinIntoString ("|");
    const auto& range = parameter.getNormalisableRange();
    return number (range.start) + ".." + number (range.end);
}

juce::String defaultText (const juce::RangedAudioParameter& parameter)
{
    const auto normalised = parameter.getDefaultValue();
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return normalised >= 0.5f ? "on" : "off";
    // The default is stored normalised: with three choices, 0.5 converts to index 1, the second
    // name. Rounding guards against a float just beside the index.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::roundToInt (parameter.convertFrom0to1 (normalised))];
    return number (parameter.convertFrom0to1 (normalised));
}

float switchValue (const Setting& setting)
{
    const auto reading = TypedValue::readSwitch (setting.valueText);
    if (! reading.value.has_value())
        throw ToolError (setting.parameterId + "=" + setting.valueText + ": " + reading.problem);
    return (float) *reading.value;
}

float choiceValue (const juce::AudioParameterChoice& parameter, const Setting& setting)
{
    // Each entry is tested by name, then by index, and the first match wins. With OFF, 2X and 4X,
    // "2x" gives 1 but "2" gives 2, which is 4X. The index is compared as text, so "01" matches
    // nothing.
    for (int i = 0; i < parameter.choices.size(); ++i)
        if (parameter.choices[i].equalsIgnoreCase (setting.valueText) || setting.valueText == juce::String (i))
            return (float) i;
    throw ToolError (setting.parameterId + "=" + setting.valueText + ": choose one of " + parameter.choices.joinIntoString (", ")
                     + " (or 0.." + juce::String (parameter.choices.size() - 1) + ")");
}

float numberValue (const juce::RangedAudioParameter& parameter, const Setting& setting)
{
    const auto reading = TypedValue::readNumber (setting.valueText);
    const auto& value = reading.value;
    const auto range = rangeText (parameter);
    if (! value.has_value())
        throw ToolError (setting.parameterId + "=" + setting.valueText + ": " + reading.problem + " (range " + range + ")");

    const auto isWhole = dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr;
    // An integer parameter refuses 2.5 here instead of having it rounded silently to a neighbour.
    if (isWhole && *value != std::floor (*value))
        throw ToolError (setting.parameterId + "=" + setting.valueText + " is not a whole number (range " + range + ")");

    const auto& limits = parameter.getNormalisableRange();
    if (*value < (double) limits.start || *value > (double) limits.end)
        throw ToolError (setting.parameterId + "=" + setting.valueText + " is out of range " + range);
    return (float) *value;
}
} // namespace

void ParameterChange::apply() const
{
    // The host call takes a normalised value, so real units are converted first: 5 in a linear 0
    // to 10 range becomes 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

ParameterChange resolveSetting (juce::AudioProcessor& processor, const Setting& setting)
{
    auto* parameter = findParameter (processor, setting.parameterId);
    if (parameter == nullptr)
        throw ToolError ("unknown parameter \"" + setting.parameterId + "\" (see --list-parameters)");

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return { parameter, switchValue (setting) };
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return { parameter, choiceValue (*choice, setting) };
    return { parameter, numberValue (*parameter, setting) };
}

void applySetting (juce::AudioProcessor& processor, const Setting& setting)
{
    resolveSetting (processor, setting).apply();
}

juce::String parameterTable (juce::AudioProcessor& processor)
{
    // The width is a minimum: longer text is not cut but pushes the rest of its line right. The
    // header and the rows must use the same widths to line up.
    const auto column = [] (const juce::String& text, int width) { return text.paddedRight (' ', width) + "  "; };

    auto table = column ("ID", 12) + column ("range", 11) + column ("default", 7) + "default reads as\n";
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            table << column (ranged->getParameterID(), 12) << column (rangeText (*ranged), 11) << column (defaultText (*ranged), 7)
                  << ranged->getText (ranged->getDefaultValue(), 32) << "\n";
    }
    return table;
}
} // namespace marovine::render
