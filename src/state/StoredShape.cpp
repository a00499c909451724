#include "StoredShape.h"

#include "StoredImpulse.h"

#include <charconv>
#include <cmath>

namespace StoredShape
{
const Key* findKey (const juce::String& name)
{
    for (const auto& key : keys)
        if (name == key.name)
            return &key;
    return nullptr;
}

std::optional<float> readNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;
    float number = 0.0f;
    const auto [end, error] = std::from_chars (first, last, number);
    if (first == last || error != std::errc() || end != last || ! std::isfinite (number))
        return std::nullopt;
    return number;
}

std::optional<bool> readSwitch (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "1" || word == "true")
        return true;
    if (word == "off" || word == "0" || word == "false")
        return false;
    return std::nullopt;
}

juce::ValueTree toTree (int spaceIndex, const ImpulseShape& shape)
{
    juce::ValueTree child (type, { { StoredImpulse::space, spaceIndex } });
    for (const auto& key : keys)
        child.setProperty (key.name, key.number != nullptr ? juce::var (shape.*key.number) : juce::var (shape.*key.flag), nullptr);
    return child;
}

std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces)
{
    return child.hasType (type) ? StoredImpulse::readSpace (child, numSpaces) : std::nullopt;
}

ImpulseShape shapeOf (const juce::ValueTree& child)
{
    ImpulseShape shape;
    for (const auto& key : keys)
    {
        const auto text = child.getProperty (key.name).toString();
        if (key.number != nullptr)
        {
            if (const auto number = readNumber (text))
                shape.*key.number = key.range.clamp (*number);
        }
        else if (const auto on = readSwitch (text))
        {
            shape.*key.flag = *on;
        }
    }
    return shape;
}
} // namespace StoredShape
