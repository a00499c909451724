#pragma once

#include "UserImpulseFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** The copy of a user's impulse response that the plug-in's state and the user presets carry, so
    that a project or a preset sounds the same on a machine that lacks the file. It is a child of
    the state tree per space: its index, the file's name, and the audio as a WAV of the decoded
    samples (16 or 24-bit when the file had those, else 32-bit float, so that it decodes to the same
    samples as the file), compressed with zlib and written in base64.

    A copy read back goes through every rule a file from disk does; the tree's other readers (older
    releases among them) keep only the parameters and leave these children behind.

    Thread: any but the audio thread. */
namespace StoredImpulse
{
inline const juce::Identifier type { "IMPULSE" };
inline const juce::Identifier space { "space" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier audio { "audio" };

/** The compressed WAV of the audio, and the audio it reads back as. */
juce::MemoryBlock encode (const UserImpulseFile::Audio& audio);
UserImpulseFile::Result decode (const void* data, size_t size, const juce::String& fileName);

/** A copy as the tree holds it: the file's name and the audio's text, as stored. */
struct Copy
{
    juce::String fileName, audioText;
    bool operator== (const Copy&) const = default;
};

/** The copy of the audio, encoded. */
Copy toCopy (const UserImpulseFile::Audio& audio);

/** The child holding the copy of that space's response. */
juce::ValueTree toTree (int spaceIndex, const Copy& copy);
juce::ValueTree toTree (int spaceIndex, const UserImpulseFile::Audio& audio);

/** The space 0..3 a child is the copy for, or nothing when it is no well-formed copy: of another
    type, without a space in range, a file name or audio text. */
std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces);

/** The child's space property when it is a whole number below numSpaces, written in decimal digits. */
std::optional<int> readSpace (const juce::ValueTree& child, int numSpaces);

/** The child's copy, as stored; only a child spaceOf accepts holds one. */
Copy copyOf (const juce::ValueTree& child);

/** The copy's audio, or the refusal of a damaged copy. */
UserImpulseFile::Result fromCopy (const Copy& copy);
} // namespace StoredImpulse
