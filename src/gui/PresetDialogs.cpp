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

void setDialogColours (juce::AlertWindow& window)
{
    window.setColour (juce::AlertWindow::backgroundColourId, juce::Colours::black);
    window.setColour (juce::AlertWindow::outlineColourId, juce::Colours::white);
    window.setColour (juce::AlertWindow::textColourId, juce::Colour (0xff9682e6));
}

// The steps every dialog ends its construction with, once its content and buttons are in. The
// window lays out its title and message with the text colour of that moment, so it lays them out
// again once the colour is set; that pass also places the content, which a dialog may move after.
void finishDialog (juce::AlertWindow& window, juce::LookAndFeel& buttonLookAndFeel)
{
    setDialogColours (window);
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

FailureAlertWindow::FailureAlertWindow (const juce::String& title, const juce::String& reason)
    : juce::AlertWindow (title, {}, noIcon, nullptr)
{
    // As a text block, not as the message: the window sizes its message for a wider window than
    // ours, but wraps a text block to its own width. The block takes the text colour it is made with.
    setDialogColours (*this);
    addTextBlock (reason);
    addButton ("OK", 1);
    finishDialog (*this, buttonLookAndFeel);

    // The window placed the button and sized the block for a window as tall as the reason needs;
    // at the dialogs' common size the button goes where the window puts it for that size, and the
    // reason fills the space between the title and the button, scrolling should a long path make
    // it taller still.
    constexpr int edge = 20, reasonTop = 40, gap = 10;
    auto buttonTop = getHeight();
    forEachButton (*this, [&] (juce::Button& button)
    {
        button.setTopLeftPosition ((getWidth() - button.getWidth()) / 2, proportionOfHeight (0.95f) - button.getHeight());
        buttonTop = button.getY();
    });

    for (auto* child : getChildren())
        if (auto* block = dynamic_cast<juce::TextEditor*> (child))
            block->setBounds (edge, reasonTop, getWidth() - 2 * edge, buttonTop - gap - reasonTop);
}

FailureAlertWindow::~FailureAlertWindow()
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
