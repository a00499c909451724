#include "PresetBox.h"

#include "PresetDialogs.h"
#include "PluginProcessor.h"

namespace
{

// Constructs a dialog, shows it over the opener's window at its scale, runs and destroys it;
// returns its result.
template <typename Dialog, typename... Arguments>
int runDialog (juce::Component& opener, Arguments&&... arguments)
{
    Dialog dialog (std::forward<Arguments> (arguments)...);
    dialog.placeOver (opener);
    return dialog.runModalLoop();
}
} // namespace

BasePresetBox::BasePresetBox (const juce::String& boxTitle, juce::AudioProcessorValueTreeState& state, PresetManager& presets)
    : title (boxTitle.toUpperCase()),
      valueTreeState (state),
      presetManager (presets)
{
    addAndMakeVisible (comboBox);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (deleteButton);
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    loadPresetList();

    for (const auto& id : presetParameterIds())
        valueTreeState.addParameterListener (id, this);
}

BasePresetBox::~BasePresetBox()
{
    propertyClient.reset();

    for (const auto& id : presetParameterIds())
        valueTreeState.removeParameterListener (id, this);
}

juce::StringArray BasePresetBox::presetParameterIds() const
{
    juce::StringArray result;

    for (auto* parameter : valueTreeState.processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID != Parameters::ids.Bypass.toString())
                result.add (withId->paramID);

    return result;
}

juce::String BasePresetBox::bareName (const juce::String& text)
{
    return text.upToLastOccurrenceOf ("*", false, false);
}

void BasePresetBox::NameList::show (const juce::String& text)
{
    setText (text, juce::dontSendNotification);
    describeShownName();
}

void BasePresetBox::NameList::describeShownName()
{
    const auto text = getText();
    const auto name = text.isEmpty() ? getTextWhenNothingSelected()
                      : text.endsWithChar ('*') ? bareName (text) + " (changed)"
                      : text;

    juce::StringArray lines { name, notice, help };
    lines.removeEmptyStrings();
    ComboBox::setTooltip (lines.joinIntoString ("\n"));
}

void BasePresetBox::NameList::setTooltip (const juce::String& newHelp)
{
    help = newHelp;
    describeShownName();
}

void BasePresetBox::NameList::setNotice (const juce::String& newNotice)
{
    notice = newNotice;
    describeShownName();
}

juce::StringArray BasePresetBox::userPresetsInListOrder() const
{
    auto names = presetManager.getUserPresets();
    names.sortNatural();
    return names;
}

juce::StringArray BasePresetBox::refusedFilesInListOrder() const
{
    juce::StringArray entries;
    for (const auto& file : presetManager.getRefusedPresetFiles())
        entries.add (file.shownName + " (" + file.reason + ")");
    entries.sortNatural();
    return entries;
}

juce::StringArray BasePresetBox::presetsInListOrder() const
{
    auto names = presetManager.factoryPresets;
    names.addArray (userPresetsInListOrder());
    return names;
}

void BasePresetBox::loadPresetList()
{
    comboBox.clear (juce::dontSendNotification);
    comboBox.addSectionHeading (title);
    comboBox.addItemList (presetManager.factoryPresets, 1);
    comboBox.addSeparator();
    comboBox.addItemList (userPresetsInListOrder(), comboBox.getNumItems() + 1);

    // Shown where the user looks for presets, so that a file left by an older version or copied in
    // by hand is not lost unseen; greyed, as loading it is what the store refuses.
    if (auto entries = refusedFilesInListOrder(); ! entries.isEmpty())
    {
        entries.insert (0, refusedFilesHeading);
        comboBox.addSeparator();
        for (const auto& text : entries)
        {
            const auto id = comboBox.getNumItems() + 1;
            comboBox.addItem (text, id);
            comboBox.setItemEnabled (id, false);
        }
    }

    comboBox.show (valueTreeState.state.getProperty (Names::Preset).toString());
}

void BasePresetBox::setDirty()
{
    const auto text = comboBox.getText();

    if (text.isEmpty() || text.endsWithChar ('*'))
        return;

    comboBox.show (text + "*");
    presetManager.isDirty = true;
}

void BasePresetBox::resized()
{
    auto area = getLocalBounds();
    const auto side = [&area] { return juce::jmin (area.getHeight(), area.getWidth()); };

    previousButton.setBounds (area.removeFromLeft (side()));
    nextButton.setBounds (area.removeFromLeft (side()));
    deleteButton.setBounds (area.removeFromRight (side()));
    saveButton.setBounds (area.removeFromRight (side()));
    comboBox.setBounds (area);
}

void BasePresetBox::handleAsyncUpdate()
{
    setDirty();
}

void BasePresetBox::parameterChanged (const juce::String&, float)
{
    if (! presetManager.isLoading)
        triggerAsyncUpdate();
}

GlobalPresetBox::GlobalPresetBox (juce::AudioProcessorValueTreeState& state, PresetManager& presets)
    : BasePresetBox ("PRESETS", state, presets)
{
    presetTemplate = juce::ValueTree ("Parameters");
    parameterIds = presetParameterIds();
    propertyName = Names::Preset.toString();
    setupPropertyClient();
    comboBox.setTextWhenNothingSelected ("Default");
    loadPresetList();

    comboBox.onChange = [this] { loadSelectedPreset(); };
    saveButton.onClick = [this] { runSaveFlow(); };
    previousButton.onClick = [this] { selectNeighbour (false); };
    nextButton.onClick = [this] { selectNeighbour (true); };
    deleteButton.onClick = [this] { runDeleteFlow(); };

    // A reopened editor shows the marker of a preset modified while it was closed.
    if (presetManager.isDirty)
        triggerAsyncUpdate();

    if (auto* owner = dynamic_cast<MarovineVerbAudioProcessor*> (&valueTreeState.processor))
    {
        stateRefusal = &owner->stateRefusal;
        stateRefusal->getChangeNotifier().addChangeListener (this);
        comboBox.setNotice (stateRefusal->get());
    }
}

GlobalPresetBox::~GlobalPresetBox()
{
    if (stateRefusal != nullptr)
        stateRefusal->getChangeNotifier().removeChangeListener (this);
}

void GlobalPresetBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    comboBox.setNotice (stateRefusal->get());
}

void GlobalPresetBox::setupPropertyClient()
{
    propertyClient.reset();
    propertyClient = std::make_unique<Parameters::PropertyClient> (valueTreeState, propertyName);
    propertyClient->onChange = [this] (juce::Value value)
    {
        comboBox.show (value.toString());
        // A state the host restored may hold a modified preset: show its marker as well.
        if (presetManager.isDirty)
            triggerAsyncUpdate();
    };

    if (propertyName.isNotEmpty())
        comboBox.show (valueTreeState.state.getProperty (propertyName).toString());
}

juce::ValueTree GlobalPresetBox::createPresetTree()
{
    juce::ValueTree preset (presetTemplate.getType());
    // The state tree takes parameter changes over on a timer; the copy has the values of this moment,
    // so a preset saved right after a change keeps it.
    const auto current = valueTreeState.copyState();

    for (const auto& id : parameterIds)
    {
        const auto node = current.getChildWithProperty (Names::Id, id + idSuffix);
        juce::ValueTree parameter (Names::Param);
        parameter.setProperty (Names::Id, id, nullptr);
        parameter.setProperty (Names::Value, node.getProperty (Names::Value), nullptr);
        preset.appendChild (parameter, nullptr);
    }

    presetTemplate = preset;
    return preset;
}

void GlobalPresetBox::loadSelectedPreset()
{
    // The list has shown the chosen name itself.
    comboBox.describeShownName();
    const auto index = comboBox.getSelectedItemIndex();
    presetManager.loadPreset (index >= 0 ? comboBox.getItemText (index) : juce::String());

    const auto text = comboBox.getText();
    if (text.endsWithChar ('*'))
    {
        comboBox.show (bareName (text));
        presetManager.isDirty = false;
    }
}

void GlobalPresetBox::selectNeighbour (bool next)
{
    const auto presets = presetsInListOrder();
    if (presets.isEmpty())
        return;

    const auto count = presets.size();
    const auto index = presets.indexOf (bareName (comboBox.getText()));
    const auto target = next ? (index < count - 1 ? index + 1 : 0)
                             : (index <= 0 ? count - 1 : index - 1);

    comboBox.setSelectedId (comboBox.getItemId (target), juce::sendNotificationSync);
}

void GlobalPresetBox::runSaveFlow()
{
    const juce::Component::SafePointer<GlobalPresetBox> box (this);
    const auto shownName = bareName (comboBox.getText());

    juce::String typedName;
    {
        CreatePresetWindow prompt;
        // Without a change message: the text editor would deliver it later by setting its text
        // again, over anything typed in the meantime.
        prompt.getTextEditor ("PresetName")->setText (shownName, false);
        prompt.placeOver (*this);

        if (prompt.runModalLoop() != 1 || box == nullptr)
            return;

        typedName = prompt.getTextEditorContents ("PresetName");
    }

    auto preset = createPresetTree();
    preset.setProperty (Names::Preset, typedName, nullptr);

    // The typed name decides, whatever preset is shown: a factory preset's name (as exactly as the
    // store tells the factory presets apart) is never saved under, a user preset's file is replaced
    // only when the user says so, and any other name is saved as a new preset.
    if (presetManager.factoryPresets.contains (typedName))
    {
        runDialog<CantSaveAlertWindow> (*this);
        return;
    }

    // The file, not the list: on a system whose file names ignore letter case, "mine" would
    // replace "Mine".
    if (const auto file = PresetManager::presetFileFor (typedName); file.has_value() && file->existsAsFile())
        if (runDialog<CreateAlertWindow> (*this) != 1 || box == nullptr)
            return;

    storePreset (typedName, preset);
}

void GlobalPresetBox::storePreset (const juce::String& name, const juce::ValueTree& preset)
{
    // A save that wrote nothing (a name the store refuses, a folder it cannot write) must not look
    // like one: the shown name keeps its marker, the preset stays modified, and the user learns why.
    if (const auto saved = presetManager.savePreset (name, preset); saved.failed())
    {
        runDialog<FailureAlertWindow> (*this, "Can't save preset", saved.getErrorMessage());
        return;
    }

    loadPresetList();
    presetManager.isDirty = false;
}

void GlobalPresetBox::runDeleteFlow()
{
    // A modified factory preset is still a factory preset: there is no file of it to delete.
    if (presetManager.factoryPresets.contains (bareName (comboBox.getText())))
    {
        runDialog<CantDeleteAlertWindow> (*this);
        return;
    }

    const juce::Component::SafePointer<GlobalPresetBox> box (this);
    if (runDialog<CreateDeleteAlertWindow> (*this) != 1 || box == nullptr)
        return;

    // A file that stays keeps its name shown and listed, so the user does not believe it gone.
    if (const auto deleted = presetManager.deletePreset (bareName (comboBox.getText())); deleted.failed())
    {
        runDialog<FailureAlertWindow> (*this, "Can't delete preset", deleted.getErrorMessage());
        return;
    }

    loadPresetList();
    comboBox.show ({});
}
