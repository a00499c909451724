#pragma once

#include "TriggerButton.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "state/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The preset strip: a drop-down list of the factory and user presets, and greyed below them the
    preset files the store refuses, between previous/next buttons on the left and save/delete
    buttons on the right. The list's text is the current preset's name, with a trailing "*" once a
    preset parameter has changed since it was loaded or saved. A text too long for the list stays
    whole and is drawn shortened in its middle, marker kept, and read whole in the list's tooltip.
    It draws with the look and feel it inherits from the editor.

    Thread: message thread, except parameterChanged, which may arrive on any thread (the audio
    thread included) and only reads an atomic and posts an asynchronous update. */
class BasePresetBox : public juce::Component,
                      public juce::AsyncUpdater,
                      public juce::AudioProcessorValueTreeState::Listener
{
public:
    BasePresetBox (const juce::String& title, juce::AudioProcessorValueTreeState& state, PresetManager& presets);
    ~BasePresetBox() override;

    /** Rebuilds the list (heading, factory presets, separator, user presets in natural order) and
        shows the stored preset name without marker. When the user folder holds preset files the
        store refuses, a separator, refusedFilesHeading and an entry per file ("<file name> (<why>)",
        in natural order) follow, all greyed and never chosen. */
    void loadPresetList();

    /** Appends the modified marker to a shown, not yet marked name and marks the store dirty. */
    void setDirty();

    void resized() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The text up to its last "*": a shown name without its modified marker. */
    static juce::String bareName (const juce::String& text);

    /** Heads the preset files the list shows but does not offer. */
    static constexpr auto refusedFilesHeading = "Can't load until renamed:";

    /** The strip's list. Its tooltip names the shown preset in full, saying what a marker means,
        above the help line given to setTooltip: a long name is drawn shortened in its middle (see
        CustomLookAndFeel::drawLabel), so the tooltip is where it is read whole. The box describes
        the name whenever it changes it.

        Thread: message thread. */
    class NameList : public juce::ComboBox
    {
    public:
        /** Shows the text, without a change message, and describes it. */
        void show (const juce::String& text);

        /** Puts the shown name into the tooltip: "<name> (changed)" for a marked name, the text shown
            when nothing is chosen for an empty one. */
        void describeShownName();

        /** Keeps the help line, shown under the name. */
        void setTooltip (const juce::String& newHelp) override;

        /** Keeps a notice for the user, shown between the name and the help line; empty for none. */
        void setNotice (const juce::String& newNotice);

    private:
        juce::String help, notice;
    };

    NameList comboBox;
    juce::StringArray parameterIds;
    juce::ValueTree presetTemplate;
    const juce::String title;
    juce::String propertyName;
    juce::AudioProcessorValueTreeState& valueTreeState;
    PresetManager& presetManager;
    std::unique_ptr<Parameters::PropertyClient> propertyClient;
    TriggerButton nextButton { TriggerButton::nextIcon };
    TriggerButton previousButton { TriggerButton::previousIcon };
    TriggerButton saveButton { TriggerButton::saveIcon };
    TriggerButton deleteButton { TriggerButton::deleteIcon };

protected:
    /** The presets in the order the list shows them: factory presets as the store orders them,
        then the user presets in natural order. Item index i of the list is entry i. */
    juce::StringArray presetsInListOrder() const;

    /** The user preset files' names in natural order (case-insensitive, digit runs by value). */
    juce::StringArray userPresetsInListOrder() const;

    /** The entries of the files the store refuses, in natural order. */
    juce::StringArray refusedFilesInListOrder() const;

    /** The parameters a preset holds and whose changes mark it: every parameter of the state but
        "Bypass", in the parameter table's order. */
    juce::StringArray presetParameterIds() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePresetBox)
};

/** The main panel's preset strip: follows the state tree's "Name" property, applies the chosen
    preset, steps through the list, and runs the save and delete flows with their dialogs. Under a
    Marovine Verb processor its list's tooltip also says why the last state the host gave was
    refused whole, until the next change clears it (StateBlock::LastRefusal): nothing else would
    tell the user that the project did not come back.

    Saving asks for a name, proposing the shown one, and then looks at the typed name only,
    whatever preset is shown, modified or not: a factory preset's name (exact, case-sensitive) is
    refused ("Can't overwrite factory preset"), the name of a user preset that has a file asks
    first ("Confrim overwrite"), and any other name is saved at once. Deleting looks at the shown
    preset: a factory preset, modified or not, is refused.

    The flows run modal dialogs; the host may close the editor, and so destroy the box, while one
    is open. Each flow therefore checks after every dialog that the box still exists, and stops if
    it does not.

    Thread: message thread (see BasePresetBox for the parameter callback). */
class GlobalPresetBox : public BasePresetBox,
                        private juce::ChangeListener
{
public:
    GlobalPresetBox (juce::AudioProcessorValueTreeState& state, PresetManager& presets);
    ~GlobalPresetBox() override;

    /** (Re)binds the list's text to the followed property of the state root and shows it. */
    void setupPropertyClient();

    /** The current values of the preset parameters as a "Parameters" tree of PARAM children, the
        shape of a preset file. The tree also becomes presetTemplate. */
    juce::ValueTree createPresetTree();

    juce::String idSuffix;

private:
    void loadSelectedPreset();
    void selectNeighbour (bool next);
    void runSaveFlow();
    void runDeleteFlow();
    void storePreset (const juce::String& name, const juce::ValueTree& preset);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The processor's, when the state is a Marovine Verb processor's.
    StateBlock::LastRefusal* stateRefusal = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetBox)
};
