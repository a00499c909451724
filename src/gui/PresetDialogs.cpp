#include "PresetDialogs.h"

namespace
{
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
} // namespace

void AlertWindowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (juce::Colours::black);
    g.fillRect (bounds);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (bounds.getWidth() - 4.0f, 0.0f), juce::jmax (bounds.getHeight() - 4.0f, 0.0f), 8.0f, 1.25f);
}

PresetDialog::PresetDialog (const juce::String& title, const juce::String& message)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, nullptr)
{
}

void PresetDialog::addDefaultButton (const juce::String& buttonText, int result)
{
    addButton (buttonText, result, juce::KeyPress (juce::KeyPress::returnKey));
}

PresetDialog::~PresetDialog()
{
    forEachButton (*this, [] (juce::Button& button) { button.setLookAndFeel (nullptr); });
}

void PresetDialog::finish()
{
    setDialogColours (*this);
    sendLookAndFeelChange();
    forEachButton (*this, [this] (juce::Button& button) { button.setLookAndFeel (&buttonLookAndFeel); });
    setSize (350, 210);
}

CreatePresetWindow::CreatePresetWindow()
    : PresetDialog ("Save Preset", "Please choose a name for your preset.")
{
    addTextEditor ("PresetName", {}, {}, false);
    addDefaultButton ("Save", 1);
    addButton ("Cancel", 0);

    auto* nameEditor = getTextEditor ("PresetName");
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    // The window gives its focus to the first of its controls in their focus order, where the
    // buttons ask to be first: the name goes before them. It selects its text as it takes the focus.
    nameEditor->setExplicitFocusOrder (1);
    forEachButton (*this, [] (juce::Button& button) { button.setExplicitFocusOrder (2); });

    finish();
    nameEditor->setBounds (45, 95, 250, 30);
}

CreateAlertWindow::CreateAlertWindow()
    : PresetDialog ("Confrim overwrite", "Overwrite")
{
    addDefaultButton ("Save", 1);
    addButton ("Cancel", 0);
    finish();
}

CantSaveAlertWindow::CantSaveAlertWindow()
    : PresetDialog ("Can't overwrite factory preset", {})
{
    addDefaultButton ("OK", 1);
    finish();
}

CreateDeleteAlertWindow::CreateDeleteAlertWindow()
    : PresetDialog ("Confrim delete", "Delete")
{
    addDefaultButton ("Delete", 1);
    addButton ("Cancel", 0);
    finish();
}

FailureAlertWindow::FailureAlertWindow (const juce::String& title, const juce::String& reason)
    : PresetDialog (title, {})
{
    // As a text block, not as the message: the window sizes its message for a wider window than
    // ours, but wraps a text block to its own width. The block takes the text colour it is made with.
    setDialogColours (*this);
    addTextBlock (reason);
    addDefaultButton ("OK", 1);
    finish();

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

CantDeleteAlertWindow::CantDeleteAlertWindow()
    : PresetDialog ("Can't delete factory preset", {})
{
    addDefaultButton ("OK", 1);
    finish();
}

