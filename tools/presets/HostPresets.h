#pragma once

#include <juce_core/juce_core.h>

/** The factory presets as hosts list them in their own preset menus, each carrying the state block the
    plug-in saves right after its preset strip applied that preset: the preset's values, its name and
    no modified marker. Everything comes from the factory preset files embedded in the plug-in.

    Thread: the tool's main thread. */
namespace marovine::tools
{
/** One factory preset as a host receives it. */
struct HostPreset
{
    juce::String name;
    /** The block the plug-in's state restore reads. */
    juce::MemoryBlock state;
};

/** Every factory preset, in the preset strip's order. */
std::vector<HostPreset> factoryHostPresets();

/** A Steinberg preset file (".vstpreset"): the header naming the plug-in's component class, the
    component's state, a meta-information chunk with the preset's name, and the chunk list. */
juce::MemoryBlock vst3PresetFile (const HostPreset& preset);

/** Writes one ".vstpreset" per preset into the folder and removes any other ".vstpreset" there, so
    the folder holds exactly the current factory presets. Returns an error message, or an empty
    string when every file was written. */
juce::String writeVst3Presets (const std::vector<HostPreset>& presets, const juce::File& folder);

/** The LV2 presets: "presets.ttl" in the bundle describes each preset (label, comment, state), and
    the bundle's "manifest.ttl" lists them in place of the presets the framework wrote there. Running
    it again on the same bundle gives the same files. Returns an error message, or an empty string. */
juce::String writeLv2Presets (const std::vector<HostPreset>& presets, const juce::File& bundle);
} // namespace marovine::tools
