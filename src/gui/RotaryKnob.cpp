/*
 * Turns drags, wheel turns, keys and typed text into changes of one slider value, and groups each
 * user action into one change gesture. The input handlers work out a new value and hand it to
 * moveTo, which sets it with userIsMoving raised; valueChanged sees the flag and opens the
 * gesture. A drag keeps that gesture open over many moves until mouseUp, while the other inputs go
 * through setValueAsOneGesture, which ends it at once. The menu and the text field end in the same
 * calls. A change from outside finds the flag down and opens no gesture.
 */
#include "RotaryKnob.h"

#include "SliderKeys.h"
#include "state/Parameters.h"

#include <BinaryData.h>

namespace
{
// Shift's share of the plain move, for drags and the wheel alike.
constexpr double fineMoveRate = 0.1;

// The framework's sliders move 0.15 of their travel per unit of wheel; a notch is about a fifth
// of a unit (Linux 0.195, Windows 0.234), so about 3 % of the travel: fine enough to keep.
constexpr double travelPerWheelUnit = 0.15;

constexpr float dimmedOpacity = 0.4f;

// Wide and high enough for "18000 Hz" in the window's font, also over the small arc knobs.
constexpr int valueFieldWidth = 72;
constexpr int valueFieldHeight = 22;

#if JUCE_MAC
constexpr auto shortcuts = "Shift for fine moves, double-click or Cmd-click to reset, Return to type a value";
#else
constexpr auto shortcuts = "Shift for fine moves, double-click or Ctrl-click to reset, Return to type a value";
#endif

// The arc type gets a null image, which is enough because drawRotarySlider draws the arc as a path
// and returns before it looks at the image.
juce::Image filmstripFor (RotaryKnob::type type)
{
    switch (type)
    {
        case RotaryKnob::bigFilmstrip:
            return juce::ImageCache::getFromMemory (BinaryData::marovine_big_filmstrip_png, BinaryData::marovine_big_filmstrip_pngSize);
        case RotaryKnob::smallFilmstrip:
            return juce::ImageCache::getFromMemory (BinaryData::marovine_knob_small_filmstrip_png,
                                                    BinaryData::marovine_knob_small_filmstrip_pngSize);
        case RotaryKnob::arc:
            break;
    }
    return {};
}

// A comma does not open the field, though one can be typed once the field is open.
bool opensValueField (juce::juce_wchar character)
{
    return juce::CharacterFunctions::isDigit (character) || character == '-' || character == '+' || character == '.';
}
} // namespace

// description stays null when the state lacks the parameter, even if Parameters::find knows the
// ID. The keyboard, menu, tooltip and text field code test it as the sign of an unbound knob.
RotaryKnob::RotaryKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, RotaryKnob::type typeToDraw)
    : description (state.getParameter (parameterID) != nullptr ? Parameters::find (parameterID) : nullptr)
{
    knobLookAndFeel.knobType = typeToDraw;
    knobLookAndFeel.knobImage = filmstripFor (typeToDraw);

    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Binds nothing when the state has no such parameter: the knob then moves freely.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *this);
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setLookAndFeel (&knobLookAndFeel);

    if (description != nullptr)
        setTitle (description->title);
    setWantsKeyboardFocus (description != nullptr);
    showMenu = [this] (juce::PopupMenu menu) { showMenuAtKnob (std::move (menu)); };
}

RotaryKnob::~RotaryKnob()
{
    // reset() clears the pointer before it deletes the editor, so a focus-lost callback that
    // arrives during the deletion finds no field in closeValueField and returns.
    valueField.reset();
    // knobLookAndFeel is a member and is destroyed before the Slider base, so the slider has to
    // let go of it first.
    setLookAndFeel (nullptr);
}

juce::String RotaryKnob::getValueText()
{
    return description != nullptr ? Parameters::textOf (*description, (float) getValue()) : getTextFromValue (getValue());
}

bool RotaryKnob::isHoveredOrFocused() const
{
    // The field is asked separately because it is normally a child of the knob's parent, so the
    // knob's own focus test does not cover it.
    return hovered || hasKeyboardFocus (true) || (valueField != nullptr && valueField->hasKeyboardFocus (true));
}

void RotaryKnob::hoverOrFocusChanged()
{
    if (onHoverOrFocusChange != nullptr)
        onHoverOrFocusChange();
}

void RotaryKnob::setDimmed (bool shouldBeDimmed)
{
    // exchange stores the new state and returns the old one, so repeating the current state
    // repaints nothing.
    if (std::exchange (dimmed, shouldBeDimmed) != shouldBeDimmed)
        repaint();
}

void RotaryKnob::paint (juce::Graphics& g)
{
    if (! dimmed)
    {
        juce::Slider::paint (g);
        return;
    }
    // The knob is drawn whole into a layer that is faded once, so overlapping parts do not show
    // through each other as they would if each were drawn half transparent.
    g.beginTransparencyLayer (dimmedOpacity);
    juce::Slider::paint (g);
    g.endTransparencyLayer();
}

// In a drag only the first change of value opens the gesture; later ones find it open and leave
// it.
void RotaryKnob::valueChanged()
{
    // Called before the attachment hears of the change, so that the host sees the gesture begin
    // first; a move that changes nothing (a click, a key at the range's end) makes no gesture.
    if (userIsMoving && gesture == nullptr)
        gesture = std::make_unique<ScopedDragNotification> (*this);
}

void RotaryKnob::moveTo (double newValue)
{
    const juce::ScopedValueSetter<bool> moving (userIsMoving, true);
    // Synchronous, so that the attachment hears the value before this returns.
    // setValueAsOneGesture ends the gesture right afterwards, and a later notification would fall
    // outside it.
    setValue (newValue, juce::sendNotificationSync);
}

// When the new value equals the current one, valueChanged is not called, no gesture is opened and
// the reset has nothing to end.
void RotaryKnob::setValueAsOneGesture (double newValue)
{
    moveTo (newValue);
    gesture.reset();
}

void RotaryKnob::resetToDefault()
{
    // The attachment gives the parameter's default as the double-click value.
    if (isDoubleClickReturnEnabled())
        setValueAsOneGesture (getDoubleClickReturnValue());
}

void RotaryKnob::moveByShareOfTravel (double share)
{
    // Leaving here keeps a wheel event without movement from altering the value through the round
    // trip to float.
    if (share == 0.0)
        return;
    if (description != nullptr)
    {
        setValueAsOneGesture (Parameters::moved (*description, (float) getValue(), (float) share));
        return;
    }
    // An unbound knob works on the slider's own scale and stops at its ends: at proportion 0.95 a
    // share of 0.1 gives 1.0, not 1.05.
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + share);
    setValueAsOneGesture (proportionOfLengthToValue (proportion));
}

void RotaryKnob::mouseDown (const juce::MouseEvent& event)
{
    press = Press::none;
    // A gesture still open from an earlier press ends here, even when the knob is disabled by now.
    gesture.reset();
    if (! isEnabled())
        return;

    // Tested before the command key, so a right click with Ctrl held opens the menu and does not
    // reset the value.
    if (event.mods.isPopupMenu())
    {
        press = Press::done;
        openMenu();
    }
    else if (event.mods.isCommandDown())
    {
        press = Press::done;
        resetToDefault();
    }
    else
    {
        press = Press::turning;
        lastDragPosition = event.position;
        // Read from the slider only here. The drag then counts on from its own figure, so a value
        // set from outside in the middle of it is overwritten by the next move.
        dragProportion = valueToProportionOfLength (getValue());
    }
}

void RotaryKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (press != Press::turning)
        return;

    // The knob's own drag, not the framework's, whose velocity mode (which Ctrl switched on) makes
    // slow moves do nothing. Each move counts from the last one at the rate its own modifiers ask
    // for, so that Shift pressed or let go in the middle of a drag changes the rate from there on,
    // without a jump.
    const auto moved = (event.position.x - lastDragPosition.x) + (lastDragPosition.y - event.position.y);
    lastDragPosition = event.position;
    // Right and up both add, so 10 px right together with 10 px down sums to 0. The position is
    // stored before this test, so such a move is not counted again later.
    if (moved == 0.0f)
        return;

    const auto rate = event.mods.isShiftDown() ? fineMoveRate : 1.0;
    // At a sensitivity of 250 px, a move of 25 px adds 0.1, or 0.01 with Shift. Limiting the sum
    // at each move lets the knob respond at once when the mouse turns back after overshooting an
    // end.
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + (double) moved * rate / getMouseDragSensitivity());
    moveTo (proportionOfLengthToValue (dragProportion));
}

void RotaryKnob::mouseUp (const juce::MouseEvent&)
{
    press = Press::none;
    gesture.reset();
}

void RotaryKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // After a Ctrl-click pair the value already is the default, so this further reset changes
    // nothing and opens no gesture.
    if (isEnabled() && ! event.mods.isPopupMenu())
        resetToDefault();
}

void RotaryKnob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || event.mods.isAnyMouseButtonDown())
    {
        // Calls Component's handler, not Slider's: it passes the wheel on to the parent, so a
        // disabled knob does not block scrolling around it, and a wheel turn during a drag does
        // not move the value.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }
    // Some systems send a notch twice; the copy carries the same time.
    if (event.eventTime == std::exchange (lastWheelTime, event.eventTime))
        return;

    // The axis with the larger swing counts, the sideways one with its sign turned. For deltaX 0.1
    // and deltaY 0.2 the amount is 0.2, so the knob moves 0.2 * 0.15 = 0.03 of its travel, or
    // 0.003 with Shift.
    const auto amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) * (wheel.isReversed ? -1.0f : 1.0f);
    moveByShareOfTravel ((double) amount * travelPerWheelUnit * (event.mods.isShiftDown() ? fineMoveRate : 1.0));
}

void RotaryKnob::mouseEnter (const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter (event);
    hovered = true;
    hoverOrFocusChanged();
}

void RotaryKnob::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);
    hovered = false;
    hoverOrFocusChanged();
}

void RotaryKnob::focusGained (FocusChangeType)
{
    repaint();
    hoverOrFocusChanged();
}

void RotaryKnob::focusLost (FocusChangeType)
{
    repaint();
    hoverOrFocusChanged();
}

// The order of the tests matters. Shift+F10 and Return are settled before the modifier filter, and
// typed characters before SliderKeys, so a plus or minus sign opens the field whatever SliderKeys
// would make of it. Returning false lets the key travel on to the parent components.
bool RotaryKnob::keyPressed (const juce::KeyPress& key)
{
    if (description == nullptr || ! isEnabled())
        return false;

    if (key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        openMenu();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        showValueField();
        return true;
    }

    // Other shortcuts (the window's, the host's) keep their Ctrl, Cmd and Alt.
    const auto modifiers = key.getModifiers();
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (opensValueField (key.getTextCharacter()))
    {
        showValueField (juce::String::charToString (key.getTextCharacter()));
        return true;
    }

    const auto move = SliderKeys::moveFor (key, description->fineStep, description->step, description->coarseStep);
    if (! move.has_value())
        return false;
    // A move is either a share of the travel or a jump to one end. A key that changes nothing,
    // such as End at the maximum, still counts as used.
    if (move->end == SliderKeys::Move::End::none)
        moveByShareOfTravel (move->share);
    else
        setValueAsOneGesture (move->end == SliderKeys::Move::End::start ? getMinimum() : getMaximum());
    return true;
}

juce::PopupMenu RotaryKnob::createMenu()
{
    juce::PopupMenu menu;
    // The menu is shown asynchronously, so an item may be chosen after the knob has been deleted.
    // The SafePointer is null by then and the item does nothing.
    const auto self = juce::Component::SafePointer<RotaryKnob> (this);
    if (description != nullptr)
    {
        const auto defaultText = Parameters::textOf (*description, (float) getDoubleClickReturnValue());
        menu.addItem ("Reset to " + defaultText, isDoubleClickReturnEnabled(), false, [self]
                      {
                          if (self != nullptr)
                              self->resetToDefault();
                      });
        menu.addItem ("Type a value...", [self]
                      {
                          if (self != nullptr)
                              self->showValueField();
                      });
    }
    if (addMenuItems != nullptr)
    {
        if (menu.getNumItems() > 0)
            menu.addSeparator();
        addMenuItems (menu);
    }
    return menu;
}

void RotaryKnob::openMenu()
{
    // An empty menu, as an unbound knob without addMenuItems has, is not shown.
    if (auto menu = createMenu(); menu.getNumItems() > 0 && showMenu != nullptr)
        showMenu (std::move (menu));
}

void RotaryKnob::showMenuAtKnob (juce::PopupMenu menu)
{
    auto* parent = getParentComponent();
    menu.setLookAndFeel (parent != nullptr ? &parent->getLookAndFeel() : &getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

juce::String RotaryKnob::getTooltip()
{
    if (description == nullptr)
        return extraTooltip != nullptr ? extraTooltip() : juce::String();

    juce::StringArray lines { juce::String (description->title) + ": " + getValueText(), description->help, shortcuts };
    if (extraTooltip != nullptr)
        lines.add (extraTooltip());
    return lines.joinIntoString ("\n");
}

void RotaryKnob::showValueField (const juce::String& firstCharacter)
{
    if (description == nullptr || ! isEnabled())
        return;

    // A field that is already open is replaced. It does not give the focus back, because the new
    // field takes it below.
    closeValueField (false);
    refusal.clear();
    valueField = std::make_unique<juce::TextEditor> ("Value");
    valueField->setTitle (getTitle());
    valueField->setJustification (juce::Justification::centred);

    auto* parent = getParentComponent();
    auto& host = parent != nullptr ? *parent : static_cast<juce::Component&> (*this);
    // The centre has to be in the coordinates of whatever holds the field: the knob's place in its
    // parent, or its own local area when it has no parent.
    const auto centre = parent != nullptr ? getBounds().getCentre() : getLocalBounds().getCentre();
    valueField->setBounds (juce::Rectangle<int> (valueFieldWidth, valueFieldHeight).withCentre (centre));
    host.addAndMakeVisible (*valueField);

    if (firstCharacter.isEmpty())
    {
        valueField->setText (getValueText(), false);
        valueField->selectAll();
    }
    else
    {
        valueField->setText (firstCharacter, false);
        valueField->moveCaretToEnd();
    }

    // Each of these may close the field from inside its own callback, and touches nothing after.
    valueField->onReturnKey = [this] { readValueField(); };
    valueField->onEscapeKey = [this] { closeValueField (true); };
    // Return and Escape hand the focus back to the knob; here it has already gone where the user
    // sent it, so it is left there.
    valueField->onFocusLost = [this] { closeValueField (false); };

    // Only a component on screen can take the keyboard focus; otherwise the field opens without
    // it.
    if (isShowing())
        valueField->grabKeyboardFocus();
    hoverOrFocusChanged();
}

void RotaryKnob::readValueField()
{
    if (valueField == nullptr)
        return;

    // description needs no null test here, since showValueField creates no field without one.
    const auto reading = Parameters::readTyped (*description, valueField->getText());
    if (reading.value.has_value())
    {
        // This destroys the editor whose onReturnKey is still running, so the code after it uses
        // only the local reading and the knob itself.
        closeValueField (true);
        setValueAsOneGesture (*reading.value);
        return;
    }
    refusal = reading.problem;
    valueField->setTooltip (refusal);
    if (onRefusal != nullptr)
        onRefusal (refusal);
}

void RotaryKnob::closeValueField (bool giveFocusBack)
{
    // Taken out first: the focus leaving the field calls back here.
    const auto closing = std::move (valueField);
    // A second call from inside the first, through onFocusLost, stops here. The editor itself
    // lives until closing goes out of scope at the end of the outer call.
    if (closing == nullptr)
        return;
    if (giveFocusBack && isShowing())
        grabKeyboardFocus();
    // valueField is null by now, so isHoveredOrFocused no longer counts the field when the owner
    // asks.
    hoverOrFocusChanged();
}

int RotaryKnob::RotaryKnobLookAndFeel::frameIndexFor (const juce::Image& filmstrip, double proportion)
{
    const auto frameSize = filmstrip.getWidth();
    // A null image has width 0; returning here avoids dividing by it below.
    if (frameSize <= 0)
        return 0;
    const auto numFrames = filmstrip.getHeight() / frameSize;
    // The cast cuts the fraction off. In a strip 64 px wide and 6400 px high there are 100 frames:
    // 0.5 gives 49.5 and so frame 49, and only 1.0 reaches frame 99.
    return (int) ((double) (numFrames - 1) * proportion);
}

void RotaryKnob::RotaryKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                          float sliderPosProportional, float rotaryStartAngle,
                                                          float rotaryEndAngle, juce::Slider& slider)
{
    if (knobType == arc)
    {
        const auto radius = std::min ((float) width / 2.0f, (float) height / 2.0f) - 2.0f;
        const auto centre = juce::Point<float> ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
        const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

        juce::Path ring;
        // 0.88 is the inner radius as a share of the outer one. In a 44 by 40 area the radius is
        // 20 - 2 = 18, so the ring is about 2.2 px thick. It runs from the start angle to the
        // current one only.
        ring.addPieSegment (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), rotaryStartAngle, angle, 0.88f);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillPath (ring);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (! knobImage.isValid())
        return;

    // Frames are square, so the width serves as their height too: with 64 px frames, frame 49
    // starts at y = 3136.
    const auto frameSize = knobImage.getWidth();
    const auto frame = frameIndexFor (knobImage, (double) sliderPosProportional);
    // The final false draws the picture in its own colours; true would use it as a mask for the
    // current colour.
    g.drawImage (knobImage, x, y, width, height, 0, frame * frameSize, frameSize, frameSize, false);
}
