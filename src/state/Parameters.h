#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The plug-in's sixteen host parameters: identifiers, ranges, value texts and the layout the
    processor's parameter state is built from; the safe reading of a stored tree (a host's state,
    a preset file) into one the parameter state takes; and PropertyClient, which follows a property
    of the state's root for the window. The identifiers double as display names, as the "id" of
    saved PARAM children, and (hashed by the VST3 wrapper) as the host's parameter numbers, so their
    texts never change.

    Thread: built on the message thread; the identifiers are constant after static initialisation.
    PropertyClient says its own. */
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

// Complete (skews included) before any instance exists, and never written afterwards: hosts build
// several instances on several threads at once.
extern const juce::NormalisableRange<float> standardRange;
extern const juce::NormalisableRange<float> highpassRange;
extern const juce::NormalisableRange<float> lowpassRange;
extern const juce::NormalisableRange<float> mainGainRange;

juce::String percentText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);
juce::String hertzText (float value, int maximumLength);
juce::String timeText (float value, int maximumLength);
juce::String millisecondsText (int value, int maximumLength);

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
