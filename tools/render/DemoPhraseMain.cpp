// marovine-demo-phrase: writes the dry test phrase of the README's demo: two bars of synthesised
// kick, snare and hi-hat under Karplus-Strong plucks, a last hit, then silence for the reverb's tail.
// 44.1 kHz, stereo, 24-bit, the same bytes on every run.
#include "ToolSupport.h"

#include <cmath>
#include <iostream>

namespace
{
using marovine::tools::ToolError;

constexpr double sampleRate = 44100.0;
constexpr double lengthSeconds = 7.0;
constexpr double sixteenth = 0.125; // 120 beats per minute
constexpr float peakLevel = 0.5f;   // -6 dBFS leaves the reverb room to add level
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Adds mono sound into the phrase at a time and a pan position (-1 left .. 1 right). */
class Phrase
{
public:
    Phrase() : buffer (2, (int) (lengthSeconds * sampleRate)) { buffer.clear(); }

    void add (const std::vector<float>& sound, double startSeconds, float pan, float gain)
    {
        const auto start = (int) std::lround (startSeconds * sampleRate);
        const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        const float gains[] = { gain * std::cos (angle), gain * std::sin (angle) };
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < sound.size() && start + (int) i < buffer.getNumSamples(); ++i)
                buffer.addSample (channel, start + (int) i, gains[channel] * sound[i]);
    }

    juce::AudioBuffer<float> normalised()
    {
        buffer.applyGain (peakLevel / buffer.getMagnitude (0, buffer.getNumSamples()));
        return buffer;
    }

private:
    juce::AudioBuffer<float> buffer;
};

std::vector<float> silence (double seconds)
{
    return std::vector<float> ((size_t) (seconds * sampleRate), 0.0f);
}

double timeOf (size_t i)
{
    return (double) i / sampleRate;
}

std::vector<float> kick()
{
    auto sound = silence (0.6);
    double phase = 0.0;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const auto t = timeOf (i);
        phase += twoPi * (45.0 + 110.0 * std::exp (-t / 0.04)) / sampleRate;
        const auto click = t < 0.002 ? 0.5 * (1.0 - t / 0.002) : 0.0;
        sound[i] = (float) (std::sin (phase) * std::exp (-t / 0.16) + click);
    }
    return sound;
}

std::vector<float> snare (juce::Random& random)
{
    auto sound = silence (0.35);
    double previous = 0.0;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const auto t = timeOf (i);
        const auto white = 2.0 * random.nextDouble() - 1.0;
        const auto bright = white - previous; // a first difference tilts the noise up
        previous = white;
        const auto body = std::sin (twoPi * 185.0 * t) * std::exp (-t / 0.05);
        sound[i] = (float) (0.6 * body + 0.55 * bright * std::exp (-t / 0.07));
    }
    return sound;
}

std::vector<float> hat (juce::Random& random, double decaySeconds)
{
    auto sound = silence (decaySeconds * 6.0);
    double previous = 0.0;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const auto white = 2.0 * random.nextDouble() - 1.0;
        sound[i] = (float) (0.5 * (white - previous) * std::exp (-timeOf (i) / decaySeconds));
        previous = white;
    }
    return sound;
}

// Karplus-Strong: a noise burst circulating in a delay line one period long, softened by a
// two-point average each time round, so high partials die first, as on a plucked string.
std::vector<float> pluck (juce::Random& random, double frequency, double seconds)
{
    const auto period = std::max<size_t> (2, (size_t) std::lround (sampleRate / frequency));
    std::vector<double> line (period);
    double smoothed = 0.0;
    for (auto& sample : line)
    {
        smoothed = 0.5 * smoothed + 0.5 * (2.0 * random.nextDouble() - 1.0);
        sample = smoothed;
    }

    auto sound = silence (seconds);
    constexpr double loss = 0.996;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const auto index = i % period;
        const auto next = line[(index + 1) % period];
        sound[i] = (float) line[index];
        line[index] = loss * 0.5 * (line[index] + next);
    }

    // Low strings ring for long: the player damps the note over its last third.
    const auto fade = sound.size() / 3;
    for (size_t i = 0; i < fade; ++i)
        sound[sound.size() - 1 - i] *= juce::square ((float) i / (float) fade);
    return sound;
}

double noteFrequency (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

juce::AudioBuffer<float> makePhrase()
{
    juce::Random random (20230605);
    Phrase phrase;
    const auto start = 0.25;

    // Two bars of sixteenths: kick on one and three (and a push before three in bar two),
    // snare on two and four, closed hats on the eighths with an open one to end each bar.
    for (int bar = 0; bar < 2; ++bar)
    {
        const auto barStart = start + bar * 16 * sixteenth;
        const auto at = [barStart] (int step) { return barStart + step * sixteenth; };
        for (const auto step : { 0, 8 })
            phrase.add (kick(), at (step), 0.0f, 0.9f);
        if (bar == 1)
            phrase.add (kick(), at (6), 0.0f, 0.7f);
        for (const auto step : { 4, 12 })
            phrase.add (snare (random), at (step), 0.05f, 0.6f);
        for (int step = 0; step < 14; step += 2)
            phrase.add (hat (random, 0.018), at (step), 0.35f, 0.25f);
        phrase.add (hat (random, 0.09), at (14), 0.35f, 0.22f);
    }

    // An A minor line over the beat, alternating left and right of centre.
    const struct Note { int step; int midiNote; } notes[] = {
        { 0, 57 }, { 3, 60 }, { 6, 64 }, { 10, 67 }, { 12, 64 },
        { 16, 55 }, { 19, 59 }, { 22, 62 }, { 26, 67 }, { 28, 69 },
    };
    for (size_t i = 0; i < std::size (notes); ++i)
        phrase.add (pluck (random, noteFrequency (notes[i].midiNote), 1.2), start + notes[i].step * sixteenth,
                    i % 2 == 0 ? -0.4f : 0.4f, 0.45f);

    // The last hit: kick, snare and an open A chord, then nothing but what the reverb adds.
    const auto end = start + 32 * sixteenth;
    phrase.add (kick(), end, 0.0f, 0.9f);
    phrase.add (snare (random), end, 0.05f, 0.5f);
    for (const auto midiNote : { 45, 52, 57, 61 })
        phrase.add (pluck (random, noteFrequency (midiNote), 2.6), end, midiNote % 2 == 0 ? -0.3f : 0.3f, 0.35f);

    return phrase.normalised();
}
} // namespace

int main (int argc, char** argv)
{
    return marovine::tools::runTool ("marovine-demo-phrase", argc, argv, [] (const juce::StringArray& arguments)
    {
        if (arguments.size() != 1 || arguments[0].startsWith ("-"))
        {
            std::cerr << "usage: marovine-demo-phrase OUTPUT.wav   (writes the demo's dry phrase, replacing OUTPUT)" << std::endl;
            return arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h") ? 0 : 1;
        }

        const auto target = marovine::tools::fileFromArgument (arguments[0]);
        const auto phrase = makePhrase();
        marovine::tools::OutputFile output (target);
        {
            const auto writer = marovine::tools::createWriter (output, target, sampleRate, 2, 24);
            if (! writer->writeFromAudioSampleBuffer (phrase, 0, phrase.getNumSamples()))
                throw ToolError ("cannot write " + target.getFullPathName());
        }
        output.commit();
        std::cout << "wrote " << target.getFullPathName() << std::endl;
        return 0;
    });
}
