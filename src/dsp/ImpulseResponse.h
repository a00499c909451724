#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** Turns an embedded impulse-response file into the samples the reverb convolves with: at most
    two channels (a mono file stays mono and serves both sides), silence below -80 dB trimmed from
    both ends, resampled to the host rate, scaled so that the louder channel's energy is 1/64. These
    are the framework convolver's steps, kept so that the reverb sounds as it always has.

    Thread: any but the audio thread (it decodes and allocates). */
namespace ImpulseResponse
{
/** An empty buffer when the bytes cannot be decoded. */
juce::AudioBuffer<float> prepare (const void* fileData, size_t fileSize, double hostSampleRate);

/** How long the file's audio lasts, untrimmed; 0 when the bytes cannot be decoded. */
double fileDurationSeconds (const void* fileData, size_t fileSize);

/** What prepare makes of the bytes at that address at this rate, made once for the process and
    shared while anyone holds it: instances running the same embedded file decode it once. */
std::shared_ptr<const juce::AudioBuffer<float>> shared (const void* fileData, size_t fileSize, double hostSampleRate);
} // namespace ImpulseResponse
