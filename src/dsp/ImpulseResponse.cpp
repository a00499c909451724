#include "ImpulseResponse.h"

#include "ImpulseResampler.h"
#include "dsp/convolver/SharedCache.h"

#include <limits>
#include <memory>
#include <numeric>
#include <tuple>

namespace
{
constexpr float normalisedEnergyRoot = 0.125f;
// Below this the energy is no normal float, and its square root no gain to trust.
constexpr float quietestNormalisedEnergy = std::numeric_limits<float>::min();

juce::AudioBuffer<float> trim (const juce::AudioBuffer<float>& buffer)
{
    auto peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    const auto threshold = peak * juce::Decibels::decibelsToGain (-ImpulseResponse::trimBelowPeakDb);
    const auto numSamples = buffer.getNumSamples();
    auto first = numSamples;
    auto last = -1;
    for (int channel = 0; peak > 0.0f && channel < buffer.getNumChannels(); ++channel)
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

    // A silent buffer leaves one silent sample, as the framework's convolver did.
    juce::AudioBuffer<float> trimmed (buffer.getNumChannels(), last < 0 ? 1 : last - first + 1);
    trimmed.clear();
    if (last >= 0)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            trimmed.copyFrom (channel, 0, buffer, channel, first, trimmed.getNumSamples());
    return trimmed;
}

float energyOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* samples = buffer.getReadPointer (channel);
    return std::accumulate (samples, samples + buffer.getNumSamples(), 0.0f, [] (float sum, float sample) { return sum + sample * sample; });
}

// Summed in single precision and in this order, like the framework, for the same gain to the bit.
// A true-stereo response's output channel sums two of its channels' energies.
void normalise (juce::AudioBuffer<float>& buffer)
{
    auto largestEnergy = 0.0f;
    if (buffer.getNumChannels() == ImpulseResponse::trueStereoChannels)
    {
        largestEnergy = std::max (energyOf (buffer, 0) + energyOf (buffer, 2), energyOf (buffer, 1) + energyOf (buffer, 3));
    }
    else
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            largestEnergy = std::max (largestEnergy, energyOf (buffer, channel));
    }

    if (largestEnergy >= quietestNormalisedEnergy)
        buffer.applyGain (normalisedEnergyRoot / std::sqrt (largestEnergy));
}
} // namespace

namespace ImpulseResponse
{
std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<juce::InputStream> stream)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

juce::AudioBuffer<float> decode (juce::AudioFormatReader& reader)
{
    const auto numChannels = (int) reader.numChannels == trueStereoChannels ? trueStereoChannels : juce::jlimit (1, 2, (int) reader.numChannels);
    juce::AudioBuffer<float> buffer (numChannels, (int) reader.lengthInSamples);
    reader.read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    return buffer;
}

juce::AudioBuffer<float> prepare (const void* fileData, size_t fileSize, double hostSampleRate)
{
    const auto reader = createReader (std::make_unique<juce::MemoryInputStream> (fileData, fileSize, false));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};
    return prepare (decode (*reader), reader->sampleRate, hostSampleRate);
}

juce::AudioBuffer<float> prepare (const juce::AudioBuffer<float>& fileAudio, double fileSampleRate, double hostSampleRate)
{
    auto buffer = ImpulseResampler::resample (trim (fileAudio), fileSampleRate, hostSampleRate);
    normalise (buffer);
    return buffer;
}

double fileDurationSeconds (const void* fileData, size_t fileSize)
{
    const auto reader = createReader (std::make_unique<juce::MemoryInputStream> (fileData, fileSize, false));
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

std::shared_ptr<const juce::AudioBuffer<float>> shared (const void* fileData, size_t fileSize, double hostSampleRate)
{
    static SharedCache<std::tuple<const void*, size_t, double>, juce::AudioBuffer<float>> decoded;
    return decoded.get ({ fileData, fileSize, hostSampleRate }, [&]
                        { return std::make_shared<const juce::AudioBuffer<float>> (prepare (fileData, fileSize, hostSampleRate)); });
}
} // namespace ImpulseResponse
