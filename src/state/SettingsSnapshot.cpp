#include "SettingsSnapshot.h"

#include "Parameters.h"

SettingsSnapshot SettingsSnapshot::take (juce::AudioProcessorValueTreeState& state, const PresetManager& presets)
{
    return { state.copyState(), presets.isDirty };
}

void SettingsSnapshot::apply (juce::AudioProcessorValueTreeState& state, PresetManager& presets) const
{
    // The preset strip's marker logic ignores the parameters' changes of a load.
    const auto wasLoading = presets.isLoading.exchange (true);
    state.replaceState (tree.createCopy());
    presets.currentPreset = tree.getProperty (Names::Preset);
    presets.isDirty = isDirty;
    presets.isLoading = wasLoading;
}

bool SettingsSnapshot::isEquivalentTo (const SettingsSnapshot& other) const
{
    return isDirty == other.isDirty && tree.isEquivalentTo (other.tree);
}
