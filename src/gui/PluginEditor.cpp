/*
 * Hosts the panel and turns the window's width into its scale factor, while the processor holds
 * the size so that it outlives the editor.
 */
#include "PluginEditor.h"

#include "PanelDesign.h"

namespace
{
using PanelDesign::designWidth, PanelDesign::designHeight;
} // namespace

MarovineVerbAudioProcessorEditor::MarovineVerbAudioProcessorEditor (MarovineVerbAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      panel (owner.parameterState, *owner.presetManager, owner.vuMeterState, *owner.userSpaces, *owner.history, *owner.comparison)
{
    addAndMakeVisible (panel);
    lookAndFeel.accentColour = PanelDesign::accentColour;
    setLookAndFeel (&lookAndFeel);

    constrainer.setSizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setConstrainer (&constrainer);

    // Changing the size calls resized(), which gives the panel its first bounds and scale.
    setSize (audioProcessor.editorWidth, audioProcessor.editorHeight);
    setResizable (true, true);
}

MarovineVerbAudioProcessorEditor::~MarovineVerbAudioProcessorEditor()
{
    // The look and feel is a member declared after the panel, so it is destroyed first and must be
    // detached before that.
    setLookAndFeel (nullptr);
}

void MarovineVerbAudioProcessorEditor::paint (juce::Graphics&)
{
}

void MarovineVerbAudioProcessorEditor::resized()
{
    audioProcessor.editorWidth = getWidth();
    audioProcessor.editorHeight = getHeight();
    // Width alone is enough because the constrainer fixes the aspect ratio: 750 pixels give 750 /
    // 500 = 1.5.
    const auto scale = (float) getWidth() / (float) designWidth;
    panel.setBounds (0, 0, designWidth, designHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}
