#pragma once

#include <juce_core/juce_core.h>

// The embedded files the code names, in its order; the build writes it from the lists it embeds.
#include <EmbeddedLists.h>

/** A block of the embedded resource catalogue (BinaryData): its bytes and their count. The bytes
    are followed by one zero byte that the size leaves out, so text can be read as a C string. */
struct EmbeddedResource
{
    const char* data = nullptr;
    int size = 0;

    explicit operator bool() const noexcept { return data != nullptr; }
};

/** Finds the catalogue entry whose original file name equals fileName, ignoring case; the first
    entry in catalogue order wins. Returns an empty resource (nullptr, 0) when nothing matches.

    Thread: any; the catalogue is constant for the module's lifetime. */
EmbeddedResource findResourceByFileName (const juce::String& fileName);
