#pragma once

#include "TypedValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

/** The plug-in's sixteen host parameters, each described once in `descriptions` (title, unit,
    range, default, how its value is written and read, its keyboard steps, its help line), which
    the host's layout, the window's controls and the manual all read; the safe reading of a stored
    tree (a host's state, a preset file) into one the parameter state takes; and PropertyClient,
    which follows a property of the state's root for the window. The identifiers double as the
    host's display names, as the "id" of saved PARAM children, and (hashed by the VST3 wrapper) as
    the host's parameter numbers, so their texts never change.

    Thread: any for the descriptions and their functions (constant after static initialisation;
    hosts build several instances on several threads at once); the layout and the stored trees on
    the message thread. PropertyClient says its own. */
namespace Parameters
{
struct Ids
{
    const juce::Identifier Bypass { "Bypass" };
    const juce::Identifier OverSampling { "OverSampling" };
    const juce::Identifier Drive { "Drive" };
    const juce::Identifier Width { "Width" };
    const juce::Identifier Time { "Time" };
    const juce::Identifier PreDelay { "PreDelay" };
    const juce::Identifier Highpass { "Highpass" };
    const juce::Identifier Lowpass { "Lowpass" };
    const juce::Identifier DriveOn { "DriveOn" };
    const juce::Identifier WidthOn { "WidthOn" };
    const juce::Identifier TimeOn { "TimeOn" };
    const juce::Identifier LowPassOn { "LowPassOn" };
    const juce::Identifier HighPassOn { "HighPassOn" };
    const juce::Identifier PreDelayOn { "PreDelayOn" };
    const juce::Identifier OutGain { "OutGain" };
    const juce::Identifier BlendAmount { "BlendAmount" };
};

extern const Ids ids;

/** The stages' on/off switches, in the layout's order; each is on by default. */
extern const std::array<juce::Identifier, 6> stageSwitches;

/** What a parameter holds, which decides the framework's class the layout makes of it. */
enum class Kind
{
    toggle,      // off or on
    choice,      // one of its choices, by index
    continuous,  // any value of its range, snapped to the interval
    wholeNumbers // whole numbers of its range
};

/** How a value is written: value * scale + offset, in the unit, with that many decimals (0: as
    many as the number needs, the framework's own convention). */
struct Display
{
    float scale = 1.0f;
    float offset = 0.0f;
    int decimals = 0;
};

/** One item of a choice: its name, and the number that also picks it when typed. */
struct Choice
{
    juce::String name;
    double number;
};

/** One parameter as everything shows and reads it.

    Steps are shares (0..1) of the control's whole travel, that is of the normalised value. Whoever
    applies one (moved() below does) rounds the result to the parameter's interval and moves at
    least one interval in the step's direction, so that a fine step, a tenth of the normal one, is
    never lost to the rounding: on a parameter of whole steps (a switch, a choice, Pre-delay's
    milliseconds) it moves one of them. */
struct Description
{
    const juce::Identifier& id;
    const char* title;     // as the window, the tooltips and the manual name it
    TypedValue::Unit unit; // what the value is written and typed in
    Kind kind;
    juce::NormalisableRange<float> range; // the parameter's own values, skew and interval included
    float defaultValue;                   // in the range's unit
    Display display;                      // for continuous and whole-number values
    std::vector<Choice> choices;          // a choice's items, in index order; empty for the others
    float fineStep, step, coarseStep;     // Shift+arrow, arrow, Page Up/Down (the wheel too)
    const char* help;                     // one line on what it does
};

/** Every parameter, in the host's order (the layout's). */
extern const std::array<Description, 16> descriptions;

/** The description of that parameter id, or nullptr. */
const Description* find (const juce::String& parameterId);

/** The text a value (in the parameter's own unit) shows: exactly the host's value text, which the
    layout's parameters answer with this. */
juce::String textOf (const Description& description, float value);

/** What a user typed, read in the parameter's unit (a switch: "on", "off", "1", "0"; a choice: an
    item's name in any case, or its number) and clamped into the range, then snapped to the
    interval, as the parameter's own value; or refused with a short reason. Time's label is typed
    in its milliseconds and read back to the position it labels. Never throws. */
TypedValue::Reading readTyped (const Description& description, const juce::String& text);

/** Where a share of travel (a step, negative to lower) takes a value in the parameter's own unit,
    by the rule above: kept in the range, on the interval, at least one interval away unless at
    the range's end. */
float moved (const Description& description, float value, float share);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Reads a stored number the way the parameter state does (leading number of the text, anything
    else 0), but safely: a number too large or too small for a double, or not finite, reads as 0. */
double readStoredNumber (const juce::var& stored);

/** Builds the tree to hand the parameter state from a tree read from outside (a host's state, a
    preset file). It keeps the root's type, the preset name as text, the modified flag as a number,
    and for each PARAM child of one of the state's parameters that carries a value, a PARAM child
    with that value read by readStoredNumber, and each space's first well-formed copy of a user's
    impulse response (StoredImpulse::spaceOf) as text, and each space's first shape that is not the
    default, read into its ranges (StoredShape::shapeOf). Everything else is left behind, so no
    outside text reaches the framework's own number parsing; parameters without a stored value
    take their defaults when the tree is applied, spaces without a copy their built-in response and
    spaces without a shape the default one. */
juce::ValueTree treeFromStored (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& state);

/** Follows one property of the parameter state's root tree through a juce::Value and reports its
    changes to onChange. It stays bound when a preset load or a host restore replaces the root, and
    then reports the new root's value, so that what a host restores (a project, a preset from the
    host's own menu) is shown as well. Changes reach onChange asynchronously, on the message thread.

    Thread: message thread; the root may be replaced on the host's state thread. */
class PropertyClient : public juce::Value::Listener,
                       public juce::ValueTree::Listener,
                       private juce::AsyncUpdater
{
public:
    /** An empty property name binds nothing. A missing property is created as an empty string. */
    PropertyClient (juce::AudioProcessorValueTreeState& state, const juce::String& propertyName);
    ~PropertyClient() override;

    void valueChanged (juce::Value& changed) override;
    void valueTreeRedirected (juce::ValueTree& newRoot) override;

    std::function<void (juce::Value)> onChange;
    juce::Value value;

private:
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier propertyId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyClient)
};
} // namespace Parameters

namespace Names
{
/** Root property of the parameter state tree holding the current preset's name. */
inline const juce::Identifier Preset { "Name" };
/** Root property of a saved plug-in state: 1 when the preset was modified, else 0. */
inline const juce::Identifier Dirty { "Dirty" };
/** One parameter's child of the state tree and of a preset: its identifier and its real value. */
inline const juce::Identifier Param { "PARAM" };
inline const juce::Identifier Id { "id" };
inline const juce::Identifier Value { "value" };
} // namespace Names
