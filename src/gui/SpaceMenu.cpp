/*
 * Builds the menus that load, drop or reset a space's impulse response and passes the choices on
 * to UserSpaces. The constructor hangs two callbacks on the knob, one that adds the items to its
 * menu and one that extends its tooltip, and the destructor takes them off. A chosen and a dropped
 * file both end in load(), whose result arrives in a callback that either shows the refusal or
 * calls onChange.
 */
#include "SpaceMenu.h"

#include "PresetDialogs.h"
#include "RecentFolder.h"

namespace
{
constexpr auto impulseFileExtensions = "wav;aif;aiff";

juce::String chooserPatterns()
{
    // Gives "*.wav;*.aif;*.aiff": the leading "*." serves the first extension and the joining text
    // the others. The chooser and isImpulseFile() thus share one list.
    return "*." + juce::StringArray::fromTokens (impulseFileExtensions, ";", {}).joinIntoString (";*.");
}

juce::String spaceName (int space) { return UserSpaces::spaceNames[(size_t) space]; }

// One for the process: every window's chooser opens where the user last took a file from.
RecentFolder& recentFolder()
{
    static RecentFolder folder;
    return folder;
}
} // namespace

SpaceMenu::SpaceMenu (RotaryKnob& timeKnob, UserSpaces& userSpaces, std::function<void()> changed)
    : knob (timeKnob), spaces (userSpaces), onChange (std::move (changed))
{
    // The alert belongs to the function that shows it, and goes with the menu.
    showRefusal = [this, alert = std::make_shared<AsyncAlert> ("Impulse response not loaded")] (const juce::String& message)
    { alert->show (message, knob); };
    showMenu = [this] (juce::PopupMenu menu) { knob.showMenuAtKnob (std::move (menu)); };
    knob.addMenuItems = [this] (juce::PopupMenu& knobMenu)
    {
        // The iterator refers to the menu it walks, so the menu is a named local that lives
        // through the loop. Copying item by item puts the spaces directly into the knob's menu,
        // not a level below it.
        const auto spacesMenu = createMenu();
        for (juce::PopupMenu::MenuItemIterator item (spacesMenu); item.next();)
            knobMenu.addItem (item.getItem());
    };
    // The knob asks each time it shows its tooltip: the spaces change on a background thread
    // after a load, and when a host restores a state.
    knob.extraTooltip = [this] { return describe(); };
}

// Both callbacks hold this, and the knob could otherwise call them after the menu is gone.
SpaceMenu::~SpaceMenu()
{
    knob.addMenuItems = nullptr;
    knob.extraTooltip = nullptr;
}

juce::PopupMenu SpaceMenu::createMenu()
{
    juce::PopupMenu menu;
    if (onShowSpaces != nullptr)
    {
        menu.addItem ("Show spaces...", [this] { onShowSpaces(); });
        menu.addSeparator();
    }
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
    {
        const auto fileName = spaces.getFileName (space);
        juce::PopupMenu spaceMenu;
        spaceMenu.addSectionHeader (fileName.isEmpty() ? "Built-in " + spaceName (space) : fileName);
        spaceMenu.addItem ("Load impulse response...", [this, space] { chooseFileFor (space); });
        // One test decides both marks: a space with a file name can go back to its built-in
        // response and has its submenu ticked.
        spaceMenu.addItem ("Use the built-in " + spaceName (space), fileName.isNotEmpty(), false, [this, space] { useBuiltIn (space); });
        menu.addSubMenu (UserSpaces::titleOf (space), spaceMenu, true, nullptr, fileName.isNotEmpty());
    }
    return menu;
}

juce::PopupMenu SpaceMenu::createDropMenu (const juce::File& file)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Load " + UserImpulseFile::shownName (file.getFileName()) + " into");
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        menu.addItem (UserSpaces::titleOf (space), [this, space, file] { load (space, file); });
    return menu;
}

bool SpaceMenu::isImpulseFile (const juce::File& file)
{
    return file.hasFileExtension (impulseFileExtensions);
}

void SpaceMenu::offerDroppedFile (const juce::File& file)
{
    showMenu (createDropMenu (file));
}

void SpaceMenu::chooseFileFor (int space)
{
    launchFileChooser (chooser, "Impulse response for the " + spaceName (space), chooserFolder(), chooserPatterns(), knob,
                       [this, space] (const juce::File& file)
                       {
                           // An empty File counts as no choice: nothing is loaded and the
                           // remembered folder stays as it is.
                           if (file != juce::File())
                               load (space, file);
                       });
}

juce::File SpaceMenu::chooserFolder()
{
    return recentFolder().get();
}

void SpaceMenu::load (int space, const juce::File& file)
{
    recentFolder().remember (file);
    // The result can come after this menu has been destroyed, so the callback holds a weak
    // reference and then drops the result.
    spaces.load (space, file, [self = juce::WeakReference<SpaceMenu> (this)] (const juce::Result& result)
                 {
                     if (self == nullptr)
                         return;
                     if (result.failed())
                         self->showRefusal (result.getErrorMessage());
                     else
                         self->onChange();
                 });
}

// There is no result to wait for here, so onChange follows at once, unlike in load().
void SpaceMenu::useBuiltIn (int space)
{
    spaces.useBuiltIn (space);
    onChange();
}

void SpaceMenu::setShape (int space, const ImpulseShape& shape)
{
    spaces.setShape (space, shape);
    onChange();
}

// The hint is added unconditionally, so the text is never empty; with no file names and no problem
// it is the only line.
juce::String SpaceMenu::describe() const
{
    juce::StringArray lines;
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        if (const auto fileName = spaces.getFileName (space); fileName.isNotEmpty())
            lines.add (UserSpaces::titleOf (space) + ": " + fileName);
    if (const auto problem = spaces.getProblem(); problem.isNotEmpty())
        lines.add (problem);
    lines.add ("Right-click to load your own impulse responses.");
    return lines.joinIntoString ("\n");
}
