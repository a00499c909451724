#include "StoredImpulse.h"

#include "dsp/ImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The largest WAV a valid copy can be: the longest file at the highest rate, the four channels of
// a true-stereo file in 32-bit samples, and room for its header. A damaged copy cannot inflate
// past it.
constexpr size_t largestWavBytes = (size_t) (UserImpulseFile::longestSeconds * UserImpulseFile::highestSampleRate) * ImpulseResponse::trueStereoChannels * 4 + 4096;

int storedBits (const UserImpulseFile::Audio& audio)
{
    return ! audio.floatingPoint && (audio.bitsPerSample == 16 || audio.bitsPerSample == 24) ? audio.bitsPerSample : 32;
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
        // Samples decoded from 16 or 24-bit integers are those integers over 2^(bits-1), exactly;
        // scaled to the writer's left-aligned 32-bit integers they come back bit for bit.
        std::vector<std::vector<int>> integers ((size_t) numChannels, std::vector<int> ((size_t) samples.getNumSamples()));
        std::vector<const int*> channels;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = samples.getReadPointer (channel);
            auto& target = integers[(size_t) channel];
            for (size_t i = 0; i < target.size(); ++i)
                target[i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) source[i] * 2147483648.0));
            channels.push_back (target.data());
        }
        channels.push_back (nullptr);
        writer->write (channels.data(), samples.getNumSamples());
    }
    writer.reset();
    return wav;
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
    juce::MemoryInputStream compressed (data, size, false);
    juce::GZIPDecompressorInputStream zlib (compressed);
    juce::MemoryBlock wav;
    {
        juce::MemoryOutputStream out (wav, false);
        std::array<char, 65536> chunk {};
        while (! zlib.isExhausted())
        {
            const auto read = zlib.read (chunk.data(), (int) chunk.size());
            if (read <= 0)
                break;
            if (out.getDataSize() + (size_t) read > largestWavBytes)
                return UserImpulseFile::refuse (UserImpulseFile::Rule::intactStoredCopy, fileName);
            out.write (chunk.data(), (size_t) read);
        }
    }
    if (wav.isEmpty())
        return UserImpulseFile::refuse (UserImpulseFile::Rule::intactStoredCopy, fileName);

    auto result = UserImpulseFile::decode (wav.getData(), wav.getSize(), fileName);
    if (std::holds_alternative<UserImpulseFile::Refusal> (result))
        return UserImpulseFile::refuse (UserImpulseFile::Rule::intactStoredCopy, fileName);
    return result;
}

Copy toCopy (const UserImpulseFile::Audio& decoded)
{
    const auto compressed = encode (decoded);
    return { decoded.fileName, juce::Base64::toBase64 (compressed.getData(), compressed.getSize()) };
}

juce::ValueTree toTree (int spaceIndex, const Copy& copy)
{
    return juce::ValueTree (type, { { space, spaceIndex }, { file, copy.fileName }, { audio, copy.audioText } });
}

juce::ValueTree toTree (int spaceIndex, const UserImpulseFile::Audio& decoded)
{
    return toTree (spaceIndex, toCopy (decoded));
}

std::optional<int> spaceOf (const juce::ValueTree& child, int numSpaces)
{
    if (! child.hasType (type) || ! child.hasProperty (file) || ! child.hasProperty (audio))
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
    return { child.getProperty (file).toString(), child.getProperty (audio).toString() };
}

UserImpulseFile::Result fromCopy (const Copy& copy)
{
    const auto fileName = UserImpulseFile::shownName (copy.fileName);
    juce::MemoryOutputStream compressed;
    if (! juce::Base64::convertFromBase64 (compressed, copy.audioText))
        return UserImpulseFile::refuse (UserImpulseFile::Rule::intactStoredCopy, fileName);
    return decode (compressed.getData(), compressed.getDataSize(), fileName);
}
} // namespace StoredImpulse
