// Writes small valid impulse-response files to seed the user-file fuzzer: WAV (one of them RF64)
// and AIFF files of the sample kinds the plug-in reads, the same bytes on every run; with
// --stored, the copies of them that a saved state carries, for the stored-copy fuzzer.
#include "state/StoredImpulse.h"
#include "support/RiffChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
struct Seed
{
    const char* name;
    int channels;
    int bits;
    double rate;
};

const Seed seeds[] = {
    { "16-bit-stereo-44k1.wav", 2, 16, 44100.0 },
    { "32-bit-float-mono-48k.wav", 1, 32, 48000.0 },
    { "24-bit-mono-96k.aiff", 1, 24, 96000.0 },
    { "16-bit-stereo-48k.aiff", 2, 16, 48000.0 },
    { "24-bit-stereo-48k-rf64.wav", 2, 24, 48000.0 },
};

// A 64-sample decaying sine: long enough to hold every header field and a few frames.
juce::MemoryBlock fileBytes (const Seed& seed)
{
    juce::AudioBuffer<float> audio (seed.channels, 64);
    for (int channel = 0; channel < seed.channels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, (float) (0.8 * std::exp (-0.05 * i) * std::sin (0.3 * (i + channel))));

    std::unique_ptr<juce::AudioFormat> format;
    if (juce::String (seed.name).endsWith ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    juce::MemoryBlock bytes;
    {
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (new juce::MemoryOutputStream (bytes, false), seed.rate, (unsigned int) seed.channels, seed.bits, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return {};
    }
    return bytes;
}

bool write (const Seed& seed, const juce::File& folder, bool stored)
{
    auto bytes = fileBytes (seed);
    if (juce::String (seed.name).contains ("rf64"))
        bytes = RiffChunks::asRf64 (bytes);
    if (stored)
    {
        const auto read = UserImpulseFile::decode (bytes.getData(), bytes.getSize(), seed.name);
        const auto* audio = std::get_if<UserImpulseFile::Audio> (&read);
        if (audio == nullptr)
            return false;
        bytes = StoredImpulse::encode (*audio);
    }
    return ! bytes.isEmpty() && folder.getChildFile (seed.name).replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    const auto stored = argc == 3 && juce::String (argv[1]) == "--stored";
    if (argc != 2 && ! stored)
    {
        std::cerr << "usage: marovine-impulse-seeds [--stored] OUTPUT-FOLDER\n";
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]));
    if (! folder.createDirectory())
    {
        std::cerr << "error: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& seed : seeds)
    {
        if (! write (seed, folder, stored))
        {
            std::cerr << "error: cannot write " << folder.getChildFile (seed.name).getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
