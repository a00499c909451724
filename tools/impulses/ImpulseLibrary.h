#pragma once

#include "AudioFileWriter.h"
#include "Synthesis.h"

#include <string>
#include <vector>

/** The plug-in's four impulse responses (small room, plate, spring, hall): their file names (from the
    list the plug-in embeds), lengths and the models that synthesise them.

    Thread: any; rendering is deterministic and single-threaded. */
namespace marovine::impulses
{
struct ImpulseDesign
{
    std::string fileName; // ".aif": an AIFF-C file, else a WAV file
    int numChannels = 0;
    int numFrames = 0;
    double fadeSeconds = 0.0; // raised-cosine fade that ends on the last frame
    std::vector<Signal> (*render) (int numFrames, double sampleRate) = nullptr;
};

inline constexpr int librarySampleRate = 44100;

const std::vector<ImpulseDesign>& impulseLibrary();

/** The design rendered, trimmed to its first sound, faded out, free of DC and peaking at -1 dBFS. */
std::vector<Signal> renderImpulse (const ImpulseDesign& design);

Bytes encodeImpulse (const ImpulseDesign& design, const std::vector<Signal>& channels);
} // namespace marovine::impulses
