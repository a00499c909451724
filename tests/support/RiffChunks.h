#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** Reading and patching the numbers of a RIFF (WAV, little-endian) or IFF (AIFF, big-endian) file,
    for tests that check a header field by field or damage one on purpose, and a WAV's RF64 form. */
namespace RiffChunks
{
inline std::uint32_t readNumber (const juce::MemoryBlock& data, size_t offset, int size, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
    {
        const auto byte = static_cast<std::uint8_t> (data[offset + static_cast<size_t> (bigEndian ? i : size - 1 - i)]);
        value = (value << 8u) | byte;
    }
    return value;
}

inline void writeNumber (juce::MemoryBlock& data, size_t offset, int size, bool bigEndian, std::uint32_t value)
{
    for (int i = 0; i < size; ++i)
        data[offset + static_cast<size_t> (bigEndian ? size - 1 - i : i)] = static_cast<char> ((value >> (8u * static_cast<unsigned> (i))) & 0xffu);
}

inline juce::String fourCharacters (const juce::MemoryBlock& data, size_t offset)
{
    return juce::String (static_cast<const char*> (data.getData()) + offset, 4);
}

/** Offset of a chunk's body, after the 12-byte form header. */
inline std::optional<size_t> findChunk (const juce::MemoryBlock& data, const juce::String& id, bool bigEndian)
{
    for (size_t offset = 12; offset + 8 <= data.getSize();)
    {
        const auto size = readNumber (data, offset + 4, 4, bigEndian);
        if (fourCharacters (data, offset) == id)
            return offset + 8;
        offset += 8 + size + (size % 2);
    }
    return std::nullopt;
}

/** The same WAV as RF64, as recorders that always write it do: "RF64", all ones for the form's
    size, a ds64 chunk with the true sizes (form, samples, frames, an empty table), then the WAV's
    chunks, the sample chunk's size all ones. Empty for a WAV without a sample chunk. */
inline juce::MemoryBlock asRf64 (const juce::MemoryBlock& riff)
{
    constexpr int ds64Size = 28;
    const auto data = findChunk (riff, "data", false);
    if (! data)
        return {};
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt (ds64Size);
    out.writeInt64 ((juce::int64) riff.getSize() - 8 + 8 + ds64Size);
    out.writeInt64 (readNumber (riff, *data - 4, 4, false));
    out.writeInt64 (0);
    out.writeInt (0);
    out.write (static_cast<const char*> (riff.getData()) + 12, riff.getSize() - 12);
    juce::MemoryBlock bytes (out.getData(), out.getDataSize());
    writeNumber (bytes, *data - 4 + 8 + ds64Size, 4, false, 0xffffffffu);
    return bytes;
}
} // namespace RiffChunks
