#pragma once

#include "CustomLookAndFeel.h"
#include "MarovinePanel.h"
#include "PluginProcessor.h"

/** The plug-in window: the main panel at its design size, scaled uniformly to the window's width.
    The window keeps the design's aspect ratio between half and twice the design size, and reopens
    at the size the user left it at (the processor keeps it).

    Thread: message thread. */
class MarovineVerbAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MarovineVerbAudioProcessorEditor (MarovineVerbAudioProcessor&);
    ~MarovineVerbAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    MarovinePanel& getPanel() noexcept { return panel; }

private:
    MarovineVerbAudioProcessor& audioProcessor;
    MarovinePanel panel;
    juce::TooltipWindow tooltipWindow { this };
    juce::ComponentBoundsConstrainer constrainer;
    CustomLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovineVerbAudioProcessorEditor)
};
