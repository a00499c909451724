#include "UserImpulseFile.h"

#include "FileWriting.h"
#include "ResponseLibrary.h"
#include "dsp/ImpulseResponse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
using namespace UserImpulseFile;

// Every text a user may read about a refused file, here and nowhere else. The value is what the
// file declares for the rule it broke: a rate, a count, a number of bits or of seconds.
juce::String messageFor (Rule rule, const juce::String& name, double value)
{
    const auto number = std::abs (value) < 1.0e15 && value == std::round (value) ? juce::String ((juce::int64) value) : juce::String (value, 2);
    const auto quoted = juce::String::fromUTF8 ("\u201c") + shownName (name) + juce::String::fromUTF8 ("\u201d");
    switch (rule)
    {
        case Rule::isFile:
            return quoted + " is a folder: choose a WAV or AIFF file inside it.";
        case Rule::pathFitsTheSystem:
            return quoted + " cannot be opened: its path is " + number + " characters long, more than the system allows.";
        case Rule::isOrdinaryFile:
            return quoted + " is not an ordinary file (a device, a pipe or a socket): choose a WAV or AIFF file.";
        case Rule::plausibleFileSize:
            return quoted + " is " + number + " MiB: larger than any impulse response the plug-in takes (30 s of four 32-bit channels at 768 kHz is 352 MiB).";
        case Rule::opens:
            return quoted + " cannot be opened: it is missing, or you may not read it.";
        case Rule::hasBytes:
            return quoted + " is empty: it holds no bytes at all.";
        case Rule::readInTime:
            return quoted + " took longer than " + number + " s to read: the disk or network share it is on may have stalled.";
        case Rule::readUncancelled:
            return quoted + " was not read to its end: its load was cancelled.";
        case Rule::unchangedWhileRead:
            return quoted + " changed while it was read: try again.";
        case Rule::isReadableAudio:
            return quoted + " is not an audio file the plug-in reads: use an uncompressed WAV or AIFF file (FLAC, MP3 and other compressed formats are not read).";
        case Rule::plausibleSampleRate:
            return quoted + " is damaged: its header gives a sample rate of " + number + " Hz, outside 1 Hz to 768 kHz.";
        case Rule::plausibleChannelCount:
            return quoted + " is damaged: its header gives " + number + " channels.";
        case Rule::supportedBitDepth:
            return quoted + " has samples of a kind the plug-in does not read (" + number + " bits): use 8, 16, 24 or 32-bit integer, or 32 or 64-bit float samples.";
        case Rule::oneTwoOrFourChannels:
            return quoted + " has " + number + " channels: an impulse response may have one, two, or four for true stereo (left to left, left to right, right to left, right to right).";
        case Rule::hasAudio:
            return quoted + " holds no audio: its length is zero.";
        case Rule::atMostThirtySeconds:
            return quoted + " lasts " + juce::String (value, 1) + " s: an impulse response may last at most " + juce::String ((int) longestSeconds) + " s.";
        case Rule::isWhole:
            return quoted + " is cut short or damaged: its header promises more than the file holds.";
        case Rule::finiteSamples:
            return quoted + " is damaged: some of its samples are not numbers (NaN or infinite).";
        case Rule::samplesOfSoundSize:
            return quoted + " is damaged: its samples are too large to be sound.";
        case Rule::hasSound:
            return quoted + " holds no sound: every sample is silent.";
        case Rule::intactStoredCopy:
            return quoted + ", as saved with this project or preset, is damaged: the space plays its built-in response.";
        case Rule::copyHoldsWhatItDeclares:
            return quoted + ", as saved with this project or preset, does not hold the audio it declares: the space plays its built-in response.";
        case Rule::referencedFileFound:
            return quoted + " is missing: it is neither where this project or preset found it nor in the plug-in's library, or it has changed since. The space plays its built-in response until you locate the file.";
        case Rule::stateFitsInMemory:
            return "The impulse responses of this project or preset would take " + number + " MiB of memory to prepare, more than the " + juce::String (mostMebibytesToPrepare) + " MiB the plug-in allows: every space plays its built-in response.";
    }
    return {};
}

struct Format
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    bool floatingPoint = false;
};

std::optional<Refusal> checkLayout (double sampleRate, juce::int64 channels, const juce::String& name)
{
    if (! (sampleRate >= 1.0 && sampleRate <= highestSampleRate))
        return refuse (Rule::plausibleSampleRate, name, sampleRate);
    if (channels < 1 || channels > mostPlausibleChannels)
        return refuse (Rule::plausibleChannelCount, name, (double) channels);
    if (channels > 2 && channels != ImpulseResponse::trueStereoChannels)
        return refuse (Rule::oneTwoOrFourChannels, name, (double) channels);
    return std::nullopt;
}

// Also the bits the format's samples have; 64-bit float samples are read by readDoubles.
std::optional<Refusal> checkFormat (const Format& format, const juce::String& name)
{
    if (const auto refusal = checkLayout (format.sampleRate, format.channels, name))
        return refusal;
    if (format.floatingPoint ? format.bits != 32 && format.bits != 64 : (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32))
        return refuse (Rule::supportedBitDepth, name, format.bits);
    return std::nullopt;
}

// An 80-bit extended float, as AIFF stores its rate; 0 for anything out of range.
double readExtended (juce::InputStream& stream)
{
    const auto exponentAndSign = (int) (juce::uint16) stream.readShortBigEndian();
    const auto mantissa = (juce::uint64) stream.readInt64BigEndian();
    const auto exponent = (exponentAndSign & 0x7fff) - 16383 - 63;
    if (exponent > 1000 || exponent < -1000)
        return 0.0;
    return ((exponentAndSign & 0x8000) != 0 ? -1.0 : 1.0) * std::ldexp ((double) mantissa, exponent);
}

bool named (const char* id, const char* name) { return std::memcmp (id, name, 4) == 0; }

// A recorder that streams a WAV and cannot go back writes one of these for a size it never knew.
bool isStreamedSize (juce::int64 size) { return size == 0 || size == 0xffffffff; }

constexpr int waveFormatFloat = 3;
constexpr int waveFormatExtensible = 0xfffe;

struct Header
{
    std::optional<Format> declared;
    bool chunksInsideFile = true;
    // Samples that follow a sample chunk of size zero read as chunks of nonsense sizes: the size
    // is the fault to name.
    bool sampleChunkEmpty = false;
    // Where the samples lie, as the chunks say (a streamed WAV's: up to the file's end).
    juce::int64 samplesStart = 0, samplesBytes = 0;
    // An AIFF's count of frames, which the framework reads as a signed number.
    std::optional<juce::int64> aiffFrames;
    // The offsets of a streamed WAV's form and sample chunk sizes, which the framework's reader
    // needs written out.
    std::optional<juce::int64> streamedFormSizeAt, streamedSamplesSizeAt;
};

/** Walks the chunks of a RIFF or RF64 WAV or an AIFF file: what the header declares, to say why
    the framework refused a file, and whether every chunk lies inside the file. The framework's
    readers fill a cut file's missing samples with silence and report success, and size some
    allocations by a chunk's declared length, so a file with a chunk reaching past its end goes no
    further. No value for any other kind of file. */
std::optional<Header> readHeader (juce::InputStream& stream)
{
    Header header;
    const auto totalBytes = stream.getTotalLength();
    char form[4], kind[4];
    if (stream.read (form, 4) != 4)
        return std::nullopt;
    const auto bigEndian = named (form, "FORM");
    const auto rf64 = named (form, "RF64");
    if (! bigEndian && ! rf64 && ! named (form, "RIFF"))
        return std::nullopt;
    auto formSize = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
    if (stream.read (kind, 4) != 4)
        return std::nullopt;
    if (bigEndian ? ! (named (kind, "AIFF") || named (kind, "AIFC")) : ! named (kind, "WAVE"))
        return std::nullopt;
    if (! bigEndian && ! rf64 && isStreamedSize (formSize))
    {
        header.streamedFormSizeAt = 4;
        formSize = totalBytes - 8;
    }

    // RF64 writes its form's and its sample chunk's true sizes into a first chunk, as the framework
    // reads them, and all ones in their own places.
    juce::int64 rf64DataSize = 0;
    if (rf64)
    {
        char id[4];
        if (stream.read (id, 4) != 4 || ! named (id, "ds64"))
            return std::nullopt;
        const auto length = (juce::int64) (juce::uint32) stream.readInt();
        if (length < 28)
            return std::nullopt;
        const auto chunkEnd = stream.getPosition() + length + (length & 1);
        formSize = stream.readInt64();
        rf64DataSize = stream.readInt64();
        if (formSize < 0 || rf64DataSize < 0)
            return std::nullopt;
        // Sizes past the file's end are only ever compared with it, and must not overflow.
        formSize = std::min (formSize, totalBytes);
        rf64DataSize = std::min (rf64DataSize, totalBytes);
        stream.setPosition (chunkEnd);
    }

    // The walk follows the framework's readers: from chunk to chunk while the position is before
    // the form's declared end; where the file ends first, too few bytes for a chunk's header read
    // as zeros, which are harmless.
    const auto end = std::min (totalBytes, 8 + formSize);
    for (auto position = stream.getPosition(); position < end && position + 8 <= totalBytes;)
    {
        char id[4];
        stream.setPosition (position);
        stream.read (id, 4);
        auto size = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        const auto body = position + 8;
        const auto isSamples = named (id, bigEndian ? "SSND" : "data");
        if (rf64 && isSamples && rf64DataSize > 0)
            size = rf64DataSize;
        else if (! bigEndian && ! rf64 && isSamples && isStreamedSize (size))
        {
            // The streamed samples run to the file's end, where nothing else can follow them.
            header.streamedSamplesSizeAt = position + 4;
            size = totalBytes - body;
        }
        // An AIFF sample chunk starts with 8 bytes of offset and block size.
        if (bigEndian && isSamples && size <= 8)
            header.sampleChunkEmpty = true;
        // A missing pad byte after an odd-sized last chunk is a common writer's slip, and harmless.
        if (body + size > totalBytes)
        {
            header.chunksInsideFile = false;
            break;
        }

        if (isSamples)
        {
            header.samplesStart = body + (bigEndian ? 8 : 0);
            header.samplesBytes = std::max<juce::int64> (0, size - (bigEndian ? 8 : 0));
        }
        if (! header.declared && ! bigEndian && named (id, "fmt "))
        {
            Format format;
            const auto tag = (int) (juce::uint16) stream.readShort();
            format.channels = (juce::uint16) stream.readShort();
            format.sampleRate = (juce::uint32) stream.readInt();
            stream.skipNextBytes (6);
            format.bits = (juce::uint16) stream.readShort();
            // An extensible format names its kind in the first two bytes of its subformat.
            auto kindOfSamples = tag;
            if (tag == waveFormatExtensible && size >= 40)
            {
                stream.skipNextBytes (8);
                kindOfSamples = (juce::uint16) stream.readShort();
            }
            format.floatingPoint = kindOfSamples == waveFormatFloat;
            header.declared = format;
        }
        else if (! header.declared && bigEndian && named (id, "COMM"))
        {
            Format format;
            format.channels = (juce::uint16) stream.readShortBigEndian();
            header.aiffFrames = (juce::int64) (juce::uint32) stream.readIntBigEndian();
            format.bits = (juce::uint16) stream.readShortBigEndian();
            format.sampleRate = readExtended (stream);
            header.declared = format;
        }
        // The WAV reader pads by the chunk's size, the AIFF reader by the position it ends at.
        const auto chunkEnd = body + size;
        position = bigEndian ? chunkEnd + (chunkEnd & 1) : chunkEnd + (size & 1);
    }
    return header;
}

std::atomic<int> numDecodes { 0 };

struct Decoded
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    Format format;
};

// The framework reads no 64-bit float WAV: its samples are little-endian doubles, rounded here to
// the nearest float; a finite one beyond the floats is held at their largest, which is then too
// large to be sound, as it is.
juce::AudioBuffer<float> readDoubles (const void* data, const Header& header, int numChannels, int numFrames)
{
    juce::AudioBuffer<float> samples (numChannels, numFrames);
    const auto* bytes = static_cast<const char*> (data) + header.samplesStart;
    for (int frame = 0; frame < numFrames; ++frame)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto bits = juce::ByteOrder::littleEndianInt64 (bytes + 8 * ((size_t) frame * (size_t) numChannels + (size_t) channel));
            double sample;
            std::memcpy (&sample, &bits, sizeof (sample));
            constexpr auto largest = (double) std::numeric_limits<float>::max();
            samples.setSample (channel, frame, (float) (std::isfinite (sample) ? std::clamp (sample, -largest, largest) : sample));
        }
    return samples;
}

// The samples' own rules, the same for a file and a stored copy.
Result accept (Decoded decoded, const juce::String& name)
{
    ++numDecodes;
    const auto& samples = decoded.samples;
    auto peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const auto sample = samples.getSample (channel, i);
            if (! std::isfinite (sample))
                return refuse (Rule::finiteSamples, name);
            peak = std::max (peak, std::abs (sample));
        }
    // Zeros and denormals, which the audio thread flushes to zero.
    if (peak < std::numeric_limits<float>::min())
        return refuse (Rule::hasSound, name);
    // Resampling to a higher rate adds samples, and energy with them: headroom for sixteen times
    // as many, so that no rate makes an accepted response's energy overflow into silence.
    constexpr float resamplingHeadroom = 16.0f;
    if (! std::isfinite (ImpulseResponse::largestEnergy (samples) * resamplingHeadroom))
        return refuse (Rule::samplesOfSoundSize, name);

    return Audio { name, std::move (decoded.samples), decoded.sampleRate, decoded.format.bits, decoded.format.floatingPoint };
}

Result decodeBytes (const void* data, size_t size, const juce::String& name)
{
    if (size == 0)
        return refuse (Rule::hasBytes, name);

    const auto header = [&]
    {
        juce::MemoryInputStream stream (data, size, false);
        return readHeader (stream);
    }();
    if (! header)
        return refuse (Rule::isReadableAudio, name);
    if (header->sampleChunkEmpty)
        return refuse (Rule::hasAudio, name);
    if (! header->chunksInsideFile)
        return refuse (Rule::isWhole, name);

    if (header->declared && header->declared->floatingPoint && header->declared->bits == 64)
    {
        const auto& format = *header->declared;
        if (const auto refusal = checkFormat (format, name))
            return *refusal;
        const auto frames = header->samplesBytes / (8 * format.channels);
        if (const auto refusal = checkDeclared (format.sampleRate, format.channels, frames, name))
            return *refusal;
        return accept ({ readDoubles (data, *header, format.channels, (int) frames), format.sampleRate, format }, name);
    }

    // A streamed WAV's sizes are written out in a copy, as the framework's reader needs them.
    juce::MemoryBlock withSizes;
    if (header->streamedFormSizeAt || header->streamedSamplesSizeAt)
    {
        withSizes.replaceAll (data, size);
        const auto writeSize = [&withSizes] (juce::int64 offset, juce::int64 value)
        {
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
            std::memcpy (withSizes.begin() + offset, &littleEndian, 4);
        };
        if (header->streamedFormSizeAt)
            writeSize (*header->streamedFormSizeAt, (juce::int64) size - 8);
        if (header->streamedSamplesSizeAt)
            writeSize (*header->streamedSamplesSizeAt, header->samplesBytes);
        data = withSizes.getData();
    }

    const auto reader = ImpulseResponse::createReader (std::make_unique<juce::MemoryInputStream> (data, size, false));
    if (reader == nullptr)
    {
        if (header->declared)
            if (const auto refusal = checkFormat (*header->declared, name))
                return *refusal;
        return refuse (Rule::isReadableAudio, name);
    }

    // Both headers hold these counts in 16 bits, which the framework widens as signed numbers.
    const Format format { reader->sampleRate, (juce::uint16) reader->numChannels, (juce::uint16) reader->bitsPerSample, reader->usesFloatingPointData };
    if (const auto refusal = checkFormat (format, name))
        return *refusal;
    // An AIFF's frames are an unsigned count, which the framework may have read as negative.
    const auto frames = header->aiffFrames.value_or (reader->lengthInSamples);
    if (const auto refusal = checkDeclared (format.sampleRate, format.channels, frames, name))
        return *refusal;
    // The framework pads an AIFF that declares more frames than its sample chunk holds with silence.
    if (header->aiffFrames && frames * format.channels * (format.bits / 8) > header->samplesBytes)
        return refuse (Rule::isWhole, name);

    return accept ({ ImpulseResponse::decode (*reader), reader->sampleRate, format }, name);
}

// What says a file is still the one that was opened: its size, its time, and where it lies.
struct Identity
{
    juce::int64 numBytes = 0, modified = 0;
    std::uint64_t device = 0, node = 0;
    bool operator== (const Identity&) const = default;
};

#if JUCE_WINDOWS
std::optional<Identity> identityOf (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;
    return Identity { file.getSize(), file.getLastModificationTime().toMilliseconds() };
}
#else
Identity identityOf (const struct stat& status)
{
   #if JUCE_MAC
    const auto& modified = status.st_mtimespec;
   #else
    const auto& modified = status.st_mtim;
   #endif
    return { (juce::int64) status.st_size, (juce::int64) modified.tv_sec * 1000000000 + modified.tv_nsec, (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };
}

std::optional<Identity> identityOf (const juce::File& file)
{
    struct stat status {};
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return std::nullopt;
    return identityOf (status);
}

/** An ordinary file's bytes through its descriptor. A read that fails ends the stream, which its
    reader then finds short. */
class DescriptorStream final : public juce::InputStream
{
public:
    DescriptorStream (int openDescriptor, juce::int64 size) : descriptor (openDescriptor), numBytes (size) {}
    ~DescriptorStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return numBytes; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int maxBytes) override
    {
        auto got = ::read (descriptor, destination, (size_t) std::max (0, maxBytes));
        while (got < 0 && errno == EINTR)
            got = ::read (descriptor, destination, (size_t) std::max (0, maxBytes));
        if (got <= 0)
        {
            ended = true;
            return 0;
        }
        position += got;
        return (int) got;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
            return false;
        position = newPosition;
        ended = false;
        return true;
    }

private:
    const int descriptor;
    const juce::int64 numBytes;
    juce::int64 position = 0;
    bool ended = false;
};
#endif
} // namespace

namespace UserImpulseFile
{
Refusal refuse (Rule rule, const juce::String& fileName, double value)
{
    return { rule, messageFor (rule, fileName, value) };
}

std::optional<Refusal> checkDeclared (double sampleRate, juce::int64 numChannels, juce::int64 lengthInSamples, const juce::String& fileName)
{
    if (const auto refusal = checkLayout (sampleRate, numChannels, fileName))
        return refusal;
    if (lengthInSamples <= 0)
        return refuse (Rule::hasAudio, fileName);
    if (const auto seconds = (double) lengthInSamples / sampleRate; seconds > longestSeconds)
        return refuse (Rule::atMostThirtySeconds, fileName, seconds);
    return std::nullopt;
}

std::unique_ptr<juce::InputStream> openOrdinaryFile (const juce::File& file)
{
#if JUCE_WINDOWS
    auto stream = std::make_unique<juce::FileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
#else
    // Opened without waiting for a writer, as a pipe put in the file's place would make it wait.
    const auto looked = identityOf (file);
    if (! looked)
        return nullptr;
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode) || identityOf (status) != *looked)
    {
        ::close (descriptor);
        return nullptr;
    }
    return std::make_unique<DescriptorStream> (descriptor, (juce::int64) status.st_size);
#endif
}

// The file is read once, whole, in chunks that let a cancel or the deadline end it: its hash and
// its samples then come from the same bytes. A device or a pipe is never opened, as it could give
// bytes for ever or wait for a writer.
std::variant<juce::MemoryBlock, Refusal> readBytes (const juce::File& file, const ReadLimits& limits, const Opener& open)
{
    const auto name = file.getFileName();
    std::error_code error;
    const auto status = std::filesystem::status (toFilesystemPath (file), error);
    if (error == std::errc::filename_too_long)
        return refuse (Rule::pathFitsTheSystem, name, file.getFullPathName().length());
    if (std::filesystem::is_directory (status))
        return refuse (Rule::isFile, name);
    if (! std::filesystem::exists (status))
        return refuse (Rule::opens, name);
    if (! std::filesystem::is_regular_file (status))
        return refuse (Rule::isOrdinaryFile, name);
    const auto before = identityOf (file);
    if (! before)
        return refuse (Rule::opens, name);
    if (before->numBytes > largestFileBytes)
        return refuse (Rule::plausibleFileSize, name, std::round ((double) before->numBytes / (1 << 20)));
    const auto stream = open (file);
    if (stream == nullptr)
        return refuse (Rule::opens, name);

    constexpr int chunkBytes = 1 << 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (limits.longestSeconds);
    // One byte more than the file held when it was looked at shows that it grew.
    juce::MemoryBlock bytes ((size_t) before->numBytes + 1);
    size_t numRead = 0;
    while (numRead < bytes.getSize())
    {
        if (limits.cancelled != nullptr && limits.cancelled->load())
            return refuse (Rule::readUncancelled, name);
        if (std::chrono::steady_clock::now() > deadline)
            return refuse (Rule::readInTime, name, limits.longestSeconds);
        const auto got = stream->read (bytes.begin() + numRead, (int) std::min ((size_t) chunkBytes, bytes.getSize() - numRead));
        if (got < 0)
            return refuse (Rule::opens, name);
        if (got == 0 && stream->isExhausted())
            break;
        numRead += (size_t) got;
    }
    if (numRead != (size_t) before->numBytes || identityOf (file) != before)
        return refuse (Rule::unchangedWhileRead, name);
    bytes.setSize (numRead);
    return bytes;
}

Result read (const juce::File& file, const ReadLimits& limits, const Opener& open)
{
    auto bytes = readBytes (file, limits, open);
    if (const auto* refusal = std::get_if<Refusal> (&bytes))
        return *refusal;
    const auto& block = std::get<juce::MemoryBlock> (bytes);
    auto result = decode (block.getData(), block.getSize(), file.getFileName());
    if (auto* audio = std::get_if<Audio> (&result))
        audio->source = { file, (juce::int64) block.getSize(), ResponseLibrary::hashOf (block.getData(), block.getSize()) };
    return result;
}

Result decode (const void* data, size_t size, const juce::String& fileName)
{
    return decodeBytes (data, size, fileName);
}

juce::String shownName (const juce::String& name)
{
    // Line breaks and the bidirectional controls, which would reverse or reorder the text after them.
    const auto isControl = [] (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x061c || c == 0x200e || c == 0x200f
               || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    };
    constexpr int longestName = 255;
    juce::String shown;
    for (auto character = name.getCharPointer(); ! character.isEmpty() && shown.length() < longestName;)
        if (const auto c = character.getAndAdvance(); ! isControl (c))
            shown += juce::String::charToString (c);
    return shown;
}

int getNumDecodes() noexcept { return numDecodes.load(); }
} // namespace UserImpulseFile
