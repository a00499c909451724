#include "MarovinePanel.h"

#include "PanelDesign.h"
#include "state/Parameters.h"

#include <BinaryData.h>

namespace
{
constexpr int meterUpdateMilliseconds = 16;
// While both meters stand still (no sound), a slower look is enough to notice the next change,
// and it keeps an idle window from waking the message thread sixty times a second.
constexpr int idleMeterUpdateMilliseconds = 100;

juce::String idOf (const juce::Identifier& id) { return id.toString(); }
} // namespace

MarovinePanel::MarovinePanel (juce::AudioProcessorValueTreeState& state, PresetManager& presetManager, VUMeterState& levels, UserSpaces& spaces)
    : valueTreeState (state),
      inputMeter (levels.inputLeft, levels.inputRight),
      outputMeter (levels.outputLeft, levels.outputRight),
      driveKnob (state, idOf (Parameters::ids.Drive), RotaryKnob::smallFilmstrip),
      widthKnob (state, idOf (Parameters::ids.Width), RotaryKnob::smallFilmstrip),
      timeKnob (state, idOf (Parameters::ids.Time), RotaryKnob::bigFilmstrip),
      preDelayKnob (state, idOf (Parameters::ids.PreDelay), RotaryKnob::smallFilmstrip),
      highpassKnob (state, idOf (Parameters::ids.Highpass), RotaryKnob::smallFilmstrip),
      lowpassKnob (state, idOf (Parameters::ids.Lowpass), RotaryKnob::smallFilmstrip),
      blendKnob (state, idOf (Parameters::ids.BlendAmount), RotaryKnob::arc),
      outGainKnob (state, idOf (Parameters::ids.OutGain), RotaryKnob::arc),
      bypassButton (state, idOf (Parameters::ids.Bypass)),
      driveOnButton (state, idOf (Parameters::ids.DriveOn)),
      widthOnButton (state, idOf (Parameters::ids.WidthOn)),
      timeOnButton (state, idOf (Parameters::ids.TimeOn)),
      preDelayOnButton (state, idOf (Parameters::ids.PreDelayOn)),
      lowPassOnButton (state, idOf (Parameters::ids.LowPassOn)),
      highPassOnButton (state, idOf (Parameters::ids.HighPassOn)),
      presetBox (state, presetManager),
      // Made while the box has no items, so its first update selects nothing.
      overSamplingAttachment (*state.getParameter (idOf (Parameters::ids.OverSampling)), overSamplingBox, nullptr),
      // A space of the user's is a change of the preset, as a parameter's is.
      spaceMenu (timeKnob, spaces, [this] { presetBox.setDirty(); }),
      spaceCaption (*state.getRawParameterValue (idOf (Parameters::ids.Time)), spaces),
      spacesView (*state.getRawParameterValue (idOf (Parameters::ids.Time)), state, spaces, spaceMenu)
{
    background = juce::ImageCache::getFromMemory (BinaryData::background2_png, BinaryData::background2_pngSize);

    addAndMakeVisible (presetBox);
    for (auto* knob : { &driveKnob, &widthKnob, &timeKnob, &preDelayKnob, &highpassKnob, &lowpassKnob, &blendKnob, &outGainKnob })
        addAndMakeVisible (knob);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (overSamplingBox);

    // The parameter's own choices, in its order, so that item i selects choice i.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (state.getParameter (idOf (Parameters::ids.OverSampling))))
        overSamplingBox.addItemList (choice->choices, 1);

    const auto* overSampling = valueTreeState.getRawParameterValue (idOf (Parameters::ids.OverSampling));
    overSamplingBox.setSelectedItemIndex (juce::roundToInt (overSampling->load()), juce::sendNotificationAsync);

    for (auto* button : { &lowPassOnButton, &highPassOnButton, &preDelayOnButton, &driveOnButton, &timeOnButton, &widthOnButton })
        addAndMakeVisible (button);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    spaceCaption.onClick = [this] { showSpaces (true); };
    spaceMenu.onShowSpaces = [this] { showSpaces (true); };
    spacesView.onClose = [this] { showSpaces (false); };
    addAndMakeVisible (spaceCaption);
    addAndMakeVisible (makerMenu);
    addChildComponent (spacesView);

    startTimer (meterUpdateMilliseconds);
}

MarovinePanel::~MarovinePanel()
{
    stopTimer();
}

void MarovinePanel::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void MarovinePanel::resized()
{
    presetBox.setBounds (PanelDesign::presetBox.bounds);
    bypassButton.setBounds (PanelDesign::bypassButton.bounds);
    overSamplingBox.setBounds (PanelDesign::overSamplingBox.bounds);
    driveOnButton.setBounds (PanelDesign::driveOnButton.bounds);
    timeOnButton.setBounds (PanelDesign::timeOnButton.bounds);
    widthOnButton.setBounds (PanelDesign::widthOnButton.bounds);
    preDelayOnButton.setBounds (PanelDesign::preDelayOnButton.bounds);
    highPassOnButton.setBounds (PanelDesign::highPassOnButton.bounds);
    lowPassOnButton.setBounds (PanelDesign::lowPassOnButton.bounds);
    driveKnob.setBounds (PanelDesign::driveKnob.bounds);
    widthKnob.setBounds (PanelDesign::widthKnob.bounds);
    timeKnob.setBounds (PanelDesign::timeKnob.bounds);
    preDelayKnob.setBounds (PanelDesign::preDelayKnob.bounds);
    highpassKnob.setBounds (PanelDesign::highpassKnob.bounds);
    lowpassKnob.setBounds (PanelDesign::lowpassKnob.bounds);
    inputMeter.setBounds (PanelDesign::inputMeter.bounds);
    outputMeter.setBounds (PanelDesign::outputMeter.bounds);
    blendKnob.setBounds (PanelDesign::blendKnob.bounds);
    outGainKnob.setBounds (PanelDesign::outGainKnob.bounds);
    spaceCaption.setBounds (PanelDesign::spaceCaption);
    spacesView.setBounds (PanelDesign::spacesView);
    makerMenu.setBounds (PanelDesign::makerName);
}

RotaryKnob* MarovinePanel::findKnob (const juce::Identifier& parameterId) noexcept
{
    const std::pair<const juce::Identifier&, RotaryKnob&> knobs[] {
        { Parameters::ids.Drive, driveKnob },       { Parameters::ids.Width, widthKnob },
        { Parameters::ids.Time, timeKnob },         { Parameters::ids.PreDelay, preDelayKnob },
        { Parameters::ids.Highpass, highpassKnob }, { Parameters::ids.Lowpass, lowpassKnob },
        { Parameters::ids.BlendAmount, blendKnob }, { Parameters::ids.OutGain, outGainKnob },
    };
    for (const auto& [id, knob] : knobs)
        if (id == parameterId)
            return &knob;
    return nullptr;
}

ImageToggleButton* MarovinePanel::findSwitch (const juce::Identifier& parameterId) noexcept
{
    const std::pair<const juce::Identifier&, ImageToggleButton&> switches[] {
        { Parameters::ids.Bypass, bypassButton },         { Parameters::ids.DriveOn, driveOnButton },
        { Parameters::ids.WidthOn, widthOnButton },       { Parameters::ids.TimeOn, timeOnButton },
        { Parameters::ids.PreDelayOn, preDelayOnButton }, { Parameters::ids.LowPassOn, lowPassOnButton },
        { Parameters::ids.HighPassOn, highPassOnButton },
    };
    for (const auto& [id, button] : switches)
        if (id == parameterId)
            return &button;
    return nullptr;
}

void MarovinePanel::showSpaces (bool shouldShow)
{
    spacesView.setVisible (shouldShow);
    if (shouldShow)
    {
        spacesView.toFront (false);
        spacesView.grabKeyboardFocus();
    }
    else if (timeKnob.isShowing())
    {
        timeKnob.grabKeyboardFocus();
    }
}

bool MarovinePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && SpaceMenu::isImpulseFile (juce::File (files[0]));
}

void MarovinePanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (timeKnob.getBounds().contains (x, y) && isInterestedInFileDrag (files))
        spaceMenu.offerDroppedFile (juce::File (files[0]));
}

void MarovinePanel::timerCallback()
{
    const auto inputMoved = inputMeter.update();
    const auto outputMoved = outputMeter.update();
    const auto interval = inputMoved || outputMoved ? meterUpdateMilliseconds : idleMeterUpdateMilliseconds;

    if (getTimerInterval() != interval)
        startTimer (interval);
}
