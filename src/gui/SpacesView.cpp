#include "SpacesView.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"
#include "SliderKeys.h"
#include "SpaceCaption.h"
#include "state/TypedValue.h"

namespace
{
// Often enough to light the rows as Time moves.
constexpr int lightMilliseconds = 30;

// The view's layout, in design pixels from its top left corner.
constexpr int margin = 8;
const juce::Rectangle<int> backArea { margin, 6, 56, 18 };
constexpr int firstRowY = 28;
constexpr int rowHeight = 48;
constexpr int shapeY = firstRowY + UserSpaces::numSpaces * rowHeight + 6;
constexpr int controlsY = shapeY + 20;
constexpr int controlHeight = 21;
constexpr int controlGap = 2;
constexpr int controlLabelWidth = 54;
constexpr int problemLineHeight = 14;

// A row's layout, from its top left corner.
const juce::Rectangle<int> nameArea { 4, 4, 64, 18 };
const juce::Rectangle<int> decayTextArea { 4, 25, 64, 18 };
constexpr int pictureX = 74;
constexpr int buttonWidth = 70;

const auto viewColour = juce::Colour (0xff16171a);
const auto rowColour = juce::Colour (0xff1e1f23);
const auto textColour = juce::Colour (0xffc8c8c8);
const auto dimTextColour = juce::Colour (0xff8a8a8e);
const auto waveformColour = juce::Colour (0xff9aa0a8);
const auto problemColour = juce::Colour (0xffffb35c);

juce::String secondsText (double seconds) { return juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s"; }

juce::String valueText (const StoredShape::Key& key, double value)
{
    if (key.number == &ImpulseShape::lengthSeconds && value >= key.range.maximum)
        return "all";
    // Fractions and seconds in hundredths, decibels in tenths, the rest whole.
    const juce::String unit (key.unit);
    const auto decimals = key.range.maximum - key.range.minimum <= 2.0f || unit == "s" ? 2 : (unit == "dB" ? 1 : 0);
    const auto number = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
    return number + (unit.isEmpty() ? "" : " " + unit);
}

// A setting's description as a sentence of its own.
juce::String sentenceOf (const juce::String& words)
{
    return words.substring (0, 1).toUpperCase() + words.substring (1) + ".";
}

// A control's tooltip: its name, its value where it has one, and what it does.
juce::String tooltipOf (const juce::String& name, const juce::String& value, const juce::String& does)
{
    return (value.isEmpty() ? name : name + ": " + value) + "\n" + does;
}

juce::String spaceName (int space) { return UserSpaces::spaceNames[(size_t) space]; }

void describe (juce::ToggleButton& toggle, const StoredShape::Key& key)
{
    toggle.setTooltip (tooltipOf (key.title, toggle.getToggleState() ? "on" : "off", sentenceOf (key.description)));
}
} // namespace

SpacesView::Row::Row (int spaceIndex, SpaceMenu& menu, std::function<void()> onSelect)
    : space (spaceIndex), spaceMenu (menu)
{
    nameButton.setButtonText (UserSpaces::titleOf (space));
    nameButton.setClickingTogglesState (false);
    nameButton.onClick = std::move (onSelect);
    nameButton.setTooltip (tooltipOf (nameButton.getButtonText(), {}, "Show the shape of the " + spaceName (space) + "."));
    loadButton.onClick = [this] { spaceMenu.chooseFileFor (space); };
    loadButton.setTitle ("Load an impulse response into the " + spaceName (space));
    loadButton.setTooltip (tooltipOf (loadButton.getButtonText(), {}, loadButton.getTitle() + "; a file dropped on the row loads too."));
    builtInButton.onClick = [this] { spaceMenu.useBuiltIn (space); };
    builtInButton.setTitle ("Use the built-in " + spaceName (space));
    builtInButton.setTooltip (tooltipOf (builtInButton.getButtonText(), {}, builtInButton.getTitle() + " instead of your file."));
    builtInButton.setEnabled (false);
    for (auto* button : { &nameButton, &loadButton, &builtInButton })
    {
        button->setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
    }
    setTitle (UserSpaces::titleOf (space));
}

void SpacesView::Row::setPicture (const SpacePicture& newPicture)
{
    picture = newPicture;
    builtInButton.setEnabled (picture.usersFile);
    // What a screen reader says of the row and of its name button.
    const auto description = UserSpaces::titleOf (space) + ": " + picture.source + ", decay time " + secondsText (picture.decaySeconds);
    setDescription (description);
    nameButton.setDescription (description);
    nameButton.setTooltip (tooltipOf (nameButton.getButtonText(), picture.source, "Show the shape of the " + spaceName (space) + "."));
    repaint();
}

void SpacesView::Row::setSelected (bool selected)
{
    nameButton.setToggleState (selected, juce::dontSendNotification);
}

void SpacesView::Row::setLit (bool isLit)
{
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

juce::Rectangle<float> SpacesView::Row::pictureArea() const
{
    return juce::Rectangle<int> (pictureX, 22, getWidth() - pictureX - buttonWidth - 2 * 6, getHeight() - 26).toFloat();
}

void SpacesView::Row::resized()
{
    nameButton.setBounds (nameArea);
    const auto x = getWidth() - buttonWidth - 6;
    loadButton.setBounds (x, 4, buttonWidth, 18);
    builtInButton.setBounds (x, 26, buttonWidth, 18);
}

void SpacesView::Row::paint (juce::Graphics& g)
{
    // A file held over the row outlines it more strongly than Time's light, which it may cover.
    const auto bounds = getLocalBounds().toFloat().reduced (dropTarget ? 1.0f : 0.5f);
    const auto tint = dropTarget ? 0.3f : (lit ? 0.18f : 0.0f);
    g.setColour (rowColour.interpolatedWith (PanelDesign::accentColour, tint));
    g.fillRoundedRectangle (bounds, 4.0f);
    if (lit || dropTarget)
    {
        g.setColour (PanelDesign::accentColour);
        g.drawRoundedRectangle (bounds, 4.0f, dropTarget ? 2.0f : 1.0f);
    }

    g.setFont (CustomLookAndFeel::fontFor (*this, 11.0f));
    g.setColour (picture.usersFile ? juce::Colours::white : dimTextColour);
    g.drawFittedText (picture.source.isEmpty() ? juce::String ("...") : picture.source,
                      juce::Rectangle<int> (pictureX, 4, getWidth() - pictureX - buttonWidth - 12, 16), juce::Justification::centredLeft, 1);
    g.setColour (textColour);
    g.drawText (picture.decaySeconds > 0.0 ? "T30 " + secondsText (picture.decaySeconds) : juce::String(), decayTextArea,
                juce::Justification::centredLeft);

    const auto area = pictureArea();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (area, 2.0f);
    if (picture.waveforms.empty())
        return;

    // Each channel in a lane of its own, its extent per column as one filled band.
    const auto lanes = (int) picture.waveforms.size();
    const auto laneHeight = area.getHeight() / (float) lanes;
    const auto columnWidth = area.getWidth() / (float) SpacePicture::numColumns;
    g.setColour (waveformColour);
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto centre = area.getY() + laneHeight * ((float) lane + 0.5f);
        const auto half = laneHeight * 0.45f;
        juce::Path band;
        const auto& extents = picture.waveforms[(size_t) lane];
        for (int column = 0; column < SpacePicture::numColumns; ++column)
        {
            const auto x = area.getX() + columnWidth * (float) column;
            const auto top = centre - half * extents[(size_t) column].highest;
            column == 0 ? band.startNewSubPath (x, top) : band.lineTo (x, top);
        }
        for (int column = SpacePicture::numColumns; --column >= 0;)
            band.lineTo (area.getX() + columnWidth * (float) (column + 1), centre - half * extents[(size_t) column].lowest);
        band.closeSubPath();
        g.fillPath (band);
    }

    // The decay from 0 dB at the top to 100 dB down at the bottom.
    juce::Path decay;
    for (int column = 0; column < SpacePicture::numColumns; ++column)
    {
        const auto x = area.getX() + columnWidth * (float) column;
        const auto y = area.getY() + area.getHeight() * (-picture.decayDb[(size_t) column] / 100.0f);
        column == 0 ? decay.startNewSubPath (x, y) : decay.lineTo (x, y);
    }
    g.setColour (PanelDesign::accentColour);
    g.strokePath (decay, juce::PathStrokeType (1.2f));
    g.setColour (dimTextColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, 9.0f));
    g.drawText (secondsText (picture.seconds), area.reduced (3.0f, 1.0f), juce::Justification::bottomRight);
}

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
    setDropTarget (false);
    if (isInterestedInFileDrag (files))
        spaceMenu.load (space, juce::File (files[0]));
}

SpacesView::ShapeSlider::ShapeSlider (const StoredShape::Key& shapeKey)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), key (shapeKey)
{
    // The box takes its first text when it is made: the functions come before it.
    textFromValueFunction = [this] (double value) { return valueText (key, value); };
    valueFromTextFunction = [this] (const juce::String& text) { return readTypedText (text); };
    setRange (key.range.minimum, key.range.maximum);
    if (key.number == &ImpulseShape::lengthSeconds)
        setSkewFactorFromMidPoint (2.0);
    setValue (key.range.standard, juce::dontSendNotification);
    setDoubleClickReturnValue (true, key.range.standard);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, controlHeight - 4);
    setTextBoxIsEditable (true);
    setWantsKeyboardFocus (true);
    setTitle (key.title);
    updateText();
    describe();
}

juce::Label* SpacesView::ShapeSlider::getValueBox() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

void SpacesView::ShapeSlider::showValue (double value)
{
    // The text too: setValue leaves it as it was when the value does not change.
    setValue (value, juce::dontSendNotification);
    updateText();
    describe();
}

void SpacesView::ShapeSlider::forgetTypingProblem()
{
    typingProblem.clear();
    describe();
}

double SpacesView::ShapeSlider::readTypedText (const juce::String& text)
{
    if (key.number == &ImpulseShape::lengthSeconds && text.trim().equalsIgnoreCase ("all"))
    {
        setTypingProblem ({});
        return key.range.maximum;
    }

    // The framework needs a number whatever was typed: a refusal answers the value there is.
    const auto reading = TypedValue::read (text, TypedValue::unitOf (key.unit));
    if (! reading.value.has_value())
    {
        setTypingProblem (juce::String (key.title) + ": " + reading.problem);
        return getValue();
    }
    setTypingProblem ({});
    return key.range.clamp ((float) *reading.value);
}

void SpacesView::ShapeSlider::setTypingProblem (const juce::String& problem)
{
    typingProblem = problem;
    describe();
    if (onTypingProblem != nullptr)
        onTypingProblem (problem);
}

void SpacesView::ShapeSlider::valueChanged()
{
    describe();
}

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
    const auto target = move->end == End::none ? valueToProportionOfLength (getValue()) + move->share : (move->end == End::start ? 0.0 : 1.0);
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, target)), juce::sendNotificationSync);
    return true;
}

SpacesView::SpacesView (const std::atomic<float>& timeValue, juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces, SpaceMenu& menu)
    : time (timeValue), spaces (userSpaces), spaceMenu (menu), pictures (state, userSpaces)
{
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
        rows[(size_t) space] = std::make_unique<Row> (space, spaceMenu, [this, space] { selectSpace (space); });
        addAndMakeVisible (*rows[(size_t) space]);
    }

    shapeTitle.setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (shapeTitle);

    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
        {
            auto slider = std::make_unique<ShapeSlider> (key);
            slider->onValueChange = [this] { shapeControlChanged(); };
            slider->onTypingProblem = [this] (const juce::String& problem) { showTypingProblem (problem); };
            auto label = std::make_unique<juce::Label> (juce::String(), key.title);
            label->setColour (juce::Label::textColourId, textColour);
            label->attachToComponent (slider.get(), true);
            addAndMakeVisible (*slider);
            sliders.push_back (std::move (slider));
            sliderLabels.push_back (std::move (label));
        }
        else
        {
            auto toggle = std::make_unique<juce::ToggleButton> (key.title);
            toggle->setColour (juce::ToggleButton::textColourId, textColour);
            toggle->setColour (juce::ToggleButton::tickColourId, PanelDesign::accentColour);
            toggle->onClick = [this] { shapeControlChanged(); };
            addAndMakeVisible (*toggle);
            toggles.push_back (std::move (toggle));
        }
    }

    // After the shape's controls, so that Tab reaches it after them.
    resetButton.onClick = [this] { spaceMenu.setShape (selectedSpace, {}); };
    addAndMakeVisible (resetButton);

    typingProblemLine.setColour (juce::Label::textColourId, problemColour);
    typingProblemLine.setFont (juce::Font (11.0f)); // in the embedded typeface through the look and feel
    typingProblemLine.setJustificationType (juce::Justification::centredLeft);
    typingProblemLine.setBorderSize ({});
    addAndMakeVisible (typingProblemLine);

    pictures.onChange = [this] (int space)
    {
        rows[(size_t) space]->setPicture (pictures.get (space));
        if (space == selectedSpace)
            showShape();
    };
    selectSpace (0);
}

SpacesView::~SpacesView() { stopTimer(); }

void SpacesView::selectSpace (int space)
{
    selectedSpace = space;
    for (int row = 0; row < UserSpaces::numSpaces; ++row)
        rows[(size_t) row]->setSelected (row == space);
    for (auto& slider : sliders)
        slider->forgetTypingProblem();
    showTypingProblem ({});
    showShape();
}

juce::Component* SpacesView::getShapeControl (const juce::String& keyName)
{
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        if (keyName == key.name)
            return key.number != nullptr ? static_cast<juce::Component*> (sliders[slider].get()) : toggles[toggle].get();
        (key.number != nullptr ? slider : toggle)++;
    }
    return nullptr;
}

SpacesView::ShapeSlider* SpacesView::getShapeSlider (const juce::String& keyName)
{
    return dynamic_cast<ShapeSlider*> (getShapeControl (keyName));
}

void SpacesView::showShape()
{
    const auto shape = spaces.getShape (selectedSpace);
    const auto name = spaceName (selectedSpace);
    shapeTitle.setText ("Shape of the " + name, juce::dontSendNotification);
    resetButton.setEnabled (! shape.isDefault());
    resetButton.setTooltip (tooltipOf (resetButton.getButtonText(), {}, "Put the shape of the " + name + " back to its defaults."));
    const juce::ScopedValueSetter<bool> showing (showingShape, true);
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
        {
            sliders[slider++]->showValue (shape.*key.number);
        }
        else
        {
            auto& button = *toggles[toggle++];
            button.setToggleState (shape.*key.flag, juce::dontSendNotification);
            describe (button, key);
        }
    }
}

void SpacesView::shapeControlChanged()
{
    if (showingShape)
        return;
    // A value taken, typed or moved, makes any earlier refusal old news.
    for (auto& slider : sliders)
        slider->forgetTypingProblem();
    showTypingProblem ({});

    ImpulseShape shape;
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
        {
            shape.*key.number = (float) sliders[slider++]->getValue();
        }
        else
        {
            auto& button = *toggles[toggle++];
            shape.*key.flag = button.getToggleState();
            describe (button, key);
        }
    }
    spaceMenu.setShape (selectedSpace, shape);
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
    g.setColour (textColour);
    g.setFont (CustomLookAndFeel::fontFor (*this, 13.0f));
    g.drawText ("Spaces", backArea.withX (backArea.getRight() + margin).withWidth (200), juce::Justification::centredLeft);
}

void SpacesView::resized()
{
    backButton.setBounds (backArea);
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        rows[(size_t) space]->setBounds (margin, firstRowY + space * rowHeight, getWidth() - 2 * margin, rowHeight - 4);

    shapeTitle.setBounds (margin, shapeY, 240, 18);

    // Two columns of controls, filled row by row in the order of the keys, Reset in the cell after
    // the last, and the line for a refused text below them all.
    const auto columnWidth = (getWidth() - 3 * margin) / 2;
    const auto cellAt = [columnWidth] (int cell)
    {
        return juce::Rectangle<int> (margin + (cell % 2) * (columnWidth + margin), controlsY + (cell / 2) * (controlHeight + controlGap), columnWidth, controlHeight);
    };
    auto cell = 0;
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        const auto area = cellAt (cell++);
        if (key.number != nullptr)
            sliders[slider++]->setBounds (area.withTrimmedLeft (controlLabelWidth));
        else
            toggles[toggle++]->setBounds (area);
    }
    resetButton.setBounds (cellAt (cell).removeFromRight (buttonWidth).withSizeKeepingCentre (buttonWidth, 18));
    const auto problemY = cellAt (cell).getBottom() + controlGap;
    typingProblemLine.setBounds (margin, problemY, getWidth() - 2 * margin, problemLineHeight);
}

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
    if (isVisible())
    {
        timerCallback();
        startTimer (lightMilliseconds);
    }
    else
    {
        stopTimer();
    }
}

void SpacesView::timerCallback()
{
    std::array<bool, UserSpaces::numSpaces> lit {};
    for (const auto& part : SpaceCaption::partsAt (time.load(), {}))
        lit[(size_t) part.space] = true;
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        rows[(size_t) space]->setLit (lit[(size_t) space]);
}
