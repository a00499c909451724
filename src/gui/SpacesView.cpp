#include "SpacesView.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"
#include "SpaceCaption.h"

namespace
{
// Often enough to light the rows as Time moves.
constexpr int lightMilliseconds = 30;

// The view's layout, in design pixels from its top left corner.
constexpr int margin = 8;
const juce::Rectangle<int> backArea { margin, 6, 56, 18 };
constexpr int firstRowY = 30;
constexpr int rowHeight = 48;
constexpr int shapeY = firstRowY + UserSpaces::numSpaces * rowHeight + 6;
constexpr int controlHeight = 22;
constexpr int controlLabelWidth = 54;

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
} // namespace

SpacesView::Row::Row (int spaceIndex, SpaceMenu& menu, std::function<void()> onSelect)
    : space (spaceIndex), spaceMenu (menu)
{
    nameButton.setButtonText (UserSpaces::titleOf (space));
    nameButton.setClickingTogglesState (false);
    nameButton.onClick = std::move (onSelect);
    nameButton.setTooltip ("Show the shape of the " + juce::String (UserSpaces::spaceNames[(size_t) space]));
    loadButton.onClick = [this] { spaceMenu.chooseFileFor (space); };
    loadButton.setTitle ("Load an impulse response into the " + juce::String (UserSpaces::spaceNames[(size_t) space]));
    builtInButton.onClick = [this] { spaceMenu.useBuiltIn (space); };
    builtInButton.setTitle ("Use the built-in " + juce::String (UserSpaces::spaceNames[(size_t) space]));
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
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (lit ? rowColour.interpolatedWith (PanelDesign::accentColour, 0.18f) : rowColour);
    g.fillRoundedRectangle (bounds, 4.0f);
    if (lit)
    {
        g.setColour (PanelDesign::accentColour);
        g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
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

void SpacesView::Row::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        spaceMenu.load (space, juce::File (files[0]));
}

SpacesView::SpacesView (const std::atomic<float>& timeValue, juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces, SpaceMenu& menu)
    : time (timeValue), spaces (userSpaces), spaceMenu (menu), pictures (state, userSpaces)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("Spaces");

    backButton.onClick = [this] { if (onClose != nullptr) onClose(); };
    backButton.setTooltip ("Back to the panel (Escape)");
    addAndMakeVisible (backButton);

    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        rows[(size_t) space] = std::make_unique<Row> (space, spaceMenu, [this, space] { selectSpace (space); });
        addAndMakeVisible (*rows[(size_t) space]);
    }

    shapeTitle.setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (shapeTitle);
    resetButton.onClick = [this] { spaceMenu.setShape (selectedSpace, {}); };
    addAndMakeVisible (resetButton);

    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
            slider->setRange (key.range.minimum, key.range.maximum);
            if (key.number == &ImpulseShape::lengthSeconds)
                slider->setSkewFactorFromMidPoint (2.0);
            slider->setTextBoxStyle (juce::Slider::TextBoxRight, true, 50, controlHeight - 4);
            slider->textFromValueFunction = [&key] (double value) { return valueText (key, value); };
            slider->setDoubleClickReturnValue (true, key.range.standard);
            slider->setWantsKeyboardFocus (true);
            slider->setTitle (key.title);
            slider->setTooltip (juce::String (key.description).substring (0, 1).toUpperCase() + juce::String (key.description).substring (1));
            slider->onValueChange = [this] { shapeControlChanged(); };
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
            toggle->setTooltip (juce::String (key.description).substring (0, 1).toUpperCase() + juce::String (key.description).substring (1));
            toggle->onClick = [this] { shapeControlChanged(); };
            addAndMakeVisible (*toggle);
            toggles.push_back (std::move (toggle));
        }
    }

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

void SpacesView::showShape()
{
    const auto shape = spaces.getShape (selectedSpace);
    shapeTitle.setText ("Shape of the " + juce::String (UserSpaces::spaceNames[(size_t) selectedSpace]), juce::dontSendNotification);
    resetButton.setEnabled (! shape.isDefault());
    const juce::ScopedValueSetter<bool> showing (showingShape, true);
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
            sliders[slider++]->setValue (shape.*key.number, juce::dontSendNotification);
        else
            toggles[toggle++]->setToggleState (shape.*key.flag, juce::dontSendNotification);
    }
}

void SpacesView::shapeControlChanged()
{
    if (showingShape)
        return;
    ImpulseShape shape;
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        if (key.number != nullptr)
            shape.*key.number = (float) sliders[slider++]->getValue();
        else
            shape.*key.flag = toggles[toggle++]->getToggleState();
    }
    spaceMenu.setShape (selectedSpace, shape);
    resetButton.setEnabled (! shape.clamped().isDefault());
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
    resetButton.setBounds (getWidth() - margin - buttonWidth - 6, shapeY, buttonWidth, 18);

    // Two columns of controls, filled row by row in the order of the keys.
    const auto columnWidth = (getWidth() - 3 * margin) / 2;
    auto cell = 0;
    size_t slider = 0, toggle = 0;
    for (const auto& key : StoredShape::keys)
    {
        const juce::Rectangle<int> area (margin + (cell % 2) * (columnWidth + margin), shapeY + 22 + (cell / 2) * (controlHeight + 2), columnWidth, controlHeight);
        if (key.number != nullptr)
            sliders[slider++]->setBounds (area.withTrimmedLeft (controlLabelWidth));
        else
            toggles[toggle++]->setBounds (area);
        ++cell;
    }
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
