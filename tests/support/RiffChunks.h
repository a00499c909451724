#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** Reading and patching the numbers of a RIFF (WAV, little-endian) or IFF (AIFF, big-endian) file,
    for tests that check a header field by field or damage one on purpose. */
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
} // namespace RiffChunks
