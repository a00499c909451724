#pragma once

#include "ImageToggleButton.h"
#include "KnobReadout.h"
#include "MakerMenu.h"
#include "PanelDesign.h"
#include "PresetBox.h"
#include "RotaryKnob.h"
#include "SettingsButtons.h"
#include "SpaceCaption.h"
#include "SpaceMenu.h"
#include "SpacesView.h"
#include "VUMeter.h"

/** The whole control surface: the pedal picture with every control laid over it at its place in
    the design (PanelDesign), which the editor scales as a whole. Each control is bound to its
    parameter; the Time knob also has the menu of the user's own spaces (SpaceMenu). A timer
    updates the two level meters, which repaint when their bars move: every 16 ms while a bar
    moves, every 100 ms while both stand still.

    Tab walks the controls in reading order, round from the last to the first; a ring in the accent colour marks the one with the
    keyboard focus, and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (Cmd on macOS) undo and redo wherever the
    focus is. A section whose switch is off dims its knob and captions, and Bypass dims them all.

    Thread: message thread. */
class MarovinePanel : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer,
                      private juce::AsyncUpdater,
                      private juce::AudioProcessorValueTreeState::Listener,
                      private juce::FocusChangeListener
{
public:
    MarovinePanel (juce::AudioProcessorValueTreeState& state, PresetManager& presetManager, VUMeterState& levels, UserSpaces& spaces,
                   SettingsHistory& history, SettingsComparison& comparison);
    ~MarovinePanel() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** One impulse-response file dropped on the Time knob goes to the space menu; while it is
        dragged over the knob, the knob is marked. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    SpaceMenu& getSpaceMenu() noexcept { return spaceMenu; }
    SpaceCaption& getSpaceCaption() noexcept { return spaceCaption; }
    SpacesView& getSpacesView() noexcept { return spacesView; }
    MakerMenu& getMakerMenu() noexcept { return makerMenu; }
    GlobalPresetBox& getPresetBox() noexcept { return presetBox; }
    juce::ComboBox& getOverSamplingBox() noexcept { return overSamplingBox; }
    KnobReadout& getReadout() noexcept { return readout; }
    VUMeter& getInputMeter() noexcept { return inputMeter; }
    VUMeter& getOutputMeter() noexcept { return outputMeter; }
    SettingsButtons& getSettingsButtons() noexcept { return settingsButtons; }

    /** The knob bound to that parameter, or nullptr when no knob is. */
    RotaryKnob* findKnob (const juce::Identifier& parameterId) noexcept;

    /** The switch bound to that parameter, or nullptr when no switch is. */
    ImageToggleButton* findSwitch (const juce::Identifier& parameterId) noexcept;


    /** Whether the knob of that parameter is drawn dimmed, its section being off. */
    bool isDimmed (const juce::Identifier& knobParameterId) noexcept;

    /** The control the focus ring marks, or nullptr. */
    juce::Component* getRingedControl() const noexcept { return ringed.getComponent(); }

    /** Whether a file dragged over the panel marks the Time knob. */
    bool isMarkingDropTarget() const noexcept { return markingDropTarget; }

    /** Opens or closes the view of the spaces over the knobs. */
    void showSpaces (bool shouldShow);

private:
    /** A knob, the switch of its section (none for Blend and Output) and its captions' line. */
    struct Section
    {
        RotaryKnob& knob;
        const PanelDesign::Place& place;
        const juce::Identifier* switchId;
        float captionY;
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void globalFocusChanged (juce::Component* focused) override;
    /** The panel's children in the order Tab reaches them (and their controls inside them). */
    std::vector<juce::Component*> focusOrder();
    bool moveFocus (bool forwards);
    void updateDimming();
    void setMarkingDropTarget (bool shouldMark);
    juce::Rectangle<float> ringAround (const juce::Component& component) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    SettingsHistory& history;
    juce::Image background;
    VUMeter inputMeter;
    VUMeter outputMeter;
    RotaryKnob driveKnob;
    RotaryKnob widthKnob;
    RotaryKnob timeKnob;
    RotaryKnob preDelayKnob;
    RotaryKnob highpassKnob;
    RotaryKnob lowpassKnob;
    RotaryKnob blendKnob;
    RotaryKnob outGainKnob;
    ImageToggleButton bypassButton;
    ImageToggleButton driveOnButton;
    ImageToggleButton widthOnButton;
    ImageToggleButton timeOnButton;
    ImageToggleButton preDelayOnButton;
    ImageToggleButton lowPassOnButton;
    ImageToggleButton highPassOnButton;
    GlobalPresetBox presetBox;
    juce::ComboBox overSamplingBox;
    juce::ComboBoxParameterAttachment overSamplingAttachment;
    SpaceMenu spaceMenu;
    SpaceCaption spaceCaption;
    SpacesView spacesView;
    MakerMenu makerMenu;
    SettingsButtons settingsButtons;
    KnobReadout readout;

    const std::vector<Section> sections;
    std::vector<juce::Rectangle<float>> dimmedAreas;
    juce::Component::SafePointer<juce::Component> ringed; // the control the focus ring marks
    bool markingDropTarget = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovinePanel)
};
