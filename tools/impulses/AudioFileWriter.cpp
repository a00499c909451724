/*
 * Builds whole 24-bit audio files in memory as byte vectors. Both encoders first work out the
 * sizes, because the headers come before the samples and are not patched later, then write through
 * a ByteWriter and end with the interleaved frames. The first channel sets the frame count, so the
 * others must be at least as long.
 */
#include "AudioFileWriter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace marovine::impulses
{
namespace
{
class ByteWriter
{
public:
    void text (std::string_view fourCharacters) { bytes.insert (bytes.end(), fourCharacters.begin(), fourCharacters.end()); }

    void littleEndian (std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    void bigEndian (std::uint64_t value, int size)
    {
        for (int i = size; --i >= 0;)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    Bytes bytes;
};

std::int32_t toInt24 (double sample)
{
    // Full scale is 2 to the 23rd: 0.5 becomes 4194304 and -1.0 fits exactly, but 1.0 gives
    // 8388608, one too many, and is clipped to 8388607.
    return static_cast<std::int32_t> (std::clamp (std::llround (sample * 8388608.0), -8388608ll, 8388607ll));
}

size_t framesOf (const std::vector<std::vector<double>>& channels)
{
    return channels.empty() ? 0 : channels.front().size();
}

/** AIFF's sample rate field: an 80-bit IEEE extended number. */
void writeExtended (ByteWriter& out, int sampleRate)
{
    // Shifts the rate up until its top set bit is bit 63, lowering the exponent each time: 44100
    // takes 48 shifts and ends with exponent 15, stored as 16398. The rate must be above zero, or
    // the loop would not end.
    auto mantissa = static_cast<std::uint64_t> (sampleRate);
    int exponent = 63;
    while ((mantissa & (1ull << 63u)) == 0)
    {
        mantissa <<= 1u;
        --exponent;
    }
    out.bigEndian (static_cast<std::uint64_t> (16383 + exponent), 2);
    out.bigEndian (mantissa, 8);
}
} // namespace

Bytes encodeWav24 (const std::vector<std::vector<double>>& channels, int sampleRate)
{
    const auto numChannels = channels.size();
    const auto dataSize = framesOf (channels) * numChannels * 3;
    const auto padding = dataSize % 2;

    ByteWriter out;
    out.text ("RIFF");
    // The pad byte counts here but not in the data chunk's own size: one mono frame is 3 bytes, so
    // data says 3 and one zero follows.
    out.littleEndian (4 + (8 + 16) + (8 + dataSize + padding), 4);
    out.text ("WAVE");
    out.text ("fmt ");
    out.littleEndian (16, 4);
    out.littleEndian (1, 2); // integer PCM
    out.littleEndian (numChannels, 2);
    out.littleEndian (static_cast<std::uint64_t> (sampleRate), 4);
    out.littleEndian (static_cast<std::uint64_t> (sampleRate) * numChannels * 3, 4);
    out.littleEndian (numChannels * 3, 2);
    out.littleEndian (24, 2);
    out.text ("data");
    out.littleEndian (dataSize, 4);
    // One sample per channel in turn. The cast keeps the two's complement bits and the low three
    // bytes are written, so -1 becomes FF FF FF.
    for (size_t n = 0; n < framesOf (channels); ++n)
        for (const auto& channel : channels)
            out.littleEndian (static_cast<std::uint32_t> (toInt24 (channel[n])), 3);
    if (padding != 0)
        out.bytes.push_back (0);
    return out.bytes;
}

Bytes encodeAifc24 (const std::vector<std::vector<double>>& channels, int sampleRate)
{
    const auto numChannels = channels.size();
    const auto frames = framesOf (channels);
    const auto dataSize = frames * numChannels * 3;
    const auto padding = dataSize % 2;
    constexpr std::string_view compressionName = "not compressed";
    // The name is stored after a count byte: 1 + 14 characters is odd, so one zero follows and the
    // chunk comes to 38 bytes.
    constexpr size_t commSize = 2 + 4 + 2 + 10 + 4 + 1 + compressionName.size() + 1; // name padded to even

    ByteWriter out;
    out.text ("FORM");
    out.bigEndian (4 + (8 + 4) + (8 + commSize) + (8 + 8 + dataSize + padding), 4);
    out.text ("AIFC");

    out.text ("FVER");
    out.bigEndian (4, 4);
    out.bigEndian (0xA2805140, 4); // AIFF-C version 1

    out.text ("COMM");
    out.bigEndian (commSize, 4);
    out.bigEndian (numChannels, 2);
    out.bigEndian (frames, 4);
    out.bigEndian (24, 2);
    writeExtended (out, sampleRate);
    out.text ("NONE");
    out.bigEndian (compressionName.size(), 1);
    out.text (compressionName);
    out.bytes.push_back (0);

    out.text ("SSND");
    // The 8 extra bytes are the offset and block size fields, which belong to the chunk ahead of
    // the samples.
    out.bigEndian (8 + dataSize, 4);
    out.bigEndian (0, 4); // offset
    out.bigEndian (0, 4); // block size
    for (size_t n = 0; n < frames; ++n)
        for (const auto& channel : channels)
            out.bigEndian (static_cast<std::uint32_t> (toInt24 (channel[n])), 3);
    if (padding != 0)
        out.bytes.push_back (0);
    return out.bytes;
}
} // namespace marovine::impulses
