#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Where the packages install the user's manual, so that the window can open it: the Debian
    package under /usr/share/doc/<package>/manual/, a user's own install (scripts/setup-and-run.sh)
    under ~/.local/share/doc/<package>/manual/, the Windows installer beside the Standalone, in
    Program Files\<company>\<product>\Manual\. The places are fixed; nothing from outside names them.

    Thread: any. */
namespace InstalledManual
{
/** The manual's front page in each place it may be, in the order they are tried. */
std::vector<juce::File> placesToLook();

/** The first of those places that holds the manual. */
std::optional<juce::File> find (const std::vector<juce::File>& places = placesToLook());
} // namespace InstalledManual
