#pragma once

#include <juce_core/juce_core.h>

/** Where a file chooser opens: the folder of the file last chosen, dropped or loaded, and before
    there is one (or once that folder is gone), the user's music folder, or the home folder on a
    system that has no music folder. Kept for the life of the process only: a new session starts
    where the user keeps music.

    Thread: message thread. */
class RecentFolder
{
public:
    /** Remembers the folder the file is in; the file need not exist or be one the plug-in takes. */
    void remember (const juce::File& file);

    /** The folder to open in now. */
    juce::File get() const;

private:
    juce::File folder;
};
