/*
 * Turns an embedded audio file into a convolution-ready buffer by passing it through four steps in
 * a fixed order: decode, trim, resample, normalise. Each step works on local buffers and shares no
 * state with the others, apart from the file's sample rate, which decoding hands back by reference
 * for the resampling. A file that is absent, undecodable or silent after decoding ends in
 * std::runtime_error, so a caller does not receive an empty buffer.
 */
#include "ImpulseResponses.h"

#include "ResourceCatalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
juce::AudioBuffer<float> decode (const char* fileName, double& fileSampleRate)
{
    const auto resource = findResourceByFileName (fileName);
    if (! resource)
        throw std::runtime_error (std::string ("no embedded impulse response ") + fileName);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream reads the embedded bytes in place (false means no copy), so they must outlive the
    // reader.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (resource.data, (size_t) resource.size, false)));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        throw std::runtime_error (std::string ("cannot decode ") + fileName);

    // A stereo convolution takes the first two channels; a mono file feeds both sides.
    juce::AudioBuffer<float> buffer (juce::jlimit (1, 2, (int) reader->numChannels), (int) reader->lengthInSamples);
    reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    fileSampleRate = reader->sampleRate;
    return buffer;
}

// The span where any channel reaches -80 dB, as the engines trim it.
juce::AudioBuffer<float> trim (const juce::AudioBuffer<float>& buffer)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto numSamples = buffer.getNumSamples();
    // These starting values are outside the buffer, so the first loud sample replaces both, and
    // last stays at -1 if there is none. One span serves all channels, which keeps their relative
    // timing: 100 to 900 on the left and 120 to 1000 on the right give 100 to 1000, 901 samples.
    auto first = numSamples;
    auto last = -1;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            if (std::abs (samples[i]) >= threshold)
            {
                first = std::min (first, i);
                last = std::max (last, i);
            }
        }
    }

    if (last < 0)
        throw std::runtime_error ("impulse response is silent");

    juce::AudioBuffer<float> trimmed (buffer.getNumChannels(), last - first + 1);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        trimmed.copyFrom (channel, 0, buffer, channel, first, trimmed.getNumSamples());
    return trimmed;
}

// The same interpolating resampler, ratio and length the engines use when the host rate differs.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& buffer, double sourceRate, double hostRate)
{
    if (sourceRate == hostRate)
        return buffer;

    const auto ratio = sourceRate / hostRate;
    // The memory source takes a non-const buffer and refers to it without copying, so this copy
    // must outlive the resampler.
    juce::AudioBuffer<float> source (buffer);
    juce::MemoryAudioSource memorySource (source, false);
    juce::ResamplingAudioSource resampler (&memorySource, false, buffer.getNumChannels());

    // From 44100 to 48000 Hz the ratio is 0.91875, so 44100 samples become 48000. A very short
    // response still keeps one sample.
    const auto length = juce::roundToInt (std::max (1.0, buffer.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, sourceRate);

    juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &result, 0, length });
    return result;
}

// Scales the loudest channel's energy to the engines' fixed reference.
void normalise (juce::AudioBuffer<float>& buffer)
{
    auto largestEnergy = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        auto energy = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            energy += samples[i] * samples[i];
        largestEnergy = std::max (largestEnergy, energy);
    }

    // A single gain keeps the balance between channels. An energy of 4 gives 0.125 / 2 = 0.0625,
    // leaving 0.015625; near-zero energy is left unscaled to avoid a huge gain or a division by
    // zero.
    if (largestEnergy >= 1e-8f)
        buffer.applyGain (0.125f / std::sqrt (largestEnergy));
}
} // namespace

namespace BenchImpulses
{
juce::AudioBuffer<float> load (const char* fileName, double hostSampleRate)
{
    double fileSampleRate = 0.0;
    // Decoded first: the resampler needs the rate that decoding finds.
    const auto trimmed = trim (decode (fileName, fileSampleRate));
    auto buffer = resample (trimmed, fileSampleRate, hostSampleRate);
    // Comes after resampling, because a changed sample count changes the summed energy.
    normalise (buffer);
    return buffer;
}
} // namespace BenchImpulses
