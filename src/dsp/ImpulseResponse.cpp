#include "ImpulseResponse.h"

#include "SharedCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <numeric>
#include <tuple>

namespace
{
constexpr float trimThresholdDb = -80.0f;
constexpr float normalisedEnergyRoot = 0.125f;
constexpr float quietestNormalisedEnergy = 1.0e-8f;

std::unique_ptr<juce::AudioFormatReader> createReader (const void* fileData, size_t fileSize)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (fileData, fileSize, false)));
}

juce::AudioBuffer<float> decode (const void* fileData, size_t fileSize, double& fileSampleRate)
{
    const auto reader = createReader (fileData, fileSize);
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    juce::AudioBuffer<float> buffer (juce::jlimit (1, 2, (int) reader->numChannels), (int) reader->lengthInSamples);
    reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    fileSampleRate = reader->sampleRate;
    return buffer;
}

juce::AudioBuffer<float> trim (const juce::AudioBuffer<float>& buffer)
{
    const auto threshold = juce::Decibels::decibelsToGain (trimThresholdDb);
    const auto numSamples = buffer.getNumSamples();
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

    // A silent file leaves one silent sample, as the framework's convolver did.
    juce::AudioBuffer<float> trimmed (buffer.getNumChannels(), last < 0 ? 1 : last - first + 1);
    trimmed.clear();
    if (last >= 0)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            trimmed.copyFrom (channel, 0, buffer, channel, first, trimmed.getNumSamples());
    return trimmed;
}

juce::AudioBuffer<float> resample (juce::AudioBuffer<float> buffer, double sourceRate, double hostRate)
{
    if (sourceRate == hostRate)
        return buffer;

    const auto ratio = sourceRate / hostRate;
    juce::MemoryAudioSource source (buffer, false);
    juce::ResamplingAudioSource resampler (&source, false, buffer.getNumChannels());

    const auto length = juce::roundToInt (std::max (1.0, buffer.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, sourceRate);

    juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &result, 0, length });
    return result;
}

// Summed in single precision and in this order, like the framework, for the same gain to the bit.
void normalise (juce::AudioBuffer<float>& buffer)
{
    auto largestEnergy = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        largestEnergy = std::max (largestEnergy, std::accumulate (samples, samples + buffer.getNumSamples(), 0.0f,
                                                                  [] (float sum, float sample) { return sum + sample * sample; }));
    }

    if (largestEnergy >= quietestNormalisedEnergy)
        buffer.applyGain (normalisedEnergyRoot / std::sqrt (largestEnergy));
}
} // namespace

namespace ImpulseResponse
{
juce::AudioBuffer<float> prepare (const void* fileData, size_t fileSize, double hostSampleRate)
{
    double fileSampleRate = 0.0;
    const auto decoded = decode (fileData, fileSize, fileSampleRate);
    if (decoded.getNumSamples() == 0)
        return {};

    auto buffer = resample (trim (decoded), fileSampleRate, hostSampleRate);
    normalise (buffer);
    return buffer;
}

double fileDurationSeconds (const void* fileData, size_t fileSize)
{
    const auto reader = createReader (fileData, fileSize);
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

std::shared_ptr<const juce::AudioBuffer<float>> shared (const void* fileData, size_t fileSize, double hostSampleRate)
{
    static SharedCache<std::tuple<const void*, size_t, double>, juce::AudioBuffer<float>> decoded;
    return decoded.get ({ fileData, fileSize, hostSampleRate }, [&]
                        { return std::make_shared<const juce::AudioBuffer<float>> (prepare (fileData, fileSize, hostSampleRate)); });
}
} // namespace ImpulseResponse
