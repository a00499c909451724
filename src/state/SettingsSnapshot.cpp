#include "SettingsSnapshot.h"

SettingsSnapshot SettingsSnapshot::take (juce::AudioProcessorValueTreeState& state, const PresetManager& presets)
{
    return { state.copyState(), presets.isDirty };
}

void SettingsSnapshot::apply (PresetManager& presets) const
{
    // A copy, so that the snapshot never becomes the live tree.
    presets.applySettings (tree.createCopy(), isDirty);
}

bool SettingsSnapshot::isEquivalentTo (const SettingsSnapshot& other) const
{
    return isDirty == other.isDirty && tree.isEquivalentTo (other.tree);
}
