#include "PluginEditor.h"

namespace
{
constexpr juce::uint32 accentColour = 0xFFE05F73;
constexpr int minimumWidth = 250, minimumHeight = 312;
constexpr int maximumWidth = 1000, maximumHeight = 1250;
constexpr double aspectRatio = 0.8;
} // namespace

MarovineVerbAudioProcessorEditor::MarovineVerbAudioProcessorEditor (MarovineVerbAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      panel (owner.parameterState, *owner.presetManager, owner.vuMeterState)
{
    addAndMakeVisible (panel);
    lookAndFeel.accentColour = juce::Colour (accentColour);
    setLookAndFeel (&lookAndFeel);

    constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    constrainer.setFixedAspectRatio (aspectRatio);
    setConstrainer (&constrainer);

    setSize (audioProcessor.editorWidth, audioProcessor.editorHeight);
    setResizable (true, true);
}

MarovineVerbAudioProcessorEditor::~MarovineVerbAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void MarovineVerbAudioProcessorEditor::paint (juce::Graphics&)
{
}

void MarovineVerbAudioProcessorEditor::resized()
{
    audioProcessor.editorWidth = getWidth();
    audioProcessor.editorHeight = getHeight();
    const auto scale = (float) getWidth() / (float) MarovinePanel::designWidth;
    panel.setBounds (0, 0, MarovinePanel::designWidth, MarovinePanel::designHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}
