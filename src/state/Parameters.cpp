#include "Parameters.h"

#include "dsp/OversampledDrive.h"
#include "dsp/PreDelayStage.h"
#include "StoredImpulse.h"
#include "StoredShape.h"

#include <EmbeddedLists.h>

#include <charconv>
#include <set>

namespace Parameters
{
const Ids ids;
const std::array<juce::Identifier, 6> stageSwitches { ids.DriveOn, ids.WidthOn, ids.TimeOn, ids.LowPassOn, ids.HighPassOn, ids.PreDelayOn };

namespace
{
using TypedValue::Unit;

juce::NormalisableRange<float> skewedRange (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range { start, end, interval, 1.0f };
    range.setSkewForCentre (centre);
    return range;
}

// The drive's oversampling factors as the host shows them: "OFF" at the host rate, else "2X", "4X";
// typed, each factor picks its item.
std::vector<Choice> oversamplingChoices()
{
    std::vector<Choice> choices;
    for (const auto factor : OversampledDrive::oversamplingFactors)
        choices.push_back ({ factor == 1 ? juce::String ("OFF") : juce::String (factor) + "X", (double) factor });
    return choices;
}

const juce::NormalisableRange<float> fraction { 0.0f, 1.0f, 0.01f, 1.0f };
const juce::NormalisableRange<float> onOff { 0.0f, 1.0f, 1.0f };
const juce::NormalisableRange<float> oversamplingIndex { 0.0f, (float) OversampledDrive::numOversamplingChoices - 1.0f, 1.0f };
const juce::NormalisableRange<float> preDelayMs { 0.0f, (float) PreDelayStage::longestPreDelayMs, 1.0f };
const juce::NormalisableRange<float> highpassHz = skewedRange (60.0f, 2000.0f, 1.0f, 500.0f);
const juce::NormalisableRange<float> lowpassHz = skewedRange (2000.0f, 18000.0f, 1.0f, 5000.0f);
const juce::NormalisableRange<float> outputDb { -18.0f, 18.0f, 0.1f };

constexpr Display asIs {};
constexpr Display asPercent { 100.0f };
constexpr Display oneDecimal { 1.0f, 0.0f, 1 };
// A label only: Time crossfades impulse responses, it does not set a duration.
constexpr Display timeLabel { 3700.0f, 300.0f };

// Steps as shares of travel: a switch's and a choice's is one item, Pre-delay's one millisecond
// (ten a page), a knob's 1 % (10 % a page); fine is always a tenth, which applied is one interval
// at least.
constexpr float oneItem = 1.0f / ((float) OversampledDrive::numOversamplingChoices - 1.0f);
constexpr float oneMs = 1.0f / (float) PreDelayStage::longestPreDelayMs;
} // namespace

// clang-format off
const std::array<Description, 16> descriptions { {
    // id               title           unit                kind                range              default   display     choices                fine            step     coarse         help
    { ids.Bypass,       "Bypass",       Unit::none,         Kind::toggle,       onOff,             0.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Plays the input dry" },
    { ids.OverSampling, "Oversampling", Unit::none,         Kind::choice,       oversamplingIndex, 0.0f,     asIs,       oversamplingChoices(), 0.1f * oneItem, oneItem, oneItem,       "Runs the drive at 2 or 4 times the rate to keep its distortion clean" },
    { ids.Drive,        "Drive",        Unit::percent,      Kind::continuous,   fraction,          0.0f,     asPercent,  {},                    0.001f,         0.01f,   0.1f,          "Drives the signal into the clipper before the reverb" },
    { ids.Width,        "Width",        Unit::percent,      Kind::continuous,   fraction,          0.0f,     asPercent,  {},                    0.001f,         0.01f,   0.1f,          "Widens the reverb's stereo image" },
    { ids.Time,         "Time",         Unit::milliseconds, Kind::continuous,   fraction,          0.5f,     timeLabel,  {},                    0.001f,         0.01f,   0.1f,          "Crossfades between the room, plate, spring and hall" },
    { ids.PreDelay,     "Pre-delay",    Unit::milliseconds, Kind::wholeNumbers, preDelayMs,        0.0f,     asIs,       {},                    0.1f * oneMs,   oneMs,   10.0f * oneMs, "Delays the reverb behind the dry signal" },
    { ids.Highpass,     "High-pass",    Unit::hertz,        Kind::continuous,   highpassHz,        60.0f,    asIs,       {},                    0.001f,         0.01f,   0.1f,          "Cuts the lows before the reverb" },
    { ids.Lowpass,      "Low-pass",     Unit::hertz,        Kind::continuous,   lowpassHz,         18000.0f, asIs,       {},                    0.001f,         0.01f,   0.1f,          "Cuts the highs after the reverb" },
    { ids.DriveOn,      "Drive on",     Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the drive on and off" },
    { ids.WidthOn,      "Width on",     Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the width on and off" },
    { ids.TimeOn,       "Time on",      Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the reverb on and off" },
    { ids.LowPassOn,    "Low-pass on",  Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the low-pass on and off" },
    { ids.HighPassOn,   "High-pass on", Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the high-pass on and off" },
    { ids.PreDelayOn,   "Pre-delay on", Unit::none,         Kind::toggle,       onOff,             1.0f,     asIs,       {},                    0.1f,           1.0f,    1.0f,          "Turns the pre-delay on and off" },
    { ids.OutGain,      "Output",       Unit::decibels,     Kind::continuous,   outputDb,          0.0f,     oneDecimal, {},                    0.001f,         0.01f,   0.1f,          "Gain of the processed signal" },
    { ids.BlendAmount,  "Blend",        Unit::percent,      Kind::continuous,   fraction,          1.0f,     asPercent,  {},                    0.001f,         0.01f,   0.1f,          "Mixes the dry signal with the processed one" },
} };
// clang-format on

const Description* find (const juce::String& parameterId)
{
    for (const auto& description : descriptions)
        if (description.id.toString() == parameterId)
            return &description;
    return nullptr;
}

juce::String textOf (const Description& description, float value)
{
    if (description.kind == Kind::toggle)
        return value >= 0.5f ? "On" : "Off";
    if (description.kind == Kind::choice)
        return description.choices[(size_t) juce::jlimit (0, (int) description.choices.size() - 1, juce::roundToInt (value))].name;

    const auto& display = description.display;
    const auto shown = value * display.scale + display.offset;
    const auto number = description.kind == Kind::wholeNumbers ? juce::String (juce::roundToInt (shown)) : juce::String (shown, display.decimals);
    const auto symbol = TypedValue::symbolOf (description.unit);
    // A percentage is written against its number, as the host has always shown it.
    const auto separator = description.unit == Unit::percent || symbol.isEmpty() ? "" : " ";
    return number + separator + symbol;
}

namespace
{
TypedValue::Reading refused (const juce::String& problem) { return { std::nullopt, problem }; }

TypedValue::Reading readChoice (const Description& description, const juce::String& text)
{
    const auto trimmed = text.trim();
    juce::StringArray names;
    for (size_t index = 0; index < description.choices.size(); ++index)
    {
        if (trimmed.equalsIgnoreCase (description.choices[index].name))
            return { (double) index, {} };
        names.add (description.choices[index].name);
    }

    const auto typeOneOf = ": type one of " + names.joinIntoString (", ");
    const auto typed = TypedValue::read (trimmed, description.unit);
    if (! typed.value.has_value())
        return refused ("Not a choice" + typeOneOf);
    for (size_t index = 0; index < description.choices.size(); ++index)
        if (*typed.value == description.choices[index].number)
            return { (double) index, {} };
    return refused ("No choice is " + juce::String (*typed.value) + typeOneOf);
}
} // namespace

TypedValue::Reading readTyped (const Description& description, const juce::String& text)
{
    switch (description.kind)
    {
        case Kind::toggle:
            return TypedValue::readSwitch (text);
        case Kind::choice:
            return readChoice (description, text);
        case Kind::continuous:
        case Kind::wholeNumbers:
            break;
    }

    const auto typed = TypedValue::read (text, description.unit);
    if (! typed.value.has_value())
        return typed;

    const auto& range = description.range;
    const auto& display = description.display;
    const auto value = (*typed.value - display.offset) / display.scale;
    // Clamped before it narrows to float, which a huge typed number would overflow.
    return { (double) range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, value)), {} };
}

float moved (const Description& description, float value, float share)
{
    const auto& range = description.range;
    const auto from = range.snapToLegalValue (value);
    const auto to = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (from) + share)));
    if (to != from || share == 0.0f)
        return to;
    return range.snapToLegalValue (from + (share > 0.0f ? range.interval : -range.interval));
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID parameterId (const juce::Identifier& id)
{
    return { id.toString(), 0 };
}

// A framework parameter that writes and reads its text by its description, so that a host shows
// and takes values exactly as the window does. Text a host types that cannot be read leaves the
// value as it is: the framework needs a number back, and the current one changes nothing.
template <typename Base>
class DescribedParameter : public Base
{
public:
    template <typename... Arguments>
    explicit DescribedParameter (const Description& describedBy, Arguments&&... arguments)
        : Base (parameterId (describedBy.id), describedBy.id.toString(), std::forward<Arguments> (arguments)...),
          description (describedBy)
    {
    }

    juce::String getText (float normalised, int) const override { return textOf (description, this->convertFrom0to1 (normalised)); }

    float getValueForText (const juce::String& text) const override
    {
        const auto reading = readTyped (description, text);
        return reading.value.has_value() ? this->convertTo0to1 ((float) *reading.value) : asParameter().getValue();
    }

private:
    // The bases keep their value private; the parameter interface gives it out.
    const juce::AudioProcessorParameter& asParameter() const { return *this; }

    const Description& description;
};

// A parameter of whole steps (a switch, a choice, a count) that holds exactly one of its steps,
// whatever a host writes. The framework's keep a value such as 0.65 while their state stores the
// step; restoring that state then finds nothing to change, and the parameter stays at 0.65 instead
// of coming back as saved. A VST3 host that wrote between two steps hears of the step taken from
// the framework's wrapper, mended for it (cmake/FrameworkPatches.cmake): the wrapper drops a
// notification made while it writes.
template <typename Base>
class SteppedParameter final : public Base
{
public:
    template <typename... Arguments>
    explicit SteppedParameter (Arguments&&... arguments)
        : Base (std::forward<Arguments> (arguments)...),
          lastStep (asParameter().getNumSteps() - 1),
          step ((int) std::lround (asParameter().getDefaultValue() * (float) lastStep))
    {
    }

    // The base's own value is private to it, so this one holds the step; get() and getIndex() of
    // the base keep the default: read the parameter through getValue() or the parameter state.
    float getValue() const override { return (float) step.load() / (float) lastStep; }
    void setValue (float newValue) override { step = (int) std::lround (juce::jlimit (0.0f, 1.0f, newValue) * (float) lastStep); }

private:
    // The bases keep these answers private; the parameter interface gives them out.
    const juce::AudioProcessorParameter& asParameter() const { return *this; }

    const int lastStep;
    std::atomic<int> step;
};

template <typename Base>
using Stepped = SteppedParameter<DescribedParameter<Base>>;

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Description& description)
{
    const auto& range = description.range;
    switch (description.kind)
    {
        case Kind::toggle:
            return std::make_unique<Stepped<juce::AudioParameterBool>> (description, description.defaultValue >= 0.5f);
        case Kind::choice:
        {
            juce::StringArray names;
            for (const auto& choice : description.choices)
                names.add (choice.name);
            return std::make_unique<Stepped<juce::AudioParameterChoice>> (description, names, juce::roundToInt (description.defaultValue));
        }
        case Kind::wholeNumbers:
            return std::make_unique<Stepped<juce::AudioParameterInt>> (
                description, juce::roundToInt (range.start), juce::roundToInt (range.end), juce::roundToInt (description.defaultValue));
        case Kind::continuous:
            break;
    }
    return std::make_unique<DescribedParameter<juce::AudioParameterFloat>> (description, range, description.defaultValue);
}
} // namespace

Layout createParameterLayout()
{
    Layout layout;
    for (const auto& description : descriptions)
        layout.add (makeParameter (description));
    return layout;
}

double readStoredNumber (const juce::var& stored)
{
    if (! stored.isString())
        return stored.isVoid() ? 0.0 : std::isfinite ((double) stored) ? (double) stored : 0.0;

    const auto text = stored.toString().trimStart().toStdString();
    auto* first = text.data();
    auto* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);
    juce::ignoreUnused (end);
    return error == std::errc() && std::isfinite (number) ? number : 0.0;
}

juce::ValueTree treeFromStored (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& state)
{
    juce::ValueTree tree (stored.getType());
    if (stored.hasProperty (Names::Preset))
        tree.setProperty (Names::Preset, stored.getProperty (Names::Preset).toString(), nullptr);
    if (stored.hasProperty (Names::Dirty))
        tree.setProperty (Names::Dirty, readStoredNumber (stored.getProperty (Names::Dirty)), nullptr);

    const auto numSpaces = (int) EmbeddedLists::impulseResponseFiles.size();
    std::set<int> spacesWithCopies, spacesWithShapes;
    for (const auto& child : stored)
    {
        const auto id = child.getProperty (Names::Id).toString();
        if (child.hasType (Names::Param) && child.hasProperty (Names::Value) && state.getParameter (id) != nullptr)
            tree.appendChild (juce::ValueTree (Names::Param, { { Names::Id, id }, { Names::Value, readStoredNumber (child.getProperty (Names::Value)) } }),
                              nullptr);

        // A space's copy of a user response is kept as text, and read only when it is played
        // (StoredImpulse::fromCopy); the first copy of a space counts.
        if (const auto space = StoredImpulse::spaceOf (child, numSpaces);
            space.has_value() && spacesWithCopies.insert (*space).second)
            tree.appendChild (StoredImpulse::toTree (*space, StoredImpulse::copyOf (child)), nullptr);

        // A shape is read leniently, into its ranges; the first shape of a space counts.
        if (const auto space = StoredShape::spaceOf (child, numSpaces); space.has_value() && spacesWithShapes.insert (*space).second)
            if (const auto shape = StoredShape::shapeOf (child); ! shape.isDefault())
                tree.appendChild (StoredShape::toTree (*space, shape), nullptr);
    }
    return tree;
}

PropertyClient::PropertyClient (juce::AudioProcessorValueTreeState& state, const juce::String& propertyName)
    : valueTreeState (state),
      propertyId (propertyName.isEmpty() ? juce::Identifier() : juce::Identifier (propertyName))
{
    if (propertyName.isEmpty())
        return;

    valueTreeState.state.addListener (this);
    value.addListener (this);

    if (! valueTreeState.state.hasProperty (propertyId))
        valueTreeState.state.setProperty (propertyId, juce::String(), nullptr);

    value.referTo (valueTreeState.state.getPropertyAsValue (propertyId, nullptr));
}

PropertyClient::~PropertyClient()
{
    valueTreeState.state.removeListener (this);
    value.removeListener (this);
}

void PropertyClient::valueChanged (juce::Value& changed)
{
    if (changed.refersToSameSourceAs (value) && onChange != nullptr)
        onChange (changed);
}

void PropertyClient::valueTreeRedirected (juce::ValueTree& newRoot)
{
    // Re-bound quietly, as referTo would report at once on whichever thread replaced the root; the
    // new root's value is reported from the message thread instead.
    value.removeListener (this);
    value.referTo (newRoot.getPropertyAsValue (propertyId, nullptr));
    value.addListener (this);
    triggerAsyncUpdate();
}

void PropertyClient::handleAsyncUpdate()
{
    if (onChange != nullptr)
        onChange (value);
}
} // namespace Parameters
