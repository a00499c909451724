#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The render tool's view of the processor's parameters: setting one from command-line text in
    its real units, and the table --list-parameters prints.

    Thread: message thread, before any audio is processed. */
namespace marovine::render
{
/** A parameter and the value a setting's text asks of it, checked but not set yet, so that a
    value meant for later in a render fails before anything is written. */
struct ParameterChange
{
    juce::RangedAudioParameter* parameter;
    float realValue;

    /** Sets the parameter as a host would. */
    void apply() const;
};

/** Reads the setting's text in the parameter's real units. Switches take the switch words
    (TypedValue::readSwitch), choices a name or an index, numbers a plain number
    (TypedValue::readNumber) inside the parameter's range; anything else throws a ToolError that
    names the accepted values. */
ParameterChange resolveSetting (juce::AudioProcessor& processor, const Setting& setting);

/** Resolves the setting and applies it at once. */
void applySetting (juce::AudioProcessor& processor, const Setting& setting);

/** One line per parameter: ID, range, default and how the default value reads. */
juce::String parameterTable (juce::AudioProcessor& processor);
} // namespace marovine::render
