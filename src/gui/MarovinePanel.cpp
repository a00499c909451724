/*
 * Assembles the plug-in's main panel: it binds knobs, switches and the oversampling box to
 * parameters, lays them over a background picture and paints what spans several controls. Changes
 * of Bypass and of the section switches reach updateDimming through an asynchronous hop, which
 * dims knobs and the captions around them. Focus changes move a ring that is painted over the
 * children, and a timer drives both meters. Keys that the controls leave unused arrive at the
 * panel for focus travel, undo and redo. Dragged files are marked and accepted over the Time knob
 * only, then handed to the space menu.
 */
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

// The focus ring, a little outside the control it marks, and the mark of a drop target.
constexpr float ringGap = 2.5f;
constexpr float ringThickness = 1.6f;
// How much of the artwork shows through where a section is off.
constexpr float dimmedCover = 0.62f;
const auto dimColour = juce::Colour (0xff1a1b1f);

juce::String idOf (const juce::Identifier& id) { return id.toString(); }

const juce::Identifier& bypassId() { return Parameters::ids.Bypass; }
} // namespace

// The knobs are passed on to the space menu, the readout and the section table, so they must be
// constructed before these. A section without a switch of its own, as Blend and Output are,
// carries a null switchId, which later loops have to check.
MarovinePanel::MarovinePanel (juce::AudioProcessorValueTreeState& state, PresetManager& presetManager, VUMeterState& levels, UserSpaces& spaces,
                              SettingsHistory& settingsHistory, SettingsComparison& comparison)
    : valueTreeState (state),
      history (settingsHistory),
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
      spaceCaption (state, spaces),
      spacesView (state, spaces, spaceMenu),
      settingsButtons (settingsHistory, comparison),
      readout ({ &driveKnob, &timeKnob, &widthKnob, &preDelayKnob, &highpassKnob, &lowpassKnob, &blendKnob, &outGainKnob }),
      sections ({ { driveKnob, PanelDesign::driveKnob, &Parameters::ids.DriveOn, PanelDesign::captionAboveKnobsY },
                  { timeKnob, PanelDesign::timeKnob, &Parameters::ids.TimeOn, PanelDesign::captionAboveKnobsY },
                  { widthKnob, PanelDesign::widthKnob, &Parameters::ids.WidthOn, PanelDesign::captionAboveKnobsY },
                  { preDelayKnob, PanelDesign::preDelayKnob, &Parameters::ids.PreDelayOn, PanelDesign::captionBelowKnobsY },
                  { highpassKnob, PanelDesign::highpassKnob, &Parameters::ids.HighPassOn, PanelDesign::captionBelowKnobsY },
                  { lowpassKnob, PanelDesign::lowpassKnob, &Parameters::ids.LowPassOn, PanelDesign::captionBelowKnobsY },
                  { blendKnob, PanelDesign::blendKnob, nullptr, PanelDesign::captionAboveArcKnobsY },
                  { outGainKnob, PanelDesign::outGainKnob, nullptr, PanelDesign::captionAboveArcKnobsY } })
{
    // The image cache shares one decoded picture between users of the same data.
    background = juce::ImageCache::getFromMemory (BinaryData::background2_png, BinaryData::background2_pngSize);

    // Children added later lie above earlier ones, so the spaces view comes last and covers the
    // rest once it is shown.
    addAndMakeVisible (presetBox);
    for (auto* knob : { &driveKnob, &widthKnob, &timeKnob, &preDelayKnob, &highpassKnob, &lowpassKnob, &blendKnob, &outGainKnob })
        addAndMakeVisible (knob);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (overSamplingBox);

    // The parameter's own choices, in its order, so that item i selects choice i.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (state.getParameter (idOf (Parameters::ids.OverSampling))))
        overSamplingBox.addItemList (choice->choices, 1);

    // The attachment ran its first update while the box was still empty, so the present choice has
    // to be selected by hand. The raw value is the choice's index as a float: 2.0 selects item 2,
    // counted from zero.
    const auto* overSampling = valueTreeState.getRawParameterValue (idOf (Parameters::ids.OverSampling));
    overSamplingBox.setSelectedItemIndex (juce::roundToInt (overSampling->load()), juce::sendNotificationAsync);
    overSamplingBox.setTitle ("Oversampling");
    const auto describeOverSampling = [this]
    {
        const auto* description = Parameters::find (idOf (Parameters::ids.OverSampling));
        overSamplingBox.setTooltip ("Oversampling: " + overSamplingBox.getText()
                                    + (description != nullptr ? "\n" + juce::String (description->help) : juce::String()));
    };
    overSamplingBox.onChange = describeOverSampling;
    // Called once directly, so that the tooltip is complete before the first change arrives.
    describeOverSampling();

    for (auto* button : { &lowPassOnButton, &highPassOnButton, &preDelayOnButton, &driveOnButton, &timeOnButton, &widthOnButton })
        addAndMakeVisible (button);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    // The caption and the menu open the spaces view, and the view asks to be closed; all three go
    // through showSpaces, which also moves the keyboard focus.
    spaceCaption.onClick = [this] { showSpaces (true); };
    spaceMenu.onShowSpaces = [this] { showSpaces (true); };
    spacesView.onClose = [this] { showSpaces (false); };
    addAndMakeVisible (spaceCaption);
    addAndMakeVisible (makerMenu);
    // Replaces the shorter tooltip that MakerMenu sets in its own constructor.
    makerMenu.setTooltip (juce::String (JucePlugin_Manufacturer) + ": the version, and the user's manual");
    addAndMakeVisible (settingsButtons);
    addAndMakeVisible (readout);
    // Added without being made visible; showSpaces shows it on demand.
    addChildComponent (spacesView);

    presetBox.comboBox.setTitle ("Preset");
    presetBox.comboBox.setTooltip ("Preset: choose a factory or a user preset; \"*\" marks a change since it was chosen or saved");
    presetBox.previousButton.setTooltip ("Previous preset");
    presetBox.nextButton.setTooltip ("Next preset");
    presetBox.saveButton.setTooltip ("Save the setting as a user preset");
    presetBox.deleteButton.setTooltip ("Delete the user preset shown");

    // Reading order: the preset strip, Bypass, Oversampling, each knob followed by its switch
    // row by row, Blend, Output, the maker's name; the title's buttons come first, above them all.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    // Counting starts at 1 because the framework reads 0 as no explicit order and puts such
    // components after the numbered ones.
    auto order = 0;
    for (auto* control : focusOrder())
        control->setExplicitFocusOrder (++order);

    // Only the switches and Bypass are listened to, since they alone decide what is dimmed. The
    // destructor removes the same set, so the two loops must stay in step.
    for (const auto& section : sections)
        if (section.switchId != nullptr)
            valueTreeState.addParameterListener (idOf (*section.switchId), this);
    valueTreeState.addParameterListener (idOf (bypassId()), this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // Listeners report changes only, so the state the panel opens with has to be read here.
    updateDimming();

    startTimer (meterUpdateMilliseconds);
}

MarovinePanel::~MarovinePanel()
{
    // The timer and the listeners are stopped before any member is destroyed, as their callbacks
    // use the meters, the sections and the focus ring.
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    valueTreeState.removeParameterListener (idOf (bypassId()), this);
    for (const auto& section : sections)
        if (section.switchId != nullptr)
            valueTreeState.removeParameterListener (idOf (*section.switchId), this);
}

// The position in this list is the place in the Tab order, which the constructor numbers from it.
// A new control that can take the focus needs an entry here, or it comes after the listed ones.
std::vector<juce::Component*> MarovinePanel::focusOrder()
{
    // The title's buttons and the preset strip are walked inside in their own left-to-right order.
    return { &settingsButtons,
             &presetBox,
             &bypassButton, &overSamplingBox,
             &driveKnob, &driveOnButton, &timeKnob, &spaceCaption, &timeOnButton, &widthKnob, &widthOnButton,
             &preDelayKnob, &preDelayOnButton, &highpassKnob, &highPassOnButton, &lowpassKnob, &lowPassOnButton,
             &blendKnob, &outGainKnob, &makerMenu };
}

void MarovinePanel::paint (juce::Graphics& g)
{
    // The picture is stretched to the panel's bounds, while resized uses fixed design coordinates;
    // the two line up only when the panel has the design's size.
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);

    // The printed captions and scales of sections that are off; the knobs dim themselves.
    g.setColour (dimColour.withAlpha (dimmedCover));
    // updateDimming keeps this list current, so painting reads no parameters.
    for (const auto& area : dimmedAreas)
        g.fillRoundedRectangle (area, 6.0f);
}

juce::Rectangle<float> MarovinePanel::ringAround (const juce::Component& component) const
{
    // The focused control may sit deeper than a direct child, for instance inside the preset
    // strip, so its bounds are converted to the panel's coordinates. A control of 40 by 20 gives
    // an area of 45 by 25.
    return getLocalArea (&component, component.getLocalBounds()).toFloat().expanded (ringGap);
}

void MarovinePanel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (PanelDesign::accentColour);
    // The outline is centred on its path, so pulling the path in by half the thickness, 0.8, keeps
    // the whole stroke inside the area that globalFocusChanged repaints. A control that is hidden
    // gets no ring.
    if (ringed != nullptr && ringed->isShowing())
        g.drawRoundedRectangle (ringAround (*ringed).reduced (ringThickness / 2.0f), 5.0f, ringThickness);

    if (markingDropTarget)
    {
        // The mark is an ellipse around the Time knob, a pale fill with a solid outline.
        const auto area = ringAround (timeKnob);
        g.setColour (PanelDesign::accentColour.withAlpha (0.25f));
        g.fillEllipse (area);
        g.setColour (PanelDesign::accentColour);
        g.drawEllipse (area.reduced (1.0f), 2.0f);
    }
}

void MarovinePanel::globalFocusChanged (juce::Component* focused)
{
    // Only this panel's own controls get the ring; the panel itself, which takes the focus when
    // its background is clicked, does not.
    juce::Component* toRing = focused != nullptr && focused != this && isParentOf (focused) ? focused : nullptr;
    if (toRing == ringed.getComponent())
        return;

    // The old ring's area is computed from the old control, so it must be invalidated before
    // ringed is replaced. Without this the former ring would stay on screen.
    if (ringed != nullptr)
        repaint (ringAround (*ringed).getSmallestIntegerContainer().expanded (1));
    ringed = toRing;
    // The area has fractional edges; it is widened to whole pixels and by one more, so that the
    // smoothed edge is repainted too.
    if (ringed != nullptr)
        repaint (ringAround (*ringed).getSmallestIntegerContainer().expanded (1));
}

void MarovinePanel::resized()
{
    // Bounds come from fixed constants in the panel's own coordinates, so a control is moved in
    // PanelDesign rather than here. The captions and scales are part of the background and have to
    // be moved along with it.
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
    settingsButtons.setBounds (SettingsButtons::area());
    readout.setBounds (PanelDesign::readout);
}

bool MarovinePanel::keyPressed (const juce::KeyPress& key)
{
    // Reaches here from whichever control has the focus, when that control does not use the key.
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown())
        return moveFocus (! key.getModifiers().isShiftDown());
    // The framework's command modifier is Cmd on macOS and Ctrl on Windows and Linux.
    const auto command = juce::ModifierKeys::commandModifier;
    const auto commandShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    // The key counts as used even when there is nothing to undo, so it is not passed further up.
    if (key == juce::KeyPress ('z', command, 0))
    {
        history.undo();
        return true;
    }
    // Redo answers to both common shortcuts, Shift with the undo keys and Y.
    if (key == juce::KeyPress ('z', commandShift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        history.redo();
        return true;
    }
    // An unused key travels on to the panel's parents.
    return false;
}

bool MarovinePanel::moveFocus (bool forwards)
{
    // From the panel itself (a click on its background focuses it) to the first or last control,
    // and round from the last to the first; inside the spaces view, the view walks its own.
    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (this);
    auto* focused = getCurrentlyFocusedComponent();
    // If nothing has the focus, or something outside the list, found is the end and the key is
    // left unused unless the panel itself is focused.
    const auto found = std::find (controls.begin(), controls.end(), focused);
    if (controls.empty() || (focused != this && found == controls.end()))
        return false;

    const auto count = (std::ptrdiff_t) controls.size();
    // Going back adds count - 1 instead of subtracting 1, so the remainder never works on a
    // negative number. With 20 controls, back from index 0 gives 19 % 20 = 19, and forwards from
    // 19 gives 20 % 20 = 0.
    const auto index = focused == this ? (forwards ? 0 : count - 1)
                                       : (std::distance (controls.begin(), found) + (forwards ? 1 : count - 1)) % count;
    controls[(size_t) index]->grabKeyboardFocus();
    return true;
}

RotaryKnob* MarovinePanel::findKnob (const juce::Identifier& parameterId) noexcept
{
    // The table holds references, so the address returned below is that of the panel's own knob
    // and stays valid after this local array is gone.
    const std::pair<const juce::Identifier&, RotaryKnob&> knobs[] {
        { Parameters::ids.Drive, driveKnob },       { Parameters::ids.Width, widthKnob },
        { Parameters::ids.Time, timeKnob },         { Parameters::ids.PreDelay, preDelayKnob },
        { Parameters::ids.Highpass, highpassKnob }, { Parameters::ids.Lowpass, lowpassKnob },
        { Parameters::ids.BlendAmount, blendKnob }, { Parameters::ids.OutGain, outGainKnob },
    };
    for (const auto& [id, knob] : knobs)
        if (id == parameterId)
            return &knob;
    // An identifier that belongs to no knob, a switch's for example, gives null, which the caller
    // must check.
    return nullptr;
}

ImageToggleButton* MarovinePanel::findSwitch (const juce::Identifier& parameterId) noexcept
{
    // Built like the table in findKnob; Bypass is found here too, although it belongs to no
    // section.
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

bool MarovinePanel::isDimmed (const juce::Identifier& knobParameterId) noexcept
{
    const auto* knob = findKnob (knobParameterId);
    // An unknown identifier counts as not dimmed.
    return knob != nullptr && knob->isDimmed();
}

void MarovinePanel::parameterChanged (const juce::String&, float)
{
    // May come from the audio thread: the look changes on the message thread.
    triggerAsyncUpdate();
}

// Several triggers before the message thread gets here are merged into one call, so a preset that
// flips many switches costs a single update. updateDimming therefore reads all states anew rather
// than relying on which parameter changed.
void MarovinePanel::handleAsyncUpdate() { updateDimming(); }

void MarovinePanel::updateDimming()
{
    // The raw value of a switch is a float, so 0.5 divides off from on.
    const auto isOn = [this] (const juce::Identifier& id) { return valueTreeState.getRawParameterValue (idOf (id))->load() >= 0.5f; };
    const auto bypassed = isOn (bypassId());

    std::vector<juce::Rectangle<float>> areas;
    for (const auto& section : sections)
    {
        // Bypass dims each section whatever its switch says. Sections without a switch dim with
        // Bypass alone, and the null test must come before the pointer is followed.
        const auto off = bypassed || (section.switchId != nullptr && ! isOn (*section.switchId));
        // The knob is told on each pass, even if the areas turn out unchanged below.
        section.knob.setDimmed (off);
        if (off)
            areas.push_back (PanelDesign::labelledArea (section.place, section.captionY));
    }
    // The caption says itself when the reverb is off, so it dims only with the whole plug-in.
    spaceCaption.setAlpha (bypassed ? 0.4f : 1.0f);

    // The areas are gathered in the fixed order of the sections, so equal lists mean that the same
    // sections are dimmed and nothing needs repainting.
    if (areas == dimmedAreas)
        return;
    // The old areas are invalidated before the list is overwritten and the new ones afterwards:
    // the first clears covers that have gone, the second draws those that have come.
    for (const auto& area : dimmedAreas)
        repaint (area.getSmallestIntegerContainer());
    dimmedAreas = std::move (areas);
    for (const auto& area : dimmedAreas)
        repaint (area.getSmallestIntegerContainer());
}

void MarovinePanel::showSpaces (bool shouldShow)
{
    spacesView.setVisible (shouldShow);
    if (shouldShow)
    {
        // Passing false raises the view without giving it the focus; the next line does that, so
        // that keys go to the view.
        spacesView.toFront (false);
        spacesView.grabKeyboardFocus();
    }
    else if (timeKnob.isShowing())
    {
        // Closing gives the focus to the Time knob, so that it does not stay with a hidden view.
        // The knob is asked only while it is on screen, since a hidden component cannot take the
        // focus.
        timeKnob.grabKeyboardFocus();
    }
}

bool MarovinePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The count is tested first, so files[0] is read only when there is exactly one file.
    return files.size() == 1 && SpaceMenu::isImpulseFile (juce::File (files[0]));
}

void MarovinePanel::setMarkingDropTarget (bool shouldMark)
{
    // Drag moves arrive in quick succession, and this lets only a real change cause a repaint.
    if (markingDropTarget == shouldMark)
        return;
    markingDropTarget = shouldMark;
    repaint (ringAround (timeKnob).getSmallestIntegerContainer().expanded (2));
}

void MarovinePanel::fileDragEnter (const juce::StringArray& files, int x, int y) { fileDragMove (files, x, y); }

void MarovinePanel::fileDragMove (const juce::StringArray& files, int x, int y)
{
    // Tested anew at each move, so the mark goes off again when the pointer leaves the knob but
    // stays on the panel. The position is relative to the panel, as are the bounds of its direct
    // child.
    setMarkingDropTarget (! spacesView.isVisible() && timeKnob.getBounds().contains (x, y) && isInterestedInFileDrag (files));
}

void MarovinePanel::fileDragExit (const juce::StringArray&) { setMarkingDropTarget (false); }

void MarovinePanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Cleared whether or not the file is accepted, as the drag is over either way.
    setMarkingDropTarget (false);
    // A drop beside the knob, of several files or of another kind of file, is ignored.
    if (timeKnob.getBounds().contains (x, y) && isInterestedInFileDrag (files))
        spaceMenu.offerDroppedFile (juce::File (files[0]));
}

void MarovinePanel::timerCallback()
{
    // Both meters are updated in statements of their own; joined in one condition with ||, the
    // second would be skipped whenever the first had moved.
    const auto inputMoved = inputMeter.update();
    const auto outputMoved = outputMeter.update();
    const auto interval = inputMoved || outputMoved ? meterUpdateMilliseconds : idleMeterUpdateMilliseconds;

    // Starting a timer restarts its countdown, so this is done only when the pace changes. After
    // silence the first movement is noticed within about 100 ms, and from then on the meters are
    // updated every 16 ms.
    if (getTimerInterval() != interval)
        startTimer (interval);
}
