#pragma once

#include "PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The settings a preset or the host's state holds, taken at one moment: the parameter state's
    tree as copyState() gives it (the parameters, the root's "Name", the copies of the users'
    responses and the spaces' shapes) and whether the preset was modified. Taking one copies the
    tree but shares its texts: a juce::String is counted by reference, so the large copies of the
    users' responses are held once however many snapshots keep them.

    A snapshot is applied as a preset change is: the parameter state takes a copy of the tree, so
    the snapshot itself never becomes the live tree and stays as it was taken; while audio runs the
    chain's ramps glide to the new values, and UserSpaces follows the replaced tree by itself.

    Thread: message thread. */
struct SettingsSnapshot
{
    juce::ValueTree tree;
    bool isDirty = false;

    static SettingsSnapshot take (juce::AudioProcessorValueTreeState& state, const PresetManager& presets);

    void apply (PresetManager& presets) const;

    bool isEquivalentTo (const SettingsSnapshot& other) const;
};
