#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "ImpulseShape.h"

#include <memory>

/** Turns an impulse-response file, embedded or the user's, into the samples the reverb convolves
    with: one, two or four channels (a mono file stays mono and serves both sides; four are a
    true-stereo response, see trueStereoChannels), the samples more
    than trimBelowPeakDb under the loudest one, in every channel, trimmed from both ends (so a quiet
    file keeps as much of its decay as a loud one), resampled to the host rate by ImpulseResampler,
    scaled so that the louder channel's energy is 1/64 (one whose energy is no normal float is left
    as it is), each step as the space's ImpulseShape says, in the order it gives. Both kinds of file
    take the same steps, so that
    a user's copy of an embedded file sounds exactly like it.

    Thread: any but the audio thread (it decodes and allocates). */
namespace ImpulseResponse
{
/** How far under its peak a response is cut off at both ends: the built-in responses peak at
    -1 dBFS and have always been trimmed at -80 dBFS. */
inline constexpr float trimBelowPeakDb = 79.0f;

/** A true-stereo response's channels, in this order: left in to left out, left in to right out,
    right in to left out, right in to right out. Each output channel's energy is the sum of its
    two, and the louder output is normalised. */
inline constexpr int trueStereoChannels = 4;

/** The energy normalising scales to 1/64: the louder channel's (a true-stereo response's louder
    output's), summed in single precision. Infinite for samples too large to be sound, which
    normalising would turn into silence. */
float largestEnergy (const juce::AudioBuffer<float>& buffer);

/** A reader for the formats an impulse response may come in (WAV and AIFF; the build has no
    FLAC); nullptr when the stream is none of them. */
std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<juce::InputStream> stream);

/** The reader's first two channels, or its four of a true-stereo file, all of its samples. */
juce::AudioBuffer<float> decode (juce::AudioFormatReader& reader);

/** An empty buffer when the bytes cannot be decoded. */
juce::AudioBuffer<float> prepare (const void* fileData, size_t fileSize, double hostSampleRate, const ImpulseShape& shape = {});

/** The decoded samples of a file of that rate, prepared for the host rate. */
juce::AudioBuffer<float> prepare (const juce::AudioBuffer<float>& fileAudio, double fileSampleRate, double hostSampleRate,
                                  const ImpulseShape& shape = {});

/** How long the file's audio lasts, untrimmed; 0 when the bytes cannot be decoded. */
double fileDurationSeconds (const void* fileData, size_t fileSize);

/** What prepare makes of the bytes at that address at this rate and with this shape, made once for
    the process and shared while anyone holds it: instances running the same embedded file with the
    same shape decode and shape it once, and so share its spectra too. */
std::shared_ptr<const juce::AudioBuffer<float>> shared (const void* fileData, size_t fileSize, double hostSampleRate,
                                                        const ImpulseShape& shape = {});
} // namespace ImpulseResponse
