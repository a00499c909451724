#pragma once

#include "ImageToggleButton.h"
#include "MakerMenu.h"
#include "PresetBox.h"
#include "RotaryKnob.h"
#include "SpaceCaption.h"
#include "SpaceMenu.h"
#include "SpacesView.h"
#include "VUMeter.h"

/** The whole control surface: the pedal picture with every control laid over it at its place in
    the design (PanelDesign), which the editor scales as a whole. Each control is bound to its
    parameter; the Time knob also has the menu of the user's own spaces (SpaceMenu). A timer updates the two level meters, which repaint when their bars move: every 16 ms
    while a bar moves, every 100 ms while both stand still.

    Thread: message thread. */
class MarovinePanel : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    MarovinePanel (juce::AudioProcessorValueTreeState& state, PresetManager& presetManager, VUMeterState& levels, UserSpaces& spaces);
    ~MarovinePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One impulse-response file dropped on the Time knob goes to the space menu. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    SpaceMenu& getSpaceMenu() noexcept { return spaceMenu; }
    SpaceCaption& getSpaceCaption() noexcept { return spaceCaption; }
    SpacesView& getSpacesView() noexcept { return spacesView; }
    MakerMenu& getMakerMenu() noexcept { return makerMenu; }
    GlobalPresetBox& getPresetBox() noexcept { return presetBox; }
    juce::ComboBox& getOverSamplingBox() noexcept { return overSamplingBox; }

    /** The knob bound to that parameter, or nullptr when no knob is. */
    RotaryKnob* findKnob (const juce::Identifier& parameterId) noexcept;

    /** The switch bound to that parameter, or nullptr when no switch is. */
    ImageToggleButton* findSwitch (const juce::Identifier& parameterId) noexcept;

    /** Opens or closes the view of the spaces over the knobs. */
    void showSpaces (bool shouldShow);

private:
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovinePanel)
};
