#include "MakerMenu.h"

#include "PanelDesign.h"
#include "PresetDialogs.h"
#include "state/InstalledManual.h"

MakerMenu::MakerMenu()
    : juce::Button (JucePlugin_Manufacturer), placesToLook (InstalledManual::placesToLook())
{
    setTooltip ("Help: the manual");
    setTitle (juce::String (JucePlugin_Manufacturer) + ": the manual and the version");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { showMenu (createMenu()); };
    showMenu = [this] (juce::PopupMenu menu)
    {
        // The window's look, which the panel around the name has.
        auto* panel = getParentComponent();
        menu.setLookAndFeel (panel != nullptr ? &panel->getLookAndFeel() : &getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
    };
    openPage = [] (const juce::File& page) { juce::URL (page).launchInDefaultBrowser(); };
    // The alert belongs to the function that shows it, and goes with the name.
    showMessage = [this, alert = std::make_shared<AsyncAlert> ("Manual not installed")] (const juce::String& message)
    { alert->show (message, *this); };
}

juce::PopupMenu MakerMenu::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString);
    menu.addItem ("Manual", [this] { openManual(); });
    return menu;
}

void MakerMenu::openManual()
{
    if (const auto page = InstalledManual::find (placesToLook))
    {
        openPage (*page);
        return;
    }
    juce::StringArray places;
    for (const auto& place : placesToLook)
        places.add (place.getParentDirectory().getFullPathName());
    showMessage ("The manual comes with the installer and the packages, which put it in "
                 + places.joinIntoString (" or ") + ". None of these holds it here.");
}

void MakerMenu::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // The name is printed on the panel; the button only lights it under the pointer (the panel
    // rings it while it has the focus).
    if (isHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 5.0f);
    }
}
