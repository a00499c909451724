/*
 * Builds repeatable test audio, compares it bit for bit and encodes it in memory, so a test can
 * make a response, pass its file bytes to a reader and check what comes back without touching the
 * disk.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

/** Audio for impulse-response tests: a decaying noise (60 dB down after one second) and its bytes in
    any format the framework writes. */
inline juce::AudioBuffer<float> decayingNoise (int channels, double rate, double seconds, juce::int64 seed = 5)
{
    /* A fixed seed gives the same noise on every run; the channels draw in turn from one
       generator, so they differ from each other. */
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, juce::roundToInt (seconds * rate));
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (float) ((2.0 * random.nextDouble() - 1.0) * 0.9 * std::exp (-6.9 * i / rate)));
    return buffer;
}

/** Whether two buffers hold the same samples, bit for bit. */
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    /* Comparing bytes rather than values tells 0.0 from -0.0 and lets a NaN match an identical
       NaN. */
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

inline juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    /* The writer must be destroyed before the bytes are returned: closing it completes the header
       and lets its stream trim the block to the length written. */
    juce::MemoryBlock bytes;
    {
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw std::runtime_error ("cannot encode the test file");
    }
    return bytes;
}

inline juce::MemoryBlock wav (const juce::AudioBuffer<float>& audio, double rate, int bits) { return encode (juce::WavAudioFormat(), audio, rate, bits); }
