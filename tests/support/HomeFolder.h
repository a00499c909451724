#pragma once

#include <juce_core/juce_core.h>

/** The temporary folder this test process runs in (TemporaryHome.h), as the parent of the documents
    folder: on Windows the profile folder stays where the system keeps it, only the documents folder
    moves. */
inline juce::File temporaryHomeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getParentDirectory();
}
