#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The reverb's impulse responses as its engines run them, for the benchmarks that feed the same
    convolutions to other convolvers.

    Thread: any; nothing here is shared. */
namespace BenchImpulses
{
// Engine order of the processor: room, plate, spring, hall.
inline constexpr std::array<const char*, 4> fileNames { "1 - Small Room LR.wav",
                                                        "2 - Plate 01.aif",
                                                        "3 - Chorus Echo Sre 555 Spring.wav",
                                                        "4 - 480 hall st.wav" };

/** Decodes the embedded file and prepares it the way the processor's engines do (at most two
    channels, trimmed at -80 dB, resampled to the host rate, normalised), so that a convolver given
    this buffer with trimming and normalising off computes what the reverb stage computes. Throws
    std::runtime_error when the file is missing or cannot be decoded. */
juce::AudioBuffer<float> load (const char* fileName, double hostSampleRate);
} // namespace BenchImpulses
