#include "ImpulseResponse.h"

#include "EnergyDecay.h"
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

// count samples of every channel from the first on; count is at least 1 and first + count within
// the buffer's length.
juce::AudioBuffer<float> samplesFrom (const juce::AudioBuffer<float>& buffer, int first, int count)
{
    juce::AudioBuffer<float> part (buffer.getNumChannels(), count);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, buffer, channel, first, count);
    return part;
}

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
    if (last < 0)
    {
        juce::AudioBuffer<float> silence (buffer.getNumChannels(), 1);
        silence.clear();
        return silence;
    }
    return samplesFrom (buffer, first, last - first + 1);
}

int samplesIn (double seconds, double sampleRate)
{
    return juce::roundToInt (seconds * sampleRate);
}

// Brings the decay time down to the shape's fraction of the response's own: where the response
// falls 60 dB in T, a gain falling 60 (1/f - 1) dB in T makes it fall 60 dB in f T.
void shortenDecay (juce::AudioBuffer<float>& buffer, double sampleRate, float fraction)
{
    const auto decaySeconds = EnergyDecay::decaySeconds (buffer, sampleRate);
    const auto dbPerSample = -60.0 * (1.0 / fraction - 1.0) / (decaySeconds * sampleRate);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto gain = (float) std::pow (10.0, dbPerSample * i / 20.0);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

// Steps 3 to 7 of ImpulseShape's order, at the host rate.
juce::AudioBuffer<float> shapeInTime (juce::AudioBuffer<float> buffer, double sampleRate, const ImpulseShape& shape)
{
    if (shape.decay < 1.0f)
        shortenDecay (buffer, sampleRate, shape.decay);
    if (shape.reverse)
        buffer.reverse (0, buffer.getNumSamples());

    const auto length = buffer.getNumSamples();
    const auto first = std::min (samplesIn (shape.startMs / 1000.0, sampleRate), length);
    const auto kept = std::clamp (samplesIn (shape.lengthSeconds, sampleRate), 1, std::max (1, length - first));
    if (first >= length)
    {
        // Started past its end: nothing of the response is left.
        buffer.setSize (buffer.getNumChannels(), 1);
        buffer.clear();
        return buffer;
    }
    if (first > 0 || kept < length)
        buffer = samplesFrom (buffer, first, kept);

    const auto fadeIn = std::min (kept, samplesIn (shape.fadeInMs / 1000.0, sampleRate));
    const auto fadeOut = juce::roundToInt (shape.fadeOutPercent / 100.0 * kept);
    const auto applyGains = [&buffer] (int from, int count, auto gainAt)
    {
        for (int k = 0; k < count; ++k)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.getWritePointer (channel)[from + k] *= (float) gainAt (k);
    };
    // Raised cosines: the fade-in starts from nothing, the fade-out reaches nothing at the last sample.
    applyGains (0, fadeIn, [fadeIn] (int k) { return 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * k / fadeIn)); });
    applyGains (kept - fadeOut, fadeOut, [fadeOut] (int k) { return 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * (k + 1) / fadeOut)); });
    return buffer;
}

float energyOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* samples = buffer.getReadPointer (channel);
    return std::accumulate (samples, samples + buffer.getNumSamples(), 0.0f, [] (float sum, float sample) { return sum + sample * sample; });
}

void normalise (juce::AudioBuffer<float>& buffer)
{
    if (const auto largestEnergy = ImpulseResponse::largestEnergy (buffer); largestEnergy >= quietestNormalisedEnergy)
        buffer.applyGain (normalisedEnergyRoot / std::sqrt (largestEnergy));
}
} // namespace

namespace ImpulseResponse
{
// Summed in single precision and in this order, like the framework, for the same gain to the bit.
// A true-stereo response's output channel sums two of its channels' energies.
float largestEnergy (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == trueStereoChannels)
        return std::max (energyOf (buffer, 0) + energyOf (buffer, 2), energyOf (buffer, 1) + energyOf (buffer, 3));
    auto largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        largest = std::max (largest, energyOf (buffer, channel));
    return largest;
}

std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<juce::InputStream> stream)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream's ownership passes on here; the result is null when no registered format
    // recognises the data.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

juce::AudioBuffer<float> decode (juce::AudioFormatReader& reader)
{
    const auto numChannels = (int) reader.numChannels == trueStereoChannels ? trueStereoChannels : juce::jlimit (1, 2, (int) reader.numChannels);
    juce::AudioBuffer<float> buffer (numChannels, (int) reader.lengthInSamples);
    reader.read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    return buffer;
}

juce::AudioBuffer<float> prepare (const void* fileData, size_t fileSize, double hostSampleRate, const ImpulseShape& shape)
{
    const auto reader = createReader (std::make_unique<juce::MemoryInputStream> (fileData, fileSize, false));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};
    return prepare (decode (*reader), reader->sampleRate, hostSampleRate, shape);
}

juce::AudioBuffer<float> prepare (const juce::AudioBuffer<float>& fileAudio, double fileSampleRate, double hostSampleRate, const ImpulseShape& shape)
{
    // Read as recorded at a lower rate, the response comes out longer at the host's.
    const auto stretchedRate = fileSampleRate / (shape.sizePercent / 100.0);
    auto buffer = shape.trim ? ImpulseResampler::resample (trim (fileAudio), stretchedRate, hostSampleRate)
                             : ImpulseResampler::resample (fileAudio, stretchedRate, hostSampleRate);
    buffer = shapeInTime (std::move (buffer), hostSampleRate, shape);
    normalise (buffer);
    if (shape.levelDb != 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (shape.levelDb));
    return buffer;
}

double fileDurationSeconds (const void* fileData, size_t fileSize)
{
    const auto reader = createReader (std::make_unique<juce::MemoryInputStream> (fileData, fileSize, false));
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

std::shared_ptr<const juce::AudioBuffer<float>> shared (const void* fileData, size_t fileSize, double hostSampleRate, const ImpulseShape& shape)
{
    static SharedCache<std::tuple<const void*, size_t, double, ImpulseShape>, juce::AudioBuffer<float>> decoded;
    return decoded.get ({ fileData, fileSize, hostSampleRate, shape }, [&]
                        { return std::make_shared<const juce::AudioBuffer<float>> (prepare (fileData, fileSize, hostSampleRate, shape)); });
}
} // namespace ImpulseResponse
