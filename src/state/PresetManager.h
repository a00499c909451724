#pragma once

#include <EmbeddedLists.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <vector>

/** The preset store: the factory presets embedded in the module and the user presets kept as
    XML files in the user's documents folder under "<company>/<product>", the names the build gives
    the plug-in (JucePlugin_Manufacturer, JucePlugin_Name). It applies a preset
    by replacing the parameter state's tree, and keeps the two flags the rest of the plug-in shares.

    The store refuses nothing a user may pick: keeping factory presets from being overwritten or
    deleted is the preset dialogs' job. It does refuse preset names that are not a plain file name
    inside the user folder (see presetFileFor), so no name reaches another folder or a device.

    Thread: message thread for everything, except isDirty and isLoading, which are atomics read
    from parameter callbacks on any thread and by the host's state save. */
class PresetManager : private juce::ValueTree::Listener,
                      private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Creates the user folder if it is missing and applies "Default Preset". */
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    /** Applies a factory preset (exact, case-sensitive name) or else the user preset of that name.
        A name that is empty, refused, missing or not XML leaves everything as it was. */
    void loadPreset (const juce::String& name);

    /** Makes the parameter state take the tree as a preset's change does: its parameters' changes
        are no edit of the preset (isLoading is set meanwhile), the current preset becomes the
        tree's name and the modified flag the one given. The tree is taken as it is: one read from
        outside goes through Parameters::treeFromStored first. */
    void applySettings (const juce::ValueTree& tree, bool modified);

    /** Writes the tree as the user preset of that name and makes it the current preset. A refused
        name or a failed write changes nothing (any earlier file of that name is left intact) and
        fails with the reason in words for the user. */
    juce::Result savePreset (const juce::String& name, juce::ValueTree preset);

    /** Deletes the user preset file of that name if there is one and clears isDirty. A file that
        is there but cannot be removed changes nothing and fails with the reason in words for the
        user; a name without a file only clears isDirty. */
    juce::Result deletePreset (const juce::String& name);

    /** The tree a factory preset's embedded file holds, as stored (every value as written in the
        file, the root's "Name" as the file has it); invalid for a name that is no factory preset.

        Thread: any. */
    static juce::ValueTree readFactoryPreset (const juce::String& name);

    /** The factory names in their fixed order, then getUserPresets(). */
    juce::StringArray getAllPresets() const;

    /** The names of the preset files directly inside the user folder, in the folder's order. Files
        whose names presetFileFor would refuse are left out, as they could never be loaded: see
        getRefusedPresetFiles. */
    juce::StringArray getUserPresets() const;

    /** A file directly inside the user folder that has the preset extension but is no preset the
        store offers, because its name is one presetFileFor refuses or is not UTF-8. */
    struct RefusedFile
    {
        /** The file's name with its extension, fit for one line of a list: every control character
            and every byte outside a well-formed UTF-8 sequence shows as '?'. */
        juce::String shownName;
        /** Why, in a few words that follow the name ("its name ends with a space or a dot"). */
        juce::String reason;
    };

    /** The files getUserPresets leaves out, in the folder's order, so that the user can learn of
        them and rename them: a folder copied between systems must not lose a preset unseen. */
    std::vector<RefusedFile> getRefusedPresetFiles() const;

    /** Marks the current preset as modified, whatever changed. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The file that holds the user preset of that name, or nothing when the name is not a plain,
        portable file name: empty, "." or "..", a path separator, a control character, a character
        Windows rejects, a trailing space or dot, a Windows device name, or too long. */
    static std::optional<juce::File> presetFileFor (const juce::String& name);

    /** Writes a preset tree as XML in the preset file format, through a temporary file beside the
        target that then replaces it. Returns whether the whole file was written. */
    static bool writePresetFile (const juce::ValueTree& preset, const juce::File& file);

    /** The user folder, found by the first store constructed in the process and never changed
        afterwards, so any thread may read it once a store exists. */
    inline static juce::File userDirectory;
    inline static const juce::String extension { EmbeddedLists::presetExtension };
    /** The factory presets in the order the preset strip lists them; each is the embedded file of
        its name followed by the extension. */
    static const juce::StringArray factoryPresetNames;

    std::atomic<bool> isDirty { false };
    std::atomic<bool> isLoading { false };
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Value currentPreset;
    juce::StringArray factoryPresets;

private:
    void applyPreset (const juce::String& name, const juce::ValueTree& stored);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
