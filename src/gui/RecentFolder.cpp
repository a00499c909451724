/*
 * Tests the remembered folder on each request, not when it is stored, so one deleted in between is
 * passed over.
 */
#include "RecentFolder.h"

void RecentFolder::remember (const juce::File& file)
{
    folder = file.getParentDirectory();
}

juce::File RecentFolder::get() const
{
    if (folder.isDirectory())
        return folder;
    if (const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory); music.isDirectory())
        return music;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
