#pragma once

#include "ResponseLibrary.h"
#include "UserImpulseFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <span>
#include <vector>

/** What the plug-in's state and the user presets keep of a user's impulse response, so that a
    project or a preset sounds the same when it is opened again: a child of the state tree per
    space with the file's name, its full path, its size, its length, rate and channels and the
    SHA-256 of its bytes, and, while the instance's copies together stay within embeddingBudget,
    the audio itself: a WAV of the decoded samples (16 or 24-bit where every sample is such an
    integer, else 32-bit float, so that it decodes to the very samples the file gave), compressed
    with zlib and written in base 64. Beyond the budget the state refers to the file, and the
    plug-in keeps its own copy in the user's ResponseLibrary.

    A restored space plays its embedded audio, or the file at its path, or the library's copy,
    whichever comes first and still has the hash; a file whose hash differs is not used, and
    without one the space is missing its file (Rule::referencedFileFound). States of the previous
    release, whose children hold only the name and the audio, read as before.

    The work a restore does is bounded by what the state declares: a copy inflates to no more than
    its declared samples, decodes to exactly them, and the copies of one state together prepare in
    at most UserImpulseFile::mostMebibytesToPrepare. A copy read back goes through every rule a
    file from disk does; the tree's other readers (older releases among them) keep only the
    parameters and leave these children behind.

    Thread: any but the audio thread. */
namespace StoredImpulse
{
inline const juce::Identifier type { "IMPULSE" };
inline const juce::Identifier space { "space" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier path { "path" };
inline const juce::Identifier bytes { "bytes" };
inline const juce::Identifier length { "length" };
inline const juce::Identifier rate { "rate" };
inline const juce::Identifier channels { "channels" };
inline const juce::Identifier hash { "hash" };
inline const juce::Identifier audio { "audio" };

// A host takes the state at every undo point and autosave, on its message thread, and copies its
// text several times over (tree, XML, block); 6 MiB of copies keeps that within a few tens of
// milliseconds, under the tenth of a second a user takes for a pause, while a 10 s stereo 24-bit
// response at 48 kHz (about 2 MiB encoded) still travels with the project twice over.
inline constexpr size_t embeddingBudget = 6 << 20;

/** The compressed WAV of the audio, and the audio it reads back as (a copy of the previous
    release's layout, bounded by the largest legal file). */
juce::MemoryBlock encode (const UserImpulseFile::Audio& audio);
UserImpulseFile::Result decode (const void* data, size_t size, const juce::String& fileName);

/** A copy as the tree holds it. Without a hash it is audio not read from a file, or a copy of the
    previous release; without audio text it refers to its file. */
struct Copy
{
    juce::String fileName {}, audioText {};
    juce::String filePath {};
    juce::int64 numBytes = 0, lengthInSamples = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String contentHash {};
    bool operator== (const Copy&) const = default;

    /** Whether it holds nothing: the space plays its built-in response. */
    bool isEmpty() const { return audioText.isEmpty() && contentHash.isEmpty(); }
    bool isEmbedded() const { return audioText.isNotEmpty(); }
};

/** The copy of the audio: embedded when its text fits in what is left of embeddingBudget beside
    the text the instance's other copies already embed; else a reference, whose file the library
    then keeps, reading the file again within the limits. Audio not read from a file is always
    embedded, as nothing else could bring it back. */
Copy toCopy (const UserImpulseFile::Audio& audio, size_t embeddedElsewhere = 0, const ResponseLibrary& library = ResponseLibrary::ofUser(),
             const UserImpulseFile::ReadLimits& limits = {});

/** The child holding the copy of that space's response. */
juce::ValueTree toTree (int spaceIndex, const Copy& copy);
juce::ValueTree toTree (int spaceIndex, const UserImpulseFile::Audio& audio);

/** The space 0..3 a child is the copy for, or nothing when it is no well-formed copy: of another
    type, without a space in range, a file name, or audio text or a hash. */
std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces);

/** The child's space property when it is a whole number below numSpaces, written in decimal digits. */
std::optional<int> readSpace (const juce::ValueTree& child, int numSpaces);

/** The child's copy, as stored; only a child spaceOf accepts holds one. */
Copy copyOf (const juce::ValueTree& child);

/** The copy's audio, or why the space cannot play it: the rule its audio broke, in the words a
    file's refusal uses, a damaged copy, a copy that does not hold what it declares, or a file
    missing from its path and from the library, whose reading the limits bound. */
UserImpulseFile::Result fromCopy (const Copy& copy, const ResponseLibrary& library = ResponseLibrary::ofUser(),
                                  const UserImpulseFile::ReadLimits& limits = {});

/** The indices of the copies, embedded without a file behind them (as the previous release embedded
    every copy), that the library should keep instead so that the copies left embedded together fit
    embeddingBudget: the largest first, as few as will do. */
std::vector<size_t> toKeepInLibrary (std::span<const Copy> copies);

/** The reference that replaces such a copy once the library keeps its samples, as decoded from it:
    a WAV of them as the copy embeds them, named by its hash, with the copy's name and path.
    Nothing when the library cannot keep them; the copy then stays as it is. */
std::optional<Copy> toReference (const Copy& embedded, const juce::AudioBuffer<float>& samples, double sampleRate,
                                 const ResponseLibrary& library = ResponseLibrary::ofUser());

/** The refusal of copies that together would take more memory to prepare than
    UserImpulseFile::mostMebibytesToPrepare, reckoned from what they declare before any is read. */
std::optional<UserImpulseFile::Refusal> refuseOversized (std::span<const Copy> copies);
} // namespace StoredImpulse
