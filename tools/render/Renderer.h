#pragma once

#include "PluginProcessor.h"
#include "RenderOptions.h"

/** The render itself: sets the processor up the way a session would (preset, then saved state,
    then single parameters) and runs a file through it offline, as a host bouncing a track does.

    Thread: message thread; the processor's audio callbacks are called from it too, as nothing else
    plays. */
namespace marovine::render
{
/** Applies the preset, then the state file, then the settings in their order. Throws a ToolError
    for an unknown preset, an unreadable or invalid state file, a state any part of which the
    restore refused or replaced (in the plug-in's own words for it), or a bad setting. */
void configureProcessor (MarovineVerbAudioProcessor& processor, const RenderOptions& options);

/** Checks the input and output files before anything is written: throws a ToolError for a missing
    or unreadable input, an output that is the input, or an existing output without --force. */
void checkFiles (const RenderOptions& options);

/** Renders the input, plus the processor's tail, into the output through a temporary file in the
    output's folder, applying the automation points as the render reaches them. Throws a ToolError
    for a bad automation value before anything is written. Returns a one-line summary of what was
    written. */
juce::String renderFile (MarovineVerbAudioProcessor& processor, const RenderOptions& options);
} // namespace marovine::render
