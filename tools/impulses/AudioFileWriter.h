#pragma once

#include <cstdint>
#include <vector>

/** Encoders for 24-bit PCM files: RIFF WAVE, and AIFF-C with compression type NONE (the framework's
    AIFF writer only writes plain AIFF). Samples are rounded to the nearest step and clipped to full
    scale; the output is a pure function of the input.

    Thread: any. */
namespace marovine::impulses
{
using Bytes = std::vector<std::uint8_t>;

Bytes encodeWav24 (const std::vector<std::vector<double>>& channels, int sampleRate);
Bytes encodeAifc24 (const std::vector<std::vector<double>>& channels, int sampleRate);
} // namespace marovine::impulses
