#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The plug-in's own copies of the user's impulse-response files that a state refers to instead of
    carrying them: a folder beside the user presets ("Impulse responses"), one file per content,
    named by the SHA-256 of its bytes. A project then reopens on this machine after its file moved
    or was deleted. Each copy is written once, whole or not at all (writeFileAtomically), and is
    never changed afterwards: its name says what it holds.

    A state names a copy only by its hash, which must be 64 hexadecimal digits: nothing a state
    holds can reach a file outside the folder.

    Thread: any but the audio thread; it touches only the file system. */
class ResponseLibrary
{
public:
    explicit ResponseLibrary (juce::File folder);

    /** The user's library: the folder "Impulse responses" inside the preset store's folder
        (PresetManager::userDirectory), created when the first copy is kept. */
    static ResponseLibrary ofUser();

    /** The SHA-256 of the bytes, as 64 lowercase hexadecimal digits. */
    static juce::String hashOf (const void* data, size_t numBytes);

    /** Whether the text is a hash as hashOf writes it. */
    static bool isHash (const juce::String& text);

    /** The library's file for the content with that hash: an ordinary file of that name (its reader
        checks that its bytes still have that hash). Nothing for a text that is no hash. */
    std::optional<juce::File> find (const juce::String& hash) const;

    /** Keeps a copy of the bytes, whose hash is given, unless the library holds one already.
        Returns whether the library holds them afterwards. */
    bool keep (const void* data, size_t numBytes, const juce::String& hash) const;

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File fileFor (const juce::String& hash, const char* extension) const;

    juce::File folder;
};
