#include "PresetDialogs.h"

namespace
{
constexpr auto noIcon = juce::MessageBoxIconType::NoIcon;

template <typename Visitor>
void forEachButton (juce::AlertWindow& window, Visitor&& visit)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            visit (*button);
}

// The steps every dialog ends its construction with, once its content and buttons are in. The
// window lays out its title and message with the text colour of that moment, so it lays them out
// again once the colour is set; that pass also places the content, which a dialog may move after.
void finishDialog (juce::AlertWindow& window, juce::LookAndFeel& buttonLookAndFeel)
{
    window.setColour (juce::AlertWindow::backgroundColourId, juce::Colours::black);
    window.setColour (juce::AlertWindow::outlineColourId, juce::Colours::white);
    window.setColour (juce::AlertWindow::textColourId, juce::Colour (0xff9682e6));
    window.sendLookAndFeelChange();
    forEachButton (window, [&] (juce::Button& button) { button.setLookAndFeel (&buttonLookAndFeel); });
    window.setSize (350, 210);
}

// A dialog's buttons must let go of its look and feel before that member is destroyed.
void releaseButtons (juce::AlertWindow& window)
{
    forEachButton (window, [] (juce::Button& button) { button.setLookAndFeel (nullptr); });
}
} // namespace

void AlertWindowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (juce::Colours::black);
    g.fillRect (bounds);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (bounds.getWidth() - 4.0f, 0.0f), juce::jmax (bounds.getHeight() - 4.0f, 0.0f), 8.0f, 1.25f);
}

CreatePresetWindow::CreatePresetWindow()
    : juce::AlertWindow ("Save Preset", "Please choose a name for your preset.", noIcon, nullptr)
{
    addTextEditor ("PresetName", {}, {}, false);
    addButton ("Save", 1);
    addButton ("Cancel", 0);

    auto* nameEditor = getTextEditor ("PresetName");
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);

    finishDialog (*this, buttonLookAndFeel);
    nameEditor->setBounds (45, 95, 250, 30);
}

CreatePresetWindow::~CreatePresetWindow()
{
    releaseButtons (*this);
}

CreateAlertWindow::CreateAlertWindow()
    : juce::AlertWindow ("Confrim overwrite", "Overwrite", noIcon, nullptr)
{
    addButton ("Save", 1);
    addButton ("Cancel", 0);
    finishDialog (*this, buttonLookAndFeel);
}

CreateAlertWindow::~CreateAlertWindow()
{
    releaseButtons (*this);
}

CantSaveAlertWindow::CantSaveAlertWindow()
    : juce::AlertWindow ("Can't overwrite factory preset", {}, noIcon, nullptr)
{
    addButton ("OK", 1);
    finishDialog (*this, buttonLookAndFeel);
}

CantSaveAlertWindow::~CantSaveAlertWindow()
{
    releaseButtons (*this);
}

CreateDeleteAlertWindow::CreateDeleteAlertWindow()
    : juce::AlertWindow ("Confrim delete", "Delete", noIcon, nullptr)
{
    addButton ("Delete", 1);
    addButton ("Cancel", 0);
    finishDialog (*this, buttonLookAndFeel);
}

CreateDeleteAlertWindow::~CreateDeleteAlertWindow()
{
    releaseButtons (*this);
}

CantDeleteAlertWindow::CantDeleteAlertWindow()
    : juce::AlertWindow ("Can't delete factory preset", {}, noIcon, nullptr)
{
    addButton ("OK", 1);
    finishDialog (*this, buttonLookAndFeel);
}

CantDeleteAlertWindow::~CantDeleteAlertWindow()
{
    releaseButtons (*this);
}
