/*
 * Draws the view of the reverb's spaces and passes what the user does in it on to SpaceMenu, as a
 * file to load, a return to the built-in response or a new shape. Results come back by other
 * paths: the spaces' change messages lead to showSpaces and showShape, the Time parameter to
 * showLight, and finished pictures to showPicture. selectedSpace ties these together, since the
 * heading, the picture, its buttons and the shape's controls read it. It must therefore be set
 * before they are refreshed, as selectSpace does.
 */
#include "SpacesView.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"
#include "SliderKeys.h"
#include "SpaceCaption.h"
#include "state/Parameters.h"

namespace
{
// The view's layout at the window's design size, from its top left corner (400 x 378).
constexpr int margin = 8;
// Back ends at x = 68 and the heading runs from 78 to 392, which leaves the same margin of 8 on
// the right as on the left.
const juce::Rectangle<int> backArea { margin, 5, 60, 24 };
const juce::Rectangle<int> headingArea { 78, 5, 314, 24 };
constexpr int firstRowY = 34;
constexpr int rowHeight = 24;
constexpr int rowGap = 2;
// With four spaces this is 34 + 4 * 26 + 4 = 142, so another space would push the picture and
// everything below it down by 26.
constexpr int pictureY = firstRowY + UserSpaces::numSpaces * (rowHeight + rowGap) + 4;
constexpr int pictureHeight = 92;
constexpr int sideColumnWidth = 100;
constexpr int sideButtonHeight = 26;
constexpr int sideGap = 6;
constexpr int formatLineHeight = 17;
// With four spaces this is 142 + 92 + 6 = 240. At a height of 378 there is room for five rows of
// cells: the fifth ends at 358 and the line for a refused text fills 360 to 376.
constexpr int shapeY = pictureY + pictureHeight + 6;
constexpr int controlHeight = 22;
constexpr int controlGap = 2;
// The label and the value box share a cell with the slider's travel. In a cell 188 wide, 188 - 64
// - 62 leaves 62 for the travel, so widening either one shortens it.
constexpr int controlLabelWidth = 64;
constexpr int valueBoxWidth = 62;
constexpr int resetWidth = 72;
constexpr int problemLineHeight = 16;

// A row's layout, from its left edge.
constexpr float lightX = 14.0f;
constexpr float lightRadius = 4.0f;
constexpr float chosenBarWidth = 4.0f;
constexpr int nameX = 26;
constexpr int nameWidth = 66;
constexpr int decayWidth = 86;

// The picture's band of numbers, above the curves.
constexpr int bandHeight = 18;
constexpr float curveStroke = 1.5f;
// Sets the scale of the decay curve: a level of -60 dB is drawn at 0.6 of the curves' height from
// the top.
constexpr float deepestDecayShownDb = 100.0f;

// Text heights, all legible at half the design size in the embedded typeface.
constexpr float headingHeight = 17.0f;
constexpr float nameHeight = 15.0f;
constexpr float smallHeight = 14.0f;

// Every text colour stands at 4.5:1 or more against what it is drawn on.
const auto viewColour = juce::Colour (0xff16171a);
const auto rowColour = juce::Colour (0xff1f2024);
const auto hoveredRowColour = juce::Colour (0xff27282d);
const auto chosenRowColour = juce::Colour (0xff2e2f35);
// The share of the accent colour mixed into the row's own, so a chosen row and an unchosen one
// still differ while a file is held over them.
constexpr float dropTargetTint = 0.2f;
const auto unlitColour = juce::Colour (0xff55565c);
const auto headingColour = juce::Colours::white;
const auto textColour = juce::Colour (0xffd0d0d0);
const auto sourceColour = juce::Colour (0xffb4b4ba);
const auto pictureColour = juce::Colour (0xff0e0f11);
const auto bandColour = juce::Colour (0xff1b1c20);
const auto laneLineColour = juce::Colour (0xff24252a);
const auto waveformColour = juce::Colour (0xff8d939c);
const auto boxColour = juce::Colour (0xff0f1012);
const auto boxOutlineColour = juce::Colour (0xff3a3b40);
const auto problemColour = juce::Colour (0xffffb35c);

// A setting's description as a sentence of its own.
juce::String sentenceOf (const juce::String& words)
{
    // "length of the tail" becomes "Length of the tail."; an empty text becomes a lone full stop,
    // so the caller passes one with words in it.
    return words.substring (0, 1).toUpperCase() + words.substring (1) + ".";
}

// A control's tooltip: its name, its value where it has one, and what it does.
juce::String tooltipOf (const juce::String& name, const juce::String& value, const juce::String& does)
{
    // An empty value drops the colon as well: a button gives "Back" and then its purpose on the
    // next line, a setting "Name: value" and then its description.
    return (value.isEmpty() ? name : name + ": " + value) + "\n" + does;
}

// The index is not checked: it must lie from 0 to numSpaces - 1.
juce::String spaceName (int space) { return UserSpaces::spaceNames[(size_t) space]; }

juce::String sourceOf (const juce::String& fileName) { return fileName.isEmpty() ? juce::String ("Built-in") : fileName; }

// What a row says of a file its space's copy refers to and that is found nowhere.
juce::String missingText (const juce::String& fileName) { return "missing: " + fileName; }

// Returns a reference, as the attachment in the view's constructor needs one. The state must
// already hold the Time parameter when the view is made.
juce::RangedAudioParameter& timeParameter (juce::AudioProcessorValueTreeState& state)
{
    auto* time = state.getParameter (Parameters::ids.Time.toString());
    jassert (time != nullptr);
    return *time;
}
} // namespace

// Keeps a reference to the menu, which must outlive the row. The space's index is fixed for the
// row's life and tells the view which entry the row stands for.
SpacesView::Row::Row (int spaceIndex, SpaceMenu& menu)
    : juce::Button (UserSpaces::titleOf (spaceIndex)), space (spaceIndex), spaceMenu (menu)
{
    // Chosen rather than switched: a click chooses the row, and the view unmarks the others.
    setToggleable (true);
    // With toggling on click, a second click on the chosen row would unmark it and leave no row
    // chosen.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setTitle (getButtonText());
    // Fills in the source, the description and the tooltip at once, so the row is complete before
    // the view's first showSpaces.
    showSource ({}, 0.0);
}

// The view calls this for each row on every refresh. An empty file name reads as "Built-in", while
// a missing file arrives already worded as "missing: " and its name, which passes through
// unchanged.
void SpacesView::Row::showSource (const juce::String& fileName, double decaySeconds)
{
    source = sourceOf (fileName);
    decayText = decaySeconds > 0.0 ? "T30 " + SpaceCaption::secondsText (decaySeconds) : juce::String();
    // A screen reader hears the source and the decay together, such as "Built-in, T30 1.7 s";
    // without a measured decay the comma goes too.
    setDescription (source + (decayText.isEmpty() ? juce::String() : ", " + decayText));
    setTooltip (tooltipOf (getButtonText(), source,
                           "Choose the " + spaceName (space) + " to see its response and its shape. Its light shows that Time plays it;"
                           " a file dropped here loads into it."));
    repaint();
}

void SpacesView::Row::setChosen (bool chosen)
{
    // Sent without notification because a notified change counts as a click, which would run
    // onClick and so selectSpace again from inside selectSpace.
    setToggleState (chosen, juce::dontSendNotification);
}

void SpacesView::Row::setLit (bool isLit)
{
    // Time reports each of its moves to every row, so a row whose light stays as it was skips the
    // repaint.
    if (lit == isLit)
        return;
    lit = isLit;
    repaint();
}

void SpacesView::Row::setDropTarget (bool isTarget)
{
    if (dropTarget == isTarget)
        return;
    dropTarget = isTarget;
    repaint();
}

// Paints from the back forwards: body, accent bar, lamp, texts and last the drop outline, which
// therefore lies over the rest. Being chosen takes precedence over being hovered, and the drop
// tint is mixed into whichever colour results.
void SpacesView::Row::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    auto body = isChosen() ? chosenRowColour : (isHighlighted ? hoveredRowColour : rowColour);
    if (dropTarget)
        body = body.interpolatedWith (PanelDesign::accentColour, dropTargetTint);
    g.setColour (body);
    g.fillRoundedRectangle (bounds, 4.0f);

    // The chosen row's bar, at its left edge; Time's light, a lamp beside the name.
    if (isChosen())
    {
        g.setColour (PanelDesign::accentColour);
        g.fillRoundedRectangle (bounds.withWidth (chosenBarWidth), 2.0f);
    }
    // The lamp spans x = 10 to 18. Its glow widens that by 2.5 on each side, to 20.5, which stays
    // clear of the name at 26.
    const auto lamp = juce::Rectangle<float> (2.0f * lightRadius, 2.0f * lightRadius).withCentre ({ lightX, bounds.getCentreY() });
    if (lit)
    {
        g.setColour (PanelDesign::accentColour.withAlpha (0.3f));
        g.fillEllipse (lamp.expanded (2.5f));
        g.setColour (PanelDesign::accentColour);
        g.fillEllipse (lamp);
    }
    else
    {
        g.setColour (unlitColour);
        g.drawEllipse (lamp.reduced (0.5f), 1.0f);
    }

    const auto height = getHeight();
    g.setColour (isChosen() ? headingColour : textColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, nameHeight));
    g.drawText (getButtonText(), nameX, 0, nameWidth, height, juce::Justification::centredLeft, true);

    g.setFont (CustomLookAndFeel::fontFor (*this, smallHeight));
    g.setColour (sourceColour);
    const auto sourceX = nameX + nameWidth;
    // The source gets what the fixed columns leave. In a row 384 wide that is 384 - 92 - 86 - 8 =
    // 198, from x = 92 to 290, where the decay's column begins; a longer file name is cut with an
    // ellipsis.
    g.drawText (source, sourceX, 0, getWidth() - sourceX - decayWidth - 8, height, juce::Justification::centredLeft, true);
    g.setColour (textColour);
    g.drawText (decayText, getWidth() - decayWidth - 8, 0, decayWidth, height, juce::Justification::centredRight, true);

    // A file held over the row outlines it.
    if (dropTarget)
    {
        g.setColour (PanelDesign::accentColour);
        g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 2.0f);
    }
}

// Takes exactly one file, since a row stands for one space: two files dragged together are refused
// even if both are impulse files.
bool SpacesView::Row::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && SpaceMenu::isImpulseFile (juce::File (files[0]));
}

void SpacesView::Row::fileDragEnter (const juce::StringArray& files, int, int)
{
    setDropTarget (isInterestedInFileDrag (files));
}

void SpacesView::Row::fileDragExit (const juce::StringArray&)
{
    setDropTarget (false);
}

void SpacesView::Row::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared before anything else, whether or not the file is taken, because a drop is not
    // followed by fileDragExit and the row would stay lit.
    setDropTarget (false);
    // The load goes to this row's space, which need not be the selected one, and the drop does not
    // change the selection.
    if (isInterestedInFileDrag (files))
        spaceMenu.load (space, juce::File (files[0]));
}

SpacesView::Picture::Picture()
{
    // Neither the picture nor a child of it takes the mouse, so clicks over it go to the view
    // behind.
    setInterceptsMouseClicks (false, false);
}

void SpacesView::Picture::setPicture (const SpacePicture& newPicture)
{
    // Keeps a copy, so the component can go on painting after the view has destroyed the
    // SpacePictures that the picture came from.
    picture = newPicture;
    repaint();
}

juce::String SpacesView::Picture::getLengthText() const
{
    // The waveforms decide here, not the seconds: a picture without waveforms has nothing drawn
    // whose length could be told.
    return picture.waveforms.empty() ? juce::String() : "length " + SpaceCaption::secondsText (picture.seconds);
}

juce::String SpacesView::Picture::getDecayText() const
{
    // Zero stands for no decay time and gives an empty text, so the band never says "T30" with
    // nothing measured behind it.
    return picture.decaySeconds > 0.0 ? "T30 " + SpaceCaption::secondsText (picture.decaySeconds) : juce::String();
}

juce::Rectangle<float> SpacesView::Picture::getCurveArea() const
{
    // For a picture of 276 by 92 this is 274 by 70, from y = 20 to 90: 18 go to the band and 2 to
    // a gap above and below.
    return getLocalBounds().withTrimmedTop (bandHeight).toFloat().reduced (1.0f, 2.0f);
}

// Fills the background and the band even for an empty picture, then stops before the curves. The
// waveforms come first and the decay last, so its line stays visible across the lanes.
void SpacesView::Picture::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (pictureColour);
    g.fillRoundedRectangle (bounds, 4.0f);
    const auto band = getLocalBounds().removeFromTop (bandHeight);
    g.setColour (bandColour);
    g.fillRoundedRectangle (band.toFloat(), 4.0f);
    // Squares off the band's lower corners by filling its lower half again, so that just the top
    // ones stay round, like the picture's.
    g.fillRect (band.withTrimmedTop (bandHeight / 2));

    // The T30 in the decay curve's colour, which it is read from.
    g.setFont (CustomLookAndFeel::fontFor (*this, smallHeight));
    g.setColour (textColour);
    g.drawText (getLengthText(), band.reduced (6, 0), juce::Justification::centredLeft, true);
    g.setColour (PanelDesign::accentColour);
    g.drawText (getDecayText(), band.reduced (6, 0), juce::Justification::centredRight, true);

    // Also keeps the division by the number of lanes below from dividing by zero.
    if (picture.waveforms.empty())
        return;

    // Each channel in a lane of its own, its extent per column as one filled band.
    const auto area = getCurveArea();
    const auto lanes = (int) picture.waveforms.size();
    // Two channels in a height of 70 get lanes of 35, centred 17.5 and 52.5 below the top.
    const auto laneHeight = area.getHeight() / (float) lanes;
    const auto columnWidth = area.getWidth() / (float) SpacePicture::numColumns;
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto centre = area.getY() + laneHeight * ((float) lane + 0.5f);
        if (lane > 0)
        {
            g.setColour (laneLineColour);
            g.fillRect (area.getX(), area.getY() + laneHeight * (float) lane, area.getWidth(), 1.0f);
        }
        // A sample value of 1 reaches 0.45 of the lane from its centre, so a lane of 35 keeps 1.75
        // free above and below and neighbouring lanes do not touch at full scale.
        const auto half = laneHeight * 0.45f;
        juce::Path extent;
        const auto& extents = picture.waveforms[(size_t) lane];
        for (int column = 0; column < SpacePicture::numColumns; ++column)
        {
            const auto x = area.getX() + columnWidth * (float) column;
            const auto top = centre - half * extents[(size_t) column].highest;
            column == 0 ? extent.startNewSubPath (x, top) : extent.lineTo (x, top);
        }
        // Walks back from the last column to column 0 along the lowest values. With the highest
        // values drawn left to right above, this makes one closed outline to fill. The decrement
        // sits in the condition, so the loop starts at numColumns - 1.
        for (int column = SpacePicture::numColumns; --column >= 0;)
            extent.lineTo (area.getX() + columnWidth * (float) (column + 1), centre - half * extents[(size_t) column].lowest);
        extent.closeSubPath();
        g.setColour (waveformColour);
        g.fillPath (extent);
    }

    // The decay over them all, from 0 dB at the curves' top to 100 dB down at their bottom.
    juce::Path decay;
    for (int column = 0; column < SpacePicture::numColumns; ++column)
    {
        const auto x = area.getX() + columnWidth * (float) column;
        // The levels are 0 or negative, and y grows downwards, hence the minus sign: -50 dB gives
        // 0.5 and lands halfway down.
        const auto y = area.getY() + area.getHeight() * (-picture.decayDb[(size_t) column] / deepestDecayShownDb);
        column == 0 ? decay.startNewSubPath (x, y) : decay.lineTo (x, y);
    }
    g.setColour (PanelDesign::accentColour);
    g.strokePath (decay, juce::PathStrokeType (curveStroke));
}

// The base starts with no text box, and setTextBoxStyle makes it further down, once the text
// functions, range, value and colours it shows are in place. The key is held by reference and must
// outlive the slider.
SpacesView::ShapeSlider::ShapeSlider (const StoredShape::Key& shapeKey)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), key (shapeKey)
{
    // The box takes its first text when it is made: the functions come before it.
    textFromValueFunction = [this] (double value) { return StoredShape::textOf (key, (float) value); };
    valueFromTextFunction = [this] (const juce::String& text) { return readTypedText (text); };
    setRange (key.range.minimum, key.range.maximum);
    // Must follow setRange, as the skew is worked out from the range's ends. The given value then
    // sits at the middle of the travel.
    if (key.travelMidPoint.has_value())
        setSkewFactorFromMidPoint (*key.travelMidPoint);
    setValue (key.range.standard, juce::dontSendNotification);
    setDoubleClickReturnValue (true, key.range.standard);
    setColour (juce::Slider::textBoxTextColourId, textColour);
    setColour (juce::Slider::textBoxBackgroundColourId, boxColour);
    setColour (juce::Slider::textBoxOutlineColourId, boxOutlineColour);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, valueBoxWidth, controlHeight);
    setTextBoxIsEditable (true);
    setWantsKeyboardFocus (true);
    setTitle (key.title);
    updateText();
    // Prepares the box that now exists, through the override below, and gives the slider its first
    // tooltip.
    lookAndFeelChanged();
}

// juce::Slider keeps its box to itself, so it is found as the first Label among the children. The
// result is nullptr while there is no box, and may be a different Label after a change of look and
// feel, so it is looked up afresh and not stored.
juce::Label* SpacesView::ShapeSlider::getValueBox() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

void SpacesView::ShapeSlider::lookAndFeelChanged()
{
    // The slider makes its box anew here: its text is written whole, never squeezed.
    juce::Slider::lookAndFeelChanged();
    // Whatever is set on the box directly is lost when it is replaced, so it is set again here,
    // and describe then gives the new box its tooltip.
    if (auto* box = getValueBox())
        box->setMinimumHorizontalScale (1.0f);
    describe();
}

// Used when the shape changed elsewhere. Without a notification valueChanged does not run, so the
// text and the tooltip are brought up to date by hand.
void SpacesView::ShapeSlider::showValue (double value)
{
    // The text too: setValue leaves it as it was when the value does not change.
    setValue (value, juce::dontSendNotification);
    updateText();
    describe();
}

// Does not call onTypingProblem, so a caller that wants the view's line emptied as well must do
// that itself, as selectSpace and shapeControlChanged do.
void SpacesView::ShapeSlider::forgetTypingProblem()
{
    typingProblem.clear();
    describe();
}

// Called by the slider when a text is entered in the box. Returning the present value on a refusal
// means the slider sees no change, so onValueChange stays silent and the reason just shown is not
// wiped by shapeControlChanged.
double SpacesView::ShapeSlider::readTypedText (const juce::String& text)
{
    // The framework needs a number whatever was typed: a refusal answers the value there is.
    const auto reading = StoredShape::readTyped (key, text);
    if (! reading.value.has_value())
    {
        setTypingProblem (juce::String (key.title) + ": " + reading.problem);
        return getValue();
    }
    // Cleared here and not left to the change of value: typing the value that already stands is
    // accepted but changes nothing, so no onValueChange would clear an earlier refusal.
    setTypingProblem ({});
    return *reading.value;
}

void SpacesView::ShapeSlider::setTypingProblem (const juce::String& problem)
{
    typingProblem = problem;
    describe();
    if (onTypingProblem != nullptr)
        onTypingProblem (problem);
}

// Keeps the value in the tooltip in step while the user drags or types; the view hears of the
// change separately, through onValueChange.
void SpacesView::ShapeSlider::valueChanged()
{
    describe();
}

// Builds the tooltip from the key, the present value and any refusal still standing, so it has to
// run after each change to one of these.
void SpacesView::ShapeSlider::describe()
{
    auto tooltip = tooltipOf (key.title, getTextFromValue (getValue()), sentenceOf (key.description));
    if (typingProblem.isNotEmpty())
        tooltip << "\n" << typingProblem;
    setTooltip (tooltip);
    // The box keeps a copy of the tooltip from when it was made.
    if (auto* box = getValueBox())
        box->setTooltip (tooltip);
}

bool SpacesView::ShapeSlider::keyPressed (const juce::KeyPress& press)
{
    // Steps along the travel rather than in the unit, so that Length's skewed scale steps evenly.
    const auto move = SliderKeys::moveFor (press, 0.001, 0.01, 0.1);
    if (! move.has_value())
        return false;

    using End = SliderKeys::Move::End;
    // Works in shares of the travel from 0 to 1. A normal step up from 0.995 aims at 1.005, which
    // the limit below turns into 1. Home and End go straight to 0 and 1.
    const auto target = move->end == End::none ? valueToProportionOfLength (getValue()) + move->share : (move->end == End::start ? 0.0 : 1.0);
    // Notified at once, as if dragged, so the new shape is on its way before the key press
    // returns.
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, target)), juce::sendNotificationSync);
    return true;
}

SpacesView::ShapeSwitch::ShapeSwitch (const StoredShape::Key& shapeKey)
    : juce::ToggleButton (shapeKey.title), key (shapeKey)
{
    setWantsKeyboardFocus (true);
    setTitle (key.title);
}

// Put together whenever it is asked for, so unlike the slider's tooltip it needs no update when
// the switch changes.
juce::String SpacesView::ShapeSwitch::getTooltip()
{
    return tooltipOf (key.title, StoredShape::textOf (key, getToggleState() ? 1.0f : 0.0f), sentenceOf (key.description));
}

// The box spans x = 2 to 18 and the text starts at 26. The outline turns to the accent colour
// under the mouse, while the tick depends on the state alone.
void SpacesView::ShapeSwitch::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto box = juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ 10.0f, (float) getHeight() * 0.5f });
    g.setColour (boxColour);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (isHighlighted ? PanelDesign::accentColour : boxOutlineColour);
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
    if (getToggleState())
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 3.5f, box.getCentreY());
        tick.lineTo (box.getX() + 6.5f, box.getBottom() - 4.0f);
        tick.lineTo (box.getRight() - 3.5f, box.getY() + 4.0f);
        g.setColour (PanelDesign::accentColour);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (textColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, nameHeight));
    const auto textX = (int) box.getRight() + 8;
    g.drawText (getButtonText(), textX, 0, getWidth() - textX, getHeight(), juce::Justification::centredLeft, true);
}

// Builds the controls first and connects the sources of change last. The time attachment calls
// nothing until sendInitialUpdate, which needs the rows to exist, and selectSpace needs every
// control.
SpacesView::SpacesView (juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces, SpaceMenu& menu)
    : spaces (userSpaces), valueTreeState (state), spaceMenu (menu),
      timeAttachment (timeParameter (state), [this] (float time) { showLight (time); })
{
    // Promises that the view covers its whole area, which the fillAll in paint keeps; without it,
    // stale content could show through.
    setOpaque (true);
    // Not focused itself: Tab goes round the controls of the focus container a component is in,
    // and the view's own is the panel's, so a focus given to the view goes on to its first control.
    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("Spaces");

    backButton.onClick = [this] { if (onClose != nullptr) onClose(); };
    backButton.setTooltip (tooltipOf (backButton.getButtonText(), {}, "Back to the panel (Escape)."));
    addAndMakeVisible (backButton);

    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        rows[(size_t) space] = std::make_unique<Row> (space, spaceMenu);
        // The index is captured by value, so each row keeps its own and not the loop's last.
        rows[(size_t) space]->onClick = [this, space] { selectSpace (space); };
        addAndMakeVisible (*rows[(size_t) space]);
    }

    picture = std::make_unique<Picture>();
    addAndMakeVisible (*picture);
    loadButton.onClick = [this] { spaceMenu.chooseFileFor (selectedSpace); };
    builtInButton.onClick = [this] { spaceMenu.useBuiltIn (selectedSpace); };
    for (auto* button : { &loadButton, &builtInButton })
    {
        button->setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
    }

    // The keys decide which controls exist and in what order. resized walks them the same way, and
    // each label shares its index with its slider, so a control added outside this loop would need
    // its own place there.
    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
        {
            auto slider = std::make_unique<ShapeSlider> (key);
            slider->onValueChange = [this] { shapeControlChanged(); };
            slider->onTypingProblem = [this] (const juce::String& problem) { showTypingProblem (problem); };
            auto label = std::make_unique<juce::Label> (juce::String(), key.title);
            label->setColour (juce::Label::textColourId, textColour);
            label->setFont (juce::Font (smallHeight)); // in the embedded typeface through the look and feel
            label->setMinimumHorizontalScale (1.0f);
            label->setBorderSize ({});
            addAndMakeVisible (*label);
            addAndMakeVisible (*slider);
            sliders.push_back (std::move (slider));
            sliderLabels.push_back (std::move (label));
        }
        else
        {
            auto toggle = std::make_unique<ShapeSwitch> (key);
            toggle->onClick = [this] { shapeControlChanged(); };
            addAndMakeVisible (*toggle);
            switches.push_back (std::move (toggle));
        }
    }

    resetButton.setWantsKeyboardFocus (true);
    // Hands over a default shape and leaves the controls alone; they are set when
    // changeListenerCallback shows the shape again.
    resetButton.onClick = [this] { spaceMenu.setShape (selectedSpace, {}); };
    addAndMakeVisible (resetButton);

    typingProblemLine.setColour (juce::Label::textColourId, problemColour);
    typingProblemLine.setFont (juce::Font (smallHeight));
    typingProblemLine.setMinimumHorizontalScale (1.0f);
    typingProblemLine.setJustificationType (juce::Justification::centredLeft);
    typingProblemLine.setBorderSize ({});
    addAndMakeVisible (typingProblemLine);

    spaces.getChangeNotifier().addChangeListener (this);
    timeAttachment.sendInitialUpdate();
    selectSpace (0);
}

SpacesView::~SpacesView()
{
    // Must come off the list before the view goes, or a later change message would call a
    // destroyed listener.
    spaces.getChangeNotifier().removeChangeListener (this);
}

const SpacePicture& SpacesView::getPicture (int space) const
{
    // A lasting empty picture, so that a reference can be returned even while there are no
    // SpacePictures.
    static const SpacePicture none;
    return pictures != nullptr ? pictures->get (space) : none;
}

// The index must lie from 0 to numSpaces - 1. Choosing the space already chosen is harmless and
// simply refreshes the view.
void SpacesView::selectSpace (int space)
{
    selectedSpace = space;
    for (auto& row : rows)
        row->setChosen (row->getSpace() == space);
    // A refusal belongs to the space it was typed for, so both the tooltips and the line are
    // cleared before another shape is shown.
    for (auto& slider : sliders)
        slider->forgetTypingProblem();
    showTypingProblem ({});
    showSpaces();
    showPicture();
    showShape();
}

// Looks through the sliders and then the switches; a name that no key bears gives nullptr.
juce::Component* SpacesView::getShapeControl (const juce::String& keyName)
{
    for (auto& slider : sliders)
        if (keyName == slider->getKey().name)
            return slider.get();
    for (auto& toggle : switches)
        if (keyName == toggle->getKey().name)
            return toggle.get();
    return nullptr;
}

SpacesView::ShapeSlider* SpacesView::getShapeSlider (const juce::String& keyName)
{
    // The cast answers nullptr both for a switch and for a name not found.
    return dynamic_cast<ShapeSlider*> (getShapeControl (keyName));
}

// Leaves the picture alone: a redrawn one announces itself through the onChange set in
// visibilityChanged.
void SpacesView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A shape from elsewhere too (a preset, a restored state, undo), once the spaces play it.
    showSpaces();
    showShape();
}

void SpacesView::showSpaces()
{
    // Kept in a local for the whole method, since the references to missing file names point into
    // it.
    const auto playing = spaces.getPlayingSpaces();
    for (auto& row : rows)
    {
        const auto& missing = playing->spaces[(size_t) row->getSpace()].missingFile;
        row->showSource (missing.isEmpty() ? spaces.getFileName (row->getSpace()) : missingText (missing), spaces.getDecaySeconds (row->getSpace()));
    }

    const auto fileName = spaces.getFileName (selectedSpace);
    const auto title = UserSpaces::titleOf (selectedSpace);
    const auto name = spaceName (selectedSpace);
    const auto newHeading = fileName.isEmpty() ? title : title + ": " + fileName;
    // The view paints the heading itself, so a new text needs a repaint; comparing first spares
    // that on refreshes that leave it the same.
    if (newHeading != heading)
    {
        heading = newHeading;
        repaint (headingArea);
    }

    // Offered only where there is a file to go back from.
    builtInButton.setVisible (fileName.isNotEmpty());
    // A space missing its file offers to find it: the file again, or any with the same content.
    const auto& missing = playing->spaces[(size_t) selectedSpace].missingFile;
    loadButton.setButtonText (missing.isEmpty() ? "Load..." : "Locate...");
    // Titles are set before tooltips, because the tooltips are built from the titles.
    loadButton.setTitle (missing.isEmpty() ? "Load an impulse response into the " + name : "Locate " + missing + " for the " + name);
    loadButton.setTooltip (tooltipOf (loadButton.getButtonText(), {}, loadButton.getTitle() + "; a file dropped on its row loads too."));
    builtInButton.setTitle ("Use the built-in " + name);
    builtInButton.setTooltip (tooltipOf (builtInButton.getButtonText(), {}, builtInButton.getTitle() + " instead of " + fileName + "."));
}

void SpacesView::showLight (float time)
{
    // Starts with every light off, so spaces that Time has left go dark. When partsAt gives more
    // than one part, that many rows are lit together.
    std::array<bool, UserSpaces::numSpaces> lit {};
    for (const auto& part : SpaceCaption::partsAt (time, {}))
        lit[(size_t) part.space] = true;
    for (auto& row : rows)
        row->setLit (lit[(size_t) row->getSpace()]);
}

void SpacesView::showPicture()
{
    picture->setPicture (getPicture (selectedSpace));
    const auto& shown = picture->getPicture();
    // The rate and the channels are painted by the view and not by the picture, so the column to
    // the picture's right has to be repainted with it.
    repaint (picture->getBounds().withX (picture->getRight()).withRight (getWidth()));
    picture->setTitle ("Picture of the " + spaceName (selectedSpace));
    picture->setDescription (juce::StringArray { picture->getLengthText(), picture->getDecayText(), shown.rate, shown.channels }.joinIntoString (", "));
}

void SpacesView::showShape()
{
    const auto shape = spaces.getShape (selectedSpace);
    resetButton.setEnabled (! shape.isDefault());
    resetButton.setTooltip (tooltipOf (resetButton.getButtonText(), {}, "Put the shape of the " + spaceName (selectedSpace) + " back to its defaults."));
    // While this is set shapeControlChanged returns at once, so showing a shape cannot write it
    // back as though the user had made it. The old value returns when the method ends.
    const juce::ScopedValueSetter<bool> showing (showingShape, true);
    for (auto& slider : sliders)
        slider->showValue (StoredShape::valueOf (slider->getKey(), shape));
    for (auto& toggle : switches)
        toggle->setToggleState (shape.*toggle->getKey().flag, juce::dontSendNotification);
}

// Gathers the whole shape from the controls, not just the setting that moved. A field of
// ImpulseShape without a key has no control here and so goes out with its default.
void SpacesView::shapeControlChanged()
{
    if (showingShape)
        return;
    // A value taken, typed or moved, makes any earlier refusal old news.
    for (auto& slider : sliders)
        slider->forgetTypingProblem();
    showTypingProblem ({});

    ImpulseShape shape;
    for (auto& slider : sliders)
        StoredShape::setValue (slider->getKey(), shape, (float) slider->getValue());
    for (auto& toggle : switches)
        shape.*toggle->getKey().flag = toggle->getToggleState();
    spaceMenu.setShape (selectedSpace, shape);
    // Set at once rather than with the next change message. The shape is clamped first, so values
    // that clamp to the defaults leave Reset off.
    resetButton.setEnabled (! shape.clamped().isDefault());
}

void SpacesView::showTypingProblem (const juce::String& problem)
{
    typingProblemLine.setText (problem, juce::dontSendNotification);
}

void SpacesView::paint (juce::Graphics& g)
{
    g.fillAll (viewColour);
    g.setColour (PanelDesign::accentColour);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (headingColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, headingHeight));
    g.drawText (heading, headingArea, juce::Justification::centredLeft, true);

    // What the chosen file is, under its buttons.
    const auto& shown = picture->getPicture();
    // Placed by the bounds of "Use built-in", which hold even while that button is hidden, so the
    // lines do not jump when it comes and goes.
    auto format = juce::Rectangle<int> (picture->getRight() + margin, builtInButton.getBottom() + sideGap, sideColumnWidth, formatLineHeight);
    g.setColour (sourceColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, smallHeight));
    for (const auto& line : { shown.rate, shown.channels })
    {
        if (line.isEmpty())
            continue;
        g.drawText (line, format, juce::Justification::centredLeft, true);
        format.translate (0, formatLineHeight);
    }
}

// At a width of 400 the picture is 400 - 24 - 100 = 276 wide and the side column runs from 292 to
// 392. The side buttons and the format lines are placed from the picture's edges, so its bounds
// are set before theirs.
void SpacesView::resized()
{
    backButton.setBounds (backArea);
    for (auto& row : rows)
        row->setBounds (margin, firstRowY + row->getSpace() * (rowHeight + rowGap), getWidth() - 2 * margin, rowHeight);

    const auto pictureWidth = getWidth() - 3 * margin - sideColumnWidth;
    picture->setBounds (margin, pictureY, pictureWidth, pictureHeight);
    const auto sideX = picture->getRight() + margin;
    loadButton.setBounds (sideX, pictureY, sideColumnWidth, sideButtonHeight);
    builtInButton.setBounds (sideX, loadButton.getBottom() + sideGap, sideColumnWidth, sideButtonHeight);

    // Two columns of controls, filled row by row in the order of the keys, Reset in the cell after
    // the last, and the line for a refused text below them all.
    const auto columnWidth = (getWidth() - 3 * margin) / 2;
    const auto cellAt = [columnWidth] (int cell)
    {
        // At a width of 400 the cells are 188 wide. Cell 3 is in the second column of the second
        // row, at x = 8 + 196 = 204 and y = 240 + 24 = 264.
        return juce::Rectangle<int> (margin + (cell % 2) * (columnWidth + margin), shapeY + (cell / 2) * (controlHeight + controlGap), columnWidth, controlHeight);
    };
    auto cell = 0;
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        auto area = cellAt (cell++);
        if (key.number != nullptr)
        {
            // removeFromLeft also shortens the area, so the slider gets the 124 of 188 that the
            // label leaves.
            sliderLabels[slider]->setBounds (area.removeFromLeft (controlLabelWidth));
            sliders[slider++]->setBounds (area);
        }
        else
        {
            switches[toggle++]->setBounds (area);
        }
    }
    // The counter now equals the number of keys, which is the first free cell. Reset stands at
    // that cell's right end, and the line below is measured from the same cell.
    resetButton.setBounds (cellAt (cell).removeFromRight (resetWidth));
    typingProblemLine.setBounds (margin, cellAt (cell).getBottom() + controlGap, getWidth() - 2 * margin, problemLineHeight);
}

// Handles an Escape that the focused control did not use. Other keys, and Escape without an
// onClose, return false and go on to the parent.
bool SpacesView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && onClose != nullptr)
    {
        onClose();
        return true;
    }
    return false;
}

void SpacesView::visibilityChanged()
{
    if (! isVisible())
    {
        // Destroyed before showPicture, which then finds the empty picture and clears the old one
        // from the component.
        pictures.reset();
        showPicture();
        return;
    }
    spaces.startMeasuringDecay();
    pictures = std::make_unique<SpacePictures> (valueTreeState, spaces);
    pictures->onChange = [this] (int space)
    {
        // Pictures of other spaces need no action here, since selectSpace fetches the latest one
        // when such a space is chosen.
        if (space == selectedSpace)
            showPicture();
    };
    showSpaces();
    showPicture();
}
