#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

/** An impulse-response file of the user's, read whole or refused with a message that says which
    rule it broke. The plug-in reads WAV (RF64 too, which some recorders always write, and WAV
    streamed by a recorder that could not go back to write its sizes) and AIFF (not FLAC, which
    the build leaves out), 8, 16, 24 and 32-bit integer or 32 and 64-bit float samples (64-bit ones
    rounded to 32 bits), one, two or four channels (true stereo), up to 30 s at any rate up to
    768 kHz, with some sound in them and none too large to be sound. Only an ordinary file is
    opened, without waiting for it, and read within a bounded time; a file that changes while it is
    read is refused. Reading has no side effects: a refused file changes nothing. Every message
    starts with the file's name, on one line.

    Thread: any but the audio thread (it reads files and allocates). */
namespace UserImpulseFile
{
inline constexpr double longestSeconds = 30.0;
inline constexpr double highestSampleRate = 768000.0;
// More channels than any audio interface records: such a count comes from a damaged header.
inline constexpr int mostPlausibleChannels = 64;
// The longest file's samples (30 s of four 32-bit channels at 768 kHz, 352 MiB) and room for its
// other chunks: a larger file is read no further.
inline constexpr juce::int64 largestFileBytes = (juce::int64) (longestSeconds * highestSampleRate) * 4 * 4 + (16 << 20);
// The most memory the decoded samples of all the copies one state brings may take: four of the
// longest true-stereo files at 96 kHz (176 MiB) fit twice over; four at 768 kHz (1.4 GiB) would
// exhaust many a machine before any of them sounds.
inline constexpr juce::int64 mostMebibytesToPrepare = 512;
// A local disk reads the largest file in about a second; a stalled network share gives up here
// rather than hold a load for ever.
inline constexpr double longestReadSeconds = 20.0;

/** Where a file's samples came from: the file as read, its size and the hash of its bytes
    (ResponseLibrary::hashOf). Empty for audio that was not read from a file. */
struct Source
{
    juce::File file;
    juce::int64 numBytes = 0;
    juce::String hash;
    bool operator== (const Source&) const = default;
};

/** The file's samples as decoded, at its own rate, ready for ImpulseResponse::prepare. */
struct Audio
{
    juce::String fileName;
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    // How the file stored its samples: 8, 16, 24, 32 or 64 bits, integer or float.
    int bitsPerSample = 0;
    bool floatingPoint = false;
    Source source {};
};

enum class Rule
{
    isFile,
    pathFitsTheSystem,
    isOrdinaryFile,
    plausibleFileSize,
    opens,
    hasBytes,
    readInTime,
    readUncancelled,
    unchangedWhileRead,
    isReadableAudio,
    plausibleSampleRate,
    plausibleChannelCount,
    supportedBitDepth,
    oneTwoOrFourChannels,
    hasAudio,
    atMostThirtySeconds,
    isWhole,
    finiteSamples,
    samplesOfSoundSize,
    hasSound,
    intactStoredCopy,
    copyHoldsWhatItDeclares,
    referencedFileFound,
    stateFitsInMemory,
};

struct Refusal
{
    Rule broken;
    juce::String message;
};

using Result = std::variant<Audio, Refusal>;

/** The refusal of a file of that name for breaking the rule; the value is what the file declares
    for it (a rate, a count, a number of bits, of seconds or of mebibytes). */
Refusal refuse (Rule rule, const juce::String& fileName, double value = 0.0);

/** What may end a read before the file's end: a flag another thread sets (an instance that goes
    cancels its loads), and the longest the read may take. */
struct ReadLimits
{
    const std::atomic<bool>* cancelled = nullptr;
    double longestSeconds = longestReadSeconds;
};

/** Opens a file's bytes for reading: openOrdinaryFile, or a stand-in a test gives. */
using Opener = std::function<std::unique_ptr<juce::InputStream> (const juce::File&)>;

/** The file's bytes as a stream, when it is an ordinary file: opened without waiting (a pipe or a
    device put in its place after it was looked at is never waited for) and then checked to be the
    very ordinary file the path named. nullptr otherwise. */
std::unique_ptr<juce::InputStream> openOrdinaryFile (const juce::File& file);

/** The bytes of an ordinary file (no folder, device, pipe or socket) of at most largestFileBytes,
    read in chunks within the limits, or why not; a file whose size, time or place changes while it
    is read is refused. */
std::variant<juce::MemoryBlock, Refusal> readBytes (const juce::File& file, const ReadLimits& limits = {}, const Opener& open = openOrdinaryFile);

/** Reads the file's bytes (readBytes) and decodes them, and says where its samples came from. */
Result read (const juce::File& file, const ReadLimits& limits = {}, const Opener& open = openOrdinaryFile);

/** A file's name as the plug-in shows it: one line of reasonable length, without control
    characters (nor the bidirectional ones, which would reverse the text after them), whatever the
    file system or a stored state held. */
juce::String shownName (const juce::String& name);

/** The same rules for a file's bytes already in memory. */
Result decode (const void* data, size_t size, const juce::String& fileName);

/** What a file or a stored copy declares of its audio, checked by the rules a file's header is:
    its rate, its channels and its length (the bits are not declared by a copy, and not checked). */
std::optional<Refusal> checkDeclared (double sampleRate, juce::int64 numChannels, juce::int64 lengthInSamples, const juce::String& fileName);

/** How many times this process has decoded a file's or a stored copy's samples (read and decode
    that got past the header checks), so that the work a load does can be seen. */
int getNumDecodes() noexcept;
} // namespace UserImpulseFile
