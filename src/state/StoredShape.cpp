/*
 * Carries an ImpulseShape setting by setting between the struct, display text and a child of the
 * state tree. Each step follows a Key, which points either at a float or at a bool member of the
 * shape; a null number marks the switch. Typed text may carry a unit and goes through
 * readUnclamped, then the clamp in readTyped. Stored text goes through shapeOf, which takes plain
 * numbers and switch words only and falls back on defaults.
 */
#include "StoredShape.h"

#include "StoredImpulse.h"

#include <cmath>

namespace StoredShape
{
namespace
{
// In double, before the value narrows to float, which a number beyond a float's reach overflows.
double clampedInto (const ImpulseShape::Range& range, double value)
{
    return juce::jlimit ((double) range.minimum, (double) range.maximum, value);
}
} // namespace

const Key* findKey (const juce::String& name)
{
    for (const auto& key : keys)
        if (name == key.name)
            return &key;
    return nullptr;
}

float valueOf (const Key& key, const ImpulseShape& shape)
{
    // A key without a number is taken to be a switch and its flag is followed unchecked, so each
    // entry in keys must set one of the two.
    if (key.number != nullptr)
        return shape.*key.number;
    return shape.*key.flag ? 1.0f : 0.0f;
}

void setValue (const Key& key, ImpulseShape& shape, float value)
{
    if (key.number != nullptr)
        shape.*key.number = value;
    else
        shape.*key.flag = value >= 0.5f;
}

float defaultOf (const Key& key)
{
    return valueOf (key, ImpulseShape {});
}

juce::String textOf (const Key& key, float value)
{
    if (key.number == nullptr)
        return value >= 0.5f ? "on" : "off";

    // Rounded first, so that what would be written as the maximum's number is written as its text;
    // adding 0 turns a -0 into a 0, which is written without a sign.
    const auto scale = std::pow (10.0, key.decimals);
    // With 2 decimals an in-range 0.257 becomes 25.7, then 26, then 0.26.
    const auto rounded = std::round ((double) key.range.clamp (value) * scale) / scale + 0.0;
    if (key.maximumText != nullptr && rounded >= (double) key.range.maximum)
        return key.maximumText;

    const juce::String unit (key.unit);
    const auto number = key.decimals > 0 ? juce::String (rounded, key.decimals) : juce::String (juce::roundToInt (rounded));
    return number + (unit.isEmpty() ? "" : " " + unit);
}

juce::String rangeText (const Key& key)
{
    if (key.number == nullptr)
        return "off or on";
    return textOf (key, key.range.minimum) + " to " + textOf (key, key.range.maximum);
}

TypedValue::Reading readUnclamped (const Key& key, const juce::String& text)
{
    if (key.number == nullptr)
        return TypedValue::readSwitch (text);

    // Compared before any number is parsed, since a word such as "all" would be refused as not a
    // number.
    if (key.maximumText != nullptr && text.trim().equalsIgnoreCase (key.maximumText))
        return { (double) key.range.maximum, {} };

    auto reading = TypedValue::read (text, TypedValue::unitOf (key.unit));
    // For the length key, empty text is refused with "Nothing typed: type a number in s or ms, or
    // all".
    if (! reading.value.has_value() && key.maximumText != nullptr)
        reading.problem << ", or " << key.maximumText;
    return reading;
}

TypedValue::Reading readTyped (const Key& key, const juce::String& text)
{
    auto reading = readUnclamped (key, text);
    if (reading.value.has_value() && key.number != nullptr)
        reading.value = clampedInto (key.range, *reading.value);
    return reading;
}

juce::ValueTree toTree (int spaceIndex, const ImpulseShape& shape)
{
    juce::ValueTree child (type, { { StoredImpulse::space, spaceIndex } });
    // Numbers as the tree writes a float, switches as 1 or 0.
    for (const auto& key : keys)
        child.setProperty (key.name, key.number != nullptr ? juce::var (shape.*key.number) : juce::var (shape.*key.flag), nullptr);
    return child;
}

std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces)
{
    // Impulse children carry the same space property, so the type is checked before the index is
    // read.
    return child.hasType (type) ? StoredImpulse::readSpace (child, numSpaces) : std::nullopt;
}

ImpulseShape shapeOf (const juce::ValueTree& child)
{
    ImpulseShape shape;
    for (const auto& key : keys)
    {
        // A missing property gives empty text, which both readers refuse, so the setting keeps its
        // value from the default shape.
        const auto text = child.getProperty (key.name).toString();
        const auto reading = key.number != nullptr ? TypedValue::readNumber (text) : TypedValue::readSwitch (text);
        if (reading.value.has_value())
            setValue (key, shape, (float) (key.number != nullptr ? clampedInto (key.range, *reading.value) : *reading.value));
    }
    return shape;
}
} // namespace StoredShape
