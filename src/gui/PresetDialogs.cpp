#include "PresetDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    window.setColour (juce::AlertWindow::backgroundColourId, PresetDialog::backgroundColour);
    window.setColour (juce::AlertWindow::outlineColourId, PresetDialog::outlineColour);
    window.setColour (juce::AlertWindow::textColourId, PresetDialog::textColour);
}

// The window a dialog inside the opener's window goes into: its editor, where there is one; the
// editor's parent may be a host's or the Standalone's window, with a title bar of its own.
juce::Component& windowOf (juce::Component& opener)
{
    if (auto* editor = opener.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *opener.getTopLevelComponent();
}

// One for the process: the framework's chooser dialog holds it for as long as it is open.
FileChooserLookAndFeel& fileChooserLookAndFeel()
{
    static FileChooserLookAndFeel lookAndFeel;
    return lookAndFeel;
}

// The framework's dialog fills the window it goes into and is sized for a screen; ours stands in
// the middle of the window at the opener's size, and neither moves nor resizes, having no room to.
void showInWindow (juce::FileChooserDialogBox& box, juce::Component& window, float scale)
{
    box.setLookAndFeel (&fileChooserLookAndFeel());
    box.setBackgroundColour (PresetDialog::backgroundColour);
    box.setResizable (false, false);
    box.setDraggable (false);
    const auto designArea = (window.getLocalBounds().toFloat() / scale).toNearestInt();
    box.setBounds (juce::Rectangle<int> (fileChooserWidth, fileChooserHeight).withCentre (designArea.getCentre()).constrainedWithin (designArea));
    box.setTransform (juce::AffineTransform::scale (scale));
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

FileChooserLookAndFeel::FileChooserLookAndFeel()
{
    const auto black = PresetDialog::backgroundColour, white = PresetDialog::outlineColour, lilac = PresetDialog::textColour;
    // Window, widgets and menus black; outlines and text white; fills and the selection lilac, with
    // black text on it.
    setColourScheme ({ black, black, black, white, white, lilac, black, lilac, white });
    setColour (juce::FileChooserDialogBox::titleTextColourId, lilac);
}

juce::Button* FileChooserLookAndFeel::createFileBrowserGoUpButton()
{
    // The framework's arrow is a faint black, which a black face would hide.
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrow;
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath arrowImage;
    arrowImage.setFill (PresetDialog::outlineColour);
    arrowImage.setPath (arrow);
    button->setImages (&arrowImage);
    return button;
}

void FileChooserLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    // The dialogs' outline, as the framework draws an alert window's.
    g.setColour (PresetDialog::outlineColour);
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 4.0f, 2.0f);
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
    setSize (dialogWidth, dialogHeight);
}

void PresetDialog::placeOver (juce::Component& opener)
{
    openerScale = juce::Component::getApproximateScaleFactorForComponent (&opener);
    // The window's peer takes its scale as it is made: made again, it has the opener's.
    const auto onDesktop = isOnDesktop();
    removeFromDesktop();
    centreAroundComponent (opener.getTopLevelComponent(), getWidth(), getHeight());
    if (onDesktop)
        addToDesktop (getDesktopWindowStyleFlags());
}

float PresetDialog::getDesktopScaleFactor() const
{
    return openerScale * juce::Desktop::getInstance().getGlobalScaleFactor();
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

    juce::TextEditor* block = nullptr;
    for (auto* child : getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            block = editor;
    juce::Button* button = nullptr;
    forEachButton (*this, [&button] (juce::Button& okButton) { button = &okButton; });

    // The framework's look draws the title from 30 px down, one line of its title font; the reason
    // goes below it, the button at the foot, and the window grows for a reason that needs more
    // lines than its common size has room for.
    constexpr int titleTop = 30, edge = 20, gap = 10;
    const auto reasonTop = titleTop + juce::roundToInt (getLookAndFeel().getAlertWindowTitleFont().getHeight()) + gap;
    block->setBounds (edge, reasonTop, getWidth() - 2 * edge, block->getHeight());
    const auto reasonHeight = block->getTextHeight() + gap;
    const auto footHeight = gap + button->getHeight() + edge;
    setSize (getWidth(), juce::jlimit (dialogHeight, tallest, reasonTop + reasonHeight + footHeight));

    block->setSize (block->getWidth(), getHeight() - footHeight - reasonTop);
    button->setTopLeftPosition ((getWidth() - button->getWidth()) / 2, getHeight() - edge - button->getHeight());
}

CantDeleteAlertWindow::CantDeleteAlertWindow()
    : PresetDialog ("Can't delete factory preset", {})
{
    addDefaultButton ("OK", 1);
    finish();
}

AsyncAlert::AsyncAlert (const juce::String& alertTitle)
    : title (alertTitle)
{
}

void AsyncAlert::show (const juce::String& message, juce::Component& opener)
{
    shown = std::make_unique<FailureAlertWindow> (title, message);
    shown->placeOver (opener);
    // The alert that closed goes, unless a newer one has taken its place already.
    const juce::Component::SafePointer<FailureAlertWindow> window (shown.get());
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([self = juce::WeakReference<AsyncAlert> (this), window] (int)
    {
        if (self != nullptr && self->shown.get() == window.getComponent())
            self->shown.reset();
    }), false);
}

void launchFileChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title, const juce::File& folder,
                        const juce::String& patterns, juce::Component& opener, std::function<void (const juce::File&)> chosen)
{
    // The framework's own dialog goes inside the window, where it is drawn at the window's scale:
    // made by juce::FileChooser, it cannot take a scale of its own as a window of its own would.
    // The systems' dialogs do not use this parent.
    auto& window = windowOf (opener);
    chooser = std::make_unique<juce::FileChooser> (title, folder, patterns, true, false, &window);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen = std::move (chosen)] (const juce::FileChooser& done) { chosen (done.getResult()); });

    // The framework's dialog is modal from its launch on; a system's dialog is no component.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); box != nullptr && box->getParentComponent() == &window)
        showInWindow (*box, window, juce::Component::getApproximateScaleFactorForComponent (&opener) / juce::Component::getApproximateScaleFactorForComponent (&window));
}
