#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Where the user's manual is, so that the window can open it. First where the packages install
    it: the Debian package under /usr/share/doc/<package>/manual/, a user's own install
    (scripts/setup-and-run.sh) under ~/.local/share/doc/<package>/manual/, the Windows installer
    beside the Standalone, in Program Files\<company>\<product>\Manual\. Then where a build keeps
    it, in manual/ of its build folder, which holds the programs and plug-ins a few folders down.
    The places are fixed or follow from the program's own file; nothing from outside names them.

    Thread: any. */
namespace InstalledManual
{
/** The manual's front page where each package installs it, in the order they are tried. */
std::vector<juce::File> installedPlaces();

/** The manual's front page in the folder of a program or plug-in library, or in the nearest of
    that folder's parents holding one (a build's), when its page names this product. */
std::optional<juce::File> besideProgram (const juce::File& program);

/** The installed places, then the manual beside this very Standalone or plug-in, if there is one. */
std::vector<juce::File> placesToLook();

/** The first of those places that holds the manual. */
std::optional<juce::File> find (const std::vector<juce::File>& places = placesToLook());
} // namespace InstalledManual
