#include "StoredImpulse.h"

#include "FileWriting.h"
#include "dsp/ImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using UserImpulseFile::Refusal;
using UserImpulseFile::Result;
using UserImpulseFile::Rule;

// The largest WAV a copy of the previous release can be: the longest file at the highest rate, the
// four channels of a true-stereo file in 32-bit samples, and room for its header. A damaged copy
// cannot inflate past it.
constexpr size_t largestWavBytes = (size_t) (UserImpulseFile::longestSeconds * UserImpulseFile::highestSampleRate) * ImpulseResponse::trueStereoChannels * 4 + 4096;
// Room for a WAV's header and chunks beside its samples.
constexpr size_t wavHeaderBytes = 4096;

// The fewest bits of 16, 24 and 32 that hold every sample exactly: an integer of that many bits
// over 2^(bits-1), as the reader decodes it. Anything else stays 32-bit float, a negative zero too,
// which no integer holds.
int storedBits (const UserImpulseFile::Audio& audio)
{
    const auto& samples = audio.samples;
    for (const auto bits : { 16, 24 })
    {
        if (! audio.floatingPoint && audio.bitsPerSample > bits)
            continue;
        const auto scale = std::ldexp (1.0, bits - 1);
        auto exact = true;
        for (int channel = 0; channel < samples.getNumChannels() && exact; ++channel)
        {
            const auto* source = samples.getReadPointer (channel);
            for (int i = 0; i < samples.getNumSamples() && exact; ++i)
            {
                const auto scaled = (double) source[i] * scale;
                exact = scaled == std::floor (scaled) && scaled >= -scale && scaled < scale
                        && ! (source[i] == 0.0f && std::signbit (source[i]));
            }
        }
        if (exact)
            return bits;
    }
    return 32;
}

juce::MemoryBlock writeWav (const UserImpulseFile::Audio& audio)
{
    const auto bits = storedBits (audio);
    const auto& samples = audio.samples;
    const auto numChannels = samples.getNumChannels();
    juce::MemoryBlock wav;
    // The writer owns the stream and completes the header when it is deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::MemoryOutputStream (wav, false), audio.sampleRate, (unsigned int) numChannels, bits, {}, 0));
    jassert (writer != nullptr);

    if (bits == 32)
    {
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }
    else
    {
        // Samples that are 16 or 24-bit integers over 2^(bits-1), exactly, scaled to the writer's
        // left-aligned 32-bit integers, come back bit for bit.
        std::vector<std::vector<int>> integers ((size_t) numChannels, std::vector<int> ((size_t) samples.getNumSamples()));
        std::vector<const int*> channelPointers;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = samples.getReadPointer (channel);
            auto& target = integers[(size_t) channel];
            for (size_t i = 0; i < target.size(); ++i)
                target[i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) source[i] * 2147483648.0));
            channelPointers.push_back (target.data());
        }
        channelPointers.push_back (nullptr);
        writer->write (channelPointers.data(), samples.getNumSamples());
    }
    writer.reset();
    return wav;
}

// Inflates at most largestBytes; nothing when the data holds more, or nothing at all.
std::optional<juce::MemoryBlock> inflate (const void* data, size_t size, size_t largestBytes)
{
    juce::MemoryInputStream compressed (data, size, false);
    juce::GZIPDecompressorInputStream zlib (compressed);
    juce::MemoryBlock inflated;
    juce::MemoryOutputStream out (inflated, false);
    std::array<char, 65536> chunk {};
    while (! zlib.isExhausted())
    {
        const auto read = zlib.read (chunk.data(), (int) std::min (chunk.size(), largestBytes + 1 - out.getDataSize()));
        if (read <= 0)
            break;
        out.write (chunk.data(), (size_t) read);
        if (out.getDataSize() > largestBytes)
            return std::nullopt;
    }
    out.flush();
    if (inflated.isEmpty())
        return std::nullopt;
    return inflated;
}

Result decodeBounded (const void* data, size_t size, const juce::String& fileName, size_t largestBytes, Rule broken)
{
    const auto wav = inflate (data, size, largestBytes);
    if (! wav)
        return UserImpulseFile::refuse (broken, fileName);
    // A copy's refusal names the rule its audio broke, in a file's words.
    return UserImpulseFile::decode (wav->getData(), wav->getSize(), fileName);
}

// What a copy says it holds, which bounds the work of reading it.
struct Declared
{
    juce::int64 lengthInSamples = 0;
    int numChannels = 0;
    double sampleRate = 0.0;

    juce::int64 numSamples() const { return lengthInSamples * numChannels; }
};

// The rules a file's header obeys, in a file's words.
std::optional<Refusal> refusalOf (const Declared& declared, const juce::String& fileName)
{
    return UserImpulseFile::checkDeclared (declared.sampleRate, declared.numChannels, declared.lengthInSamples, fileName);
}

// The previous release declared nothing beside its WAV, whose header then says what it holds.
std::optional<Declared> declaredByWav (const StoredImpulse::Copy& copy)
{
    constexpr int headerBytes = 65536;
    juce::MemoryOutputStream compressed;
    if (! juce::Base64::convertFromBase64 (compressed, copy.audioText.substring (0, headerBytes / 3 * 4)))
        return std::nullopt;
    juce::MemoryInputStream compressedStream (compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream zlib (compressedStream);
    juce::MemoryBlock header;
    zlib.readIntoMemoryBlock (header, headerBytes);
    if (header.isEmpty())
        return std::nullopt;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (header, true), true));
    if (reader == nullptr)
        return std::nullopt;
    return Declared { reader->lengthInSamples, (int) reader->numChannels, reader->sampleRate };
}

// What the copy says it holds, whether or not it could be.
std::optional<Declared> statedBy (const StoredImpulse::Copy& copy)
{
    return copy.lengthInSamples > 0 ? std::optional<Declared> ({ copy.lengthInSamples, copy.numChannels, copy.sampleRate })
                                    : (copy.isEmbedded() ? declaredByWav (copy) : std::nullopt);
}

std::optional<Declared> declaredBy (const StoredImpulse::Copy& copy)
{
    const auto declared = statedBy (copy);
    return declared && ! refusalOf (*declared, {}) ? declared : std::nullopt;
}

// A WAV keeps whole hertz only: a copy of an AIFF file at a fractional rate reads back rounded.
bool holds (const UserImpulseFile::Audio& audio, const Declared& declared)
{
    return audio.samples.getNumSamples() == declared.lengthInSamples && audio.samples.getNumChannels() == declared.numChannels
           && std::abs (audio.sampleRate - declared.sampleRate) < 1.0;
}

Result fromEmbedded (const StoredImpulse::Copy& copy, const Declared& declared, const juce::String& fileName)
{
    // No WAV of these samples is larger than 32 bits each and its header; zlib makes incompressible
    // data larger by a thousandth and base 64 by a third.
    const auto largestWav = (size_t) declared.numSamples() * 4 + wavHeaderBytes;
    if ((size_t) copy.audioText.length() > (largestWav + largestWav / 500 + 1024) / 3 * 4 + 4)
        return UserImpulseFile::refuse (Rule::copyHoldsWhatItDeclares, fileName);

    juce::MemoryOutputStream compressed;
    if (! juce::Base64::convertFromBase64 (compressed, copy.audioText))
        return UserImpulseFile::refuse (Rule::intactStoredCopy, fileName);
    auto result = decodeBounded (compressed.getData(), compressed.getDataSize(), fileName, largestWav, Rule::copyHoldsWhatItDeclares);
    if (const auto* audio = std::get_if<UserImpulseFile::Audio> (&result); audio != nullptr && ! holds (*audio, declared))
        return UserImpulseFile::refuse (Rule::copyHoldsWhatItDeclares, fileName);
    return result;
}

// The file's bytes, when it is an ordinary file of that size, read as a user's file is: a folder,
// a device or a pipe is never opened, and a file of another size is not read.
std::optional<juce::MemoryBlock> readBytes (const juce::File& file, juce::int64 numBytes, const UserImpulseFile::ReadLimits& limits = {})
{
    if (file.getSize() != numBytes)
        return std::nullopt;
    auto read = UserImpulseFile::readBytes (file, limits);
    auto* bytes = std::get_if<juce::MemoryBlock> (&read);
    if (bytes == nullptr || (juce::int64) bytes->getSize() != numBytes)
        return std::nullopt;
    return std::move (*bytes);
}

// The file at the copy's path, then the library's copy, when its bytes have the copy's hash and
// decode to what the copy declares. A file found at its path is kept in the library too, so that
// the project still opens once it moves.
Result fromReference (const StoredImpulse::Copy& copy, const Declared& declared, const juce::String& fileName, const ResponseLibrary& library,
                      const UserImpulseFile::ReadLimits& limits)
{
    if (! ResponseLibrary::isHash (copy.contentHash) || copy.numBytes <= 0 || copy.numBytes > UserImpulseFile::largestFileBytes)
        return UserImpulseFile::refuse (Rule::intactStoredCopy, fileName);

    const auto atPath = juce::File::isAbsolutePath (copy.filePath) ? std::optional<juce::File> (juce::File (copy.filePath)) : std::nullopt;
    for (const auto& candidate : { atPath, library.find (copy.contentHash) })
    {
        if (! candidate)
            continue;
        const auto fileBytes = readBytes (*candidate, copy.numBytes, limits);
        if (! fileBytes || ResponseLibrary::hashOf (fileBytes->getData(), fileBytes->getSize()) != copy.contentHash)
            continue;
        auto result = UserImpulseFile::decode (fileBytes->getData(), fileBytes->getSize(), fileName);
        auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
        if (audio == nullptr || ! holds (*audio, declared))
            continue;
        audio->source = { *candidate, copy.numBytes, copy.contentHash };
        library.keep (fileBytes->getData(), fileBytes->getSize(), copy.contentHash);
        return result;
    }
    return UserImpulseFile::refuse (Rule::referencedFileFound, fileName);
}

juce::String encodedText (const UserImpulseFile::Audio& decoded)
{
    const auto compressed = StoredImpulse::encode (decoded);
    return juce::Base64::toBase64 (compressed.getData(), compressed.getSize());
}

juce::int64 storedBytes (const UserImpulseFile::Audio& decoded)
{
    return (juce::int64) decoded.samples.getNumChannels() * decoded.samples.getNumSamples() * storedBits (decoded) / 8;
}
} // namespace

namespace StoredImpulse
{
juce::MemoryBlock encode (const UserImpulseFile::Audio& decoded)
{
    const auto wav = writeWav (decoded);
    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream compressedStream (compressed, false);
        juce::GZIPCompressorOutputStream zlib (compressedStream);
        zlib.write (wav.getData(), wav.getSize());
    }
    return compressed;
}

UserImpulseFile::Result decode (const void* data, size_t size, const juce::String& fileName)
{
    return decodeBounded (data, size, fileName, largestWavBytes, Rule::intactStoredCopy);
}

Copy toCopy (const UserImpulseFile::Audio& decoded, size_t embeddedElsewhere, const ResponseLibrary& library, const UserImpulseFile::ReadLimits& limits)
{
    const auto& source = decoded.source;
    Copy copy { decoded.fileName, {}, source.file.getFullPathName(), source.numBytes, decoded.samples.getNumSamples(),
                decoded.sampleRate, decoded.samples.getNumChannels(), source.hash };
    const auto budgetLeft = embeddingBudget - std::min (embeddedElsewhere, embeddingBudget);
    // zlib seldom halves audio and base 64 adds a third: samples taking more than three times what
    // is left cannot fit, and are not worth encoding to find out.
    if (source.hash.isEmpty() || storedBytes (decoded) <= (juce::int64) budgetLeft * 3)
        if (auto text = encodedText (decoded); source.hash.isEmpty() || (size_t) text.length() <= budgetLeft)
        {
            copy.audioText = std::move (text);
            return copy;
        }

    // The library keeps what the state only refers to; a copy it cannot keep still plays from its path.
    if (const auto fileBytes = readBytes (source.file, source.numBytes, limits))
        if (ResponseLibrary::hashOf (fileBytes->getData(), fileBytes->getSize()) == source.hash)
            library.keep (fileBytes->getData(), fileBytes->getSize(), source.hash);
    return copy;
}

juce::ValueTree toTree (int spaceIndex, const Copy& copy)
{
    juce::ValueTree child (type, { { space, spaceIndex }, { file, copy.fileName } });
    if (copy.contentHash.isNotEmpty())
    {
        child.setProperty (path, copy.filePath, nullptr);
        child.setProperty (bytes, copy.numBytes, nullptr);
        child.setProperty (hash, copy.contentHash, nullptr);
    }
    if (copy.lengthInSamples > 0)
    {
        child.setProperty (length, copy.lengthInSamples, nullptr);
        child.setProperty (rate, copy.sampleRate, nullptr);
        child.setProperty (channels, copy.numChannels, nullptr);
    }
    if (copy.isEmbedded())
        child.setProperty (audio, copy.audioText, nullptr);
    return child;
}

juce::ValueTree toTree (int spaceIndex, const UserImpulseFile::Audio& decoded)
{
    return toTree (spaceIndex, toCopy (decoded));
}

std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces)
{
    if (! child.hasType (type) || ! child.hasProperty (file) || ! (child.hasProperty (audio) || child.hasProperty (hash)))
        return std::nullopt;
    return readSpace (child, numSpaces);
}

std::optional<int> readSpace (const juce::ValueTree& child, int numSpaces)
{
    const auto& stored = child.getProperty (space);
    const auto text = stored.toString();
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 2)
        return std::nullopt;
    const auto index = text.getIntValue();
    return index < numSpaces ? std::optional<int> (index) : std::nullopt;
}

Copy copyOf (const juce::ValueTree& child)
{
    // Numbers as stored; a state's nonsense is refused when the copy is read.
    const auto number = [&child] (const juce::Identifier& name) { return child.getProperty (name).toString().getLargeIntValue(); };
    return { child.getProperty (file).toString(), child.getProperty (audio).toString(), child.getProperty (path).toString(),
             number (bytes), number (length), child.getProperty (rate).toString().getDoubleValue(),
             (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), number (channels)), child.getProperty (hash).toString() };
}

UserImpulseFile::Result fromCopy (const Copy& copy, const ResponseLibrary& library, const UserImpulseFile::ReadLimits& limits)
{
    const auto fileName = UserImpulseFile::shownName (copy.fileName);
    const auto declared = statedBy (copy);
    if (! declared)
        return UserImpulseFile::refuse (Rule::intactStoredCopy, fileName);
    if (const auto refusal = refusalOf (*declared, fileName))
        return *refusal;
    return copy.isEmbedded() ? fromEmbedded (copy, *declared, fileName) : fromReference (copy, *declared, fileName, library, limits);
}

std::vector<size_t> toKeepInLibrary (std::span<const Copy> copies)
{
    size_t embedded = 0;
    std::vector<size_t> withoutFile;
    for (size_t index = 0; index < copies.size(); ++index)
    {
        embedded += (size_t) copies[index].audioText.length();
        if (copies[index].isEmbedded() && copies[index].contentHash.isEmpty())
            withoutFile.push_back (index);
    }
    std::ranges::sort (withoutFile, std::greater(), [&copies] (size_t index) { return copies[index].audioText.length(); });

    std::vector<size_t> kept;
    for (const auto index : withoutFile)
    {
        if (embedded <= embeddingBudget)
            break;
        embedded -= (size_t) copies[index].audioText.length();
        kept.push_back (index);
    }
    return kept;
}

std::optional<Copy> toReference (const Copy& embedded, const juce::AudioBuffer<float>& samples, double sampleRate, const ResponseLibrary& library)
{
    // The samples are only read: the buffer refers to them rather than copy them.
    const UserImpulseFile::Audio decoded { embedded.fileName,
                                           juce::AudioBuffer<float> (const_cast<float* const*> (samples.getArrayOfReadPointers()), samples.getNumChannels(), samples.getNumSamples()),
                                           sampleRate };
    const auto wav = writeWav (decoded);
    const auto contentHash = ResponseLibrary::hashOf (wav.getData(), wav.getSize());
    if (! library.keep (wav.getData(), wav.getSize(), contentHash))
        return std::nullopt;
    return Copy { embedded.fileName, {}, embedded.filePath, (juce::int64) wav.getSize(), samples.getNumSamples(), sampleRate, samples.getNumChannels(), contentHash };
}

std::optional<UserImpulseFile::Refusal> refuseOversized (std::span<const Copy> copies)
{
    juce::int64 numSamples = 0;
    for (const auto& copy : copies)
        if (const auto declared = declaredBy (copy))
            numSamples += declared->numSamples();
    const auto mebibytes = (double) numSamples * (double) sizeof (float) / (1 << 20);
    if (mebibytes <= (double) UserImpulseFile::mostMebibytesToPrepare)
        return std::nullopt;
    return UserImpulseFile::refuse (Rule::stateFitsInMemory, {}, std::ceil (mebibytes));
}
} // namespace StoredImpulse
