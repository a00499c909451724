#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The render tool's view of the processor's parameters: setting one from command-line text in
    its real units, and the table --list-parameters prints.

    Thread: message thread, before any audio is processed. */
namespace marovine::render
{
/** Sets the parameter as a host would. Switches take on/off/1/0, choices a name or an index,
    numbers a value inside the parameter's range; anything else throws a ToolError that names the
    accepted values. */
void applySetting (juce::AudioProcessor& processor, const Setting& setting);

/** One line per parameter: ID, range, default and how the default value reads. */
juce::String parameterTable (juce::AudioProcessor& processor);
} // namespace marovine::render
