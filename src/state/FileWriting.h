#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

/** Replaces a file's content as a whole or not at all: the bytes go to a temporary file beside the
    target (named so that it never matches a preset or impulse-response name), which is checked and
    then renamed over the target. Readers, other plug-in instances included, see either the old file
    or the new one, never a half-written one. The folder must exist. Returns whether the new
    content is in place.

    Thread: any; touches only the file system. */
bool writeFileAtomically (const juce::File& file, const void* data, size_t numBytes);

/** The file's path for the standard library, made from UTF-8 explicitly: a path made from a plain
    string is read in Windows' ANSI code page there, which cannot spell every user's folder.

    Thread: any. */
std::filesystem::path toFilesystemPath (const juce::File& file);
