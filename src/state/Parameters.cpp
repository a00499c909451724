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
juce::NormalisableRange<float> skewedRange (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range { start, end, interval, 1.0f };
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

const juce::NormalisableRange<float> standardRange { 0.0f, 1.0f, 0.01f, 1.0f };
const juce::NormalisableRange<float> highpassRange = skewedRange (60.0f, 2000.0f, 1.0f, 500.0f);
const juce::NormalisableRange<float> lowpassRange = skewedRange (2000.0f, 18000.0f, 1.0f, 5000.0f);
const juce::NormalisableRange<float> mainGainRange { -18.0f, 18.0f, 0.1f, 1.0f };

juce::String percentText (float value, int)
{
    return juce::String (value * 100.0f) + "%";
}

juce::String decibelText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

juce::String hertzText (float value, int)
{
    return juce::String (value) + " Hz";
}

juce::String timeText (float value, int)
{
    // A label only: Time crossfades impulse responses, it does not set a duration.
    return juce::String (value * 3700.0f + 300.0f) + " ms";
}

juce::String millisecondsText (int value, int)
{
    return juce::String (value) + " ms";
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatText = juce::String (*) (float, int);

juce::ParameterID parameterId (const juce::Identifier& id)
{
    return { id.toString(), 0 };
}

// A parameter of whole steps (a switch, a choice, a count) that holds exactly one of its steps,
// whatever a host writes. The framework's keep a value such as 0.65 while their state stores the
// step; restoring that state then finds nothing to change, and the parameter stays at 0.65 instead
// of coming back as saved.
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

void makeSwitchParameter (Layout& layout, const juce::Identifier& id, bool defaultValue)
{
    layout.add (std::make_unique<SteppedParameter<juce::AudioParameterBool>> (parameterId (id), id.toString(), defaultValue));
}

void makeFloatParameter (Layout& layout,
                         const juce::Identifier& id,
                         const juce::NormalisableRange<float>& range,
                         float defaultValue,
                         FloatText text)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        parameterId (id),
        id.toString(),
        range,
        defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
}
// The drive's oversampling factors as the host shows them: "OFF" at the host rate, else "2X", "4X".
juce::StringArray oversamplingChoiceNames()
{
    juce::StringArray names;
    for (const auto factor : OversampledDrive::oversamplingFactors)
        names.add (factor == 1 ? juce::String ("OFF") : juce::String (factor) + "X");
    return names;
}
} // namespace

Layout createParameterLayout()
{
    Layout layout;

    //                          id                  default
    makeSwitchParameter (layout, ids.Bypass,        false);
    layout.add (std::make_unique<SteppedParameter<juce::AudioParameterChoice>> (
        parameterId (ids.OverSampling), ids.OverSampling.toString(), oversamplingChoiceNames(), 0));

    //                         id             range          default    text
    makeFloatParameter (layout, ids.Drive,    standardRange, 0.0f,      percentText);
    makeFloatParameter (layout, ids.Width,    standardRange, 0.0f,      percentText);
    makeFloatParameter (layout, ids.Time,     standardRange, 0.5f,      timeText);
    layout.add (std::make_unique<SteppedParameter<juce::AudioParameterInt>> (
        parameterId (ids.PreDelay), ids.PreDelay.toString(), 0, PreDelayStage::longestPreDelayMs, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (millisecondsText)));
    makeFloatParameter (layout, ids.Highpass, highpassRange, 60.0f,     hertzText);
    makeFloatParameter (layout, ids.Lowpass,  lowpassRange,  18000.0f,  hertzText);

    for (const auto& stageSwitch : stageSwitches)
        makeSwitchParameter (layout, stageSwitch, true);

    makeFloatParameter (layout, ids.OutGain,     mainGainRange, 0.0f, decibelText);
    makeFloatParameter (layout, ids.BlendAmount, standardRange, 1.0f, percentText);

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
            tree.appendChild (juce::ValueTree (StoredImpulse::type, { { StoredImpulse::space, *space },
                                                                     { StoredImpulse::file, child.getProperty (StoredImpulse::file).toString() },
                                                                     { StoredImpulse::audio, child.getProperty (StoredImpulse::audio).toString() } }),
                              nullptr);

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
