#include "UserImpulseFile.h"

#include "FileWriting.h"
#include "ResponseLibrary.h"
#include "dsp/ImpulseResponse.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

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
        case Rule::isOrdinaryFile:
            return quoted + " is not an ordinary file (a device, a pipe or a socket): choose a WAV or AIFF file.";
        case Rule::plausibleFileSize:
            return quoted + " is " + number + " MiB: larger than any impulse response the plug-in takes (30 s of four 32-bit channels at 768 kHz is 352 MiB).";
        case Rule::opens:
            return quoted + " cannot be opened: it is missing, or you may not read it.";
        case Rule::hasBytes:
            return quoted + " is empty: it holds no bytes at all.";
        case Rule::isReadableAudio:
            return quoted + " is not an audio file the plug-in reads: use an uncompressed WAV or AIFF file (FLAC, MP3 and other compressed formats are not read).";
        case Rule::plausibleSampleRate:
            return quoted + " is damaged: its header gives a sample rate of " + number + " Hz, outside 1 Hz to 768 kHz.";
        case Rule::plausibleChannelCount:
            return quoted + " is damaged: its header gives " + number + " channels.";
        case Rule::supportedBitDepth:
            return quoted + " has samples of a kind the plug-in does not read (" + number + " bits): use 16, 24 or 32-bit integer, or 32-bit float samples.";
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
        case Rule::hasSound:
            return quoted + " holds no sound: every sample is silent.";
        case Rule::intactStoredCopy:
            return "The copy of " + quoted + " saved with this project or preset is damaged: the space plays its built-in response.";
        case Rule::copyHoldsWhatItDeclares:
            return "The copy of " + quoted + " saved with this project or preset does not hold the audio it declares: the space plays its built-in response.";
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

std::optional<Refusal> checkFormat (const Format& format, const juce::String& name)
{
    const auto refuse = [&] (Rule rule, double value) { return UserImpulseFile::refuse (rule, name, value); };
    if (! (format.sampleRate >= 1.0 && format.sampleRate <= highestSampleRate))
        return refuse (Rule::plausibleSampleRate, format.sampleRate);
    if (format.channels < 1 || format.channels > mostPlausibleChannels)
        return refuse (Rule::plausibleChannelCount, format.channels);
    if (format.floatingPoint ? format.bits != 32 : (format.bits != 16 && format.bits != 24 && format.bits != 32))
        return refuse (Rule::supportedBitDepth, format.bits);
    if (format.channels > 2 && format.channels != ImpulseResponse::trueStereoChannels)
        return refuse (Rule::oneTwoOrFourChannels, format.channels);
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

struct Header
{
    std::optional<Format> declared;
    bool chunksInsideFile = true;
    // Samples that follow a sample chunk of size zero read as chunks of nonsense sizes: the size
    // is the fault to name.
    bool sampleChunkEmpty = false;
};

/** Walks the chunks of a RIFF or RF64 WAV or an AIFF file: what the header declares, to say why
    the framework refused a file, and whether every chunk lies inside the file. The framework's
    readers fill a cut file's missing samples with silence and report success, and size some
    allocations by a chunk's declared length, so a file with a chunk reaching past its end goes no
    further. No value for any other kind of file. */
std::optional<Header> readHeader (juce::InputStream& stream)
{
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

    Header header;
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
        if (rf64 && named (id, "data") && rf64DataSize > 0)
            size = rf64DataSize;
        const auto body = position + 8;
        // An AIFF sample chunk starts with 8 bytes of offset and block size.
        if (named (id, bigEndian ? "SSND" : "data") && size <= (bigEndian ? 8 : 0))
            header.sampleChunkEmpty = true;
        // A missing pad byte after an odd-sized last chunk is a common writer's slip, and harmless.
        if (body + size > totalBytes)
        {
            header.chunksInsideFile = false;
            break;
        }

        if (! header.declared && ! bigEndian && named (id, "fmt "))
        {
            Format format;
            format.floatingPoint = (juce::uint16) stream.readShort() == 3;
            format.channels = (juce::uint16) stream.readShort();
            format.sampleRate = (juce::uint32) stream.readInt();
            stream.skipNextBytes (6);
            format.bits = (juce::uint16) stream.readShort();
            header.declared = format;
        }
        else if (! header.declared && bigEndian && named (id, "COMM"))
        {
            Format format;
            format.channels = (juce::uint16) stream.readShortBigEndian();
            stream.skipNextBytes (4);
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

Result decodeStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    const auto refuse = [&] (Rule rule, double value = 0.0) { return UserImpulseFile::refuse (rule, name, value); };
    if (stream == nullptr)
        return refuse (Rule::opens);
    if (stream->getTotalLength() == 0)
        return refuse (Rule::hasBytes);

    const auto header = readHeader (*stream);
    if (! header)
        return refuse (Rule::isReadableAudio);
    if (header->sampleChunkEmpty)
        return refuse (Rule::hasAudio);
    if (! header->chunksInsideFile)
        return refuse (Rule::isWhole);

    stream->setPosition (0);
    const auto reader = ImpulseResponse::createReader (std::move (stream));
    if (reader == nullptr)
    {
        if (header->declared)
            if (const auto refusal = checkFormat (*header->declared, name))
                return *refusal;
        return refuse (Rule::isReadableAudio);
    }

    // Both headers hold these counts in 16 bits, which the framework widens as signed numbers.
    const Format format { reader->sampleRate, (juce::uint16) reader->numChannels, (juce::uint16) reader->bitsPerSample, reader->usesFloatingPointData };
    if (const auto refusal = checkFormat (format, name))
        return *refusal;
    if (reader->lengthInSamples <= 0)
        return refuse (Rule::hasAudio);
    const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
    if (seconds > longestSeconds)
        return refuse (Rule::atMostThirtySeconds, seconds);

    auto samples = ImpulseResponse::decode (*reader);
    ++numDecodes;
    auto peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const auto sample = samples.getSample (channel, i);
            if (! std::isfinite (sample))
                return refuse (Rule::finiteSamples);
            peak = std::max (peak, std::abs (sample));
        }
    // Zeros and denormals, which the audio thread flushes to zero.
    if (peak < std::numeric_limits<float>::min())
        return refuse (Rule::hasSound);

    return Audio { name, std::move (samples), reader->sampleRate, (int) reader->bitsPerSample, reader->usesFloatingPointData };
}
} // namespace

namespace UserImpulseFile
{
Refusal refuse (Rule rule, const juce::String& fileName, double value)
{
    return { rule, messageFor (rule, fileName, value) };
}

// The file is read once, whole: its hash and its samples then come from the same bytes. A device
// or a pipe is never opened, as it could give bytes for ever or wait for a writer.
Result read (const juce::File& file)
{
    const auto name = file.getFileName();
    std::error_code error;
    const auto status = std::filesystem::status (toFilesystemPath (file), error);
    if (std::filesystem::is_directory (status))
        return refuse (Rule::isFile, name);
    if (! std::filesystem::exists (status))
        return refuse (Rule::opens, name);
    if (! std::filesystem::is_regular_file (status))
        return refuse (Rule::isOrdinaryFile, name);
    const auto numBytes = file.getSize();
    if (numBytes > largestFileBytes)
        return refuse (Rule::plausibleFileSize, name, std::round ((double) numBytes / (1 << 20)));

    juce::MemoryBlock bytes;
    if (juce::FileInputStream stream (file); ! stream.openedOk() || stream.readIntoMemoryBlock (bytes, (ssize_t) numBytes + 1) != (size_t) numBytes)
        return refuse (Rule::opens, name);

    auto result = decode (bytes.getData(), bytes.getSize(), name);
    if (auto* audio = std::get_if<Audio> (&result))
        audio->source = { file, numBytes, ResponseLibrary::hashOf (bytes.getData(), bytes.getSize()) };
    return result;
}

Result decode (const void* data, size_t size, const juce::String& fileName)
{
    return decodeStream (std::make_unique<juce::MemoryInputStream> (data, size, false), fileName);
}

juce::String shownName (const juce::String& name)
{
    constexpr int longestName = 255;
    juce::String shown;
    for (auto character = name.getCharPointer(); ! character.isEmpty() && shown.length() < longestName;)
        if (const auto c = character.getAndAdvance(); c >= 0x20 && ! (c >= 0x7f && c <= 0x9f) && c != 0x2028 && c != 0x2029)
            shown += juce::String::charToString (c);
    return shown;
}

int getNumDecodes() noexcept { return numDecodes.load(); }
} // namespace UserImpulseFile
