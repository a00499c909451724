#pragma once

#include "state/Parameters.h"
#include "state/PresetManager.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Setting up the user preset folder for a test, and reading what a preset list shows. */
namespace PresetFixtures
{
/** Removes the user presets and any subfolder from the user preset folder; other files stay. */
inline void clearUserFolder()
{
    for (const auto& file : PresetManager::userDirectory.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (file.isDirectory() || file.hasFileExtension (PresetManager::extension))
            file.deleteRecursively();
}

/** A user preset file that sets Drive and leaves the other parameters to their defaults. */
inline void writeUserPreset (const juce::String& name, float drive, const juce::File& folder = PresetManager::userDirectory)
{
    juce::ValueTree preset ("Parameters");
    preset.setProperty (Names::Preset, name, nullptr);
    preset.appendChild (juce::ValueTree (Names::Param, { { Names::Id, Parameters::ids.Drive.toString() }, { Names::Value, drive } }), nullptr);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (PresetManager::writePresetFile (preset, folder.getChildFile (name + PresetManager::extension)));
}

/** The texts of a list's items, top to bottom (headings and separators are no items). */
inline juce::StringArray itemTexts (const juce::ComboBox& comboBox)
{
    juce::StringArray texts;
    for (int i = 0; i < comboBox.getNumItems(); ++i)
        texts.add (comboBox.getItemText (i));
    return texts;
}
} // namespace PresetFixtures
