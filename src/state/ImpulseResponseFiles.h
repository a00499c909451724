#pragma once

#include "ResourceCatalogue.h"

#include <juce_core/juce_core.h>

/** The embedded impulse responses as files in the user folder, where users find them to use
    elsewhere.

    Thread: message thread; several instances may write the same file at once. */
namespace ImpulseResponseFiles
{
/** Finds the embedded impulse response of that file name and writes a copy of it into the user
    folder, replacing the file whole; returns the embedded bytes (empty when there is no such file). */
EmbeddedResource writeUserCopy (const juce::String& fileName);
} // namespace ImpulseResponseFiles
