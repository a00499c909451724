// Moving a control is heard as a glide, never as a zipper or a click, and sounds the same at every
// block size. Heard as an ear would: a steady tone through the processor, a parameter moved once
// per block as a host's automation does, and the energy the move adds far above the tone.
#include "state/Parameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 440.0;
constexpr float toneLevel = 0.25f;

// A steady tone in both channels that fades in over its first 0.1 s, so that its start holds
// nothing far above 440 Hz either.
juce::AudioBuffer<float> makeTone (int samples)
{
    const auto fadeIn = (int) (0.1 * rate);
    juce::AudioBuffer<float> tone (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto envelope = i < fadeIn ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeIn) : 1.0;
        const auto value = (float) (toneLevel * envelope * std::sin (juce::MathConstants<double>::twoPi * toneHz * i / rate));
        tone.setSample (0, i, value);
        tone.setSample (1, i, value);
    }
    return tone;
}

// The energy above 3 kHz (an 8th-order Butterworth high-pass) over [start, start + length),
// against the whole signal's energy there, in decibels.
double energyAbove3kHzDb (const juce::AudioBuffer<float>& signal, int start, int length)
{
    const auto sections = juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod (3000.0f, rate, 8);
    double high = 0.0, whole = 0.0;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        std::vector<juce::dsp::IIR::Filter<double>> filters;
        for (const auto& section : sections)
        {
            const auto* c = section->getRawCoefficients();
            filters.emplace_back (new juce::dsp::IIR::Coefficients<double> (c[0], c[1], c[2], 1.0, c[3], c[4]));
        }
        // Filtered from the signal's start, so that the filter's own start has died away.
        for (int i = 0; i < start + length; ++i)
        {
            auto x = (double) signal.getSample (channel, i);
            for (auto& filter : filters)
                x = filter.processSample (x);
            if (i >= start)
            {
                high += x * x;
                whole += juce::square ((double) signal.getSample (channel, i));
            }
        }
    }
    return 10.0 * std::log10 (std::max (high, 1.0e-30) / whole);
}

float largestStep (const juce::AudioBuffer<float>& signal, int start, int length)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int i = std::max (1, start); i < start + length; ++i)
            largest = std::max (largest, std::abs (signal.getSample (channel, i) - signal.getSample (channel, i - 1)));
    return largest;
}

struct Move
{
    const char* parameter;
    float from, to;
    double mostAbove3kHzDb;
};
} // namespace

// Every continuous parameter moved over one second, once per block of 1024 as a host's automation
// does, through the wet path with the drive off (so that the chain is linear and a steady tone
// holds nothing above 3 kHz): whatever the move adds up there stays 90 dB below the tone. Time's
// move brings a new space into the pair, which enters as if it had been playing all along.
TEST (SmoothMovesTest, AutomatedMovesAddNothingFarAboveTheTone)
{
    const Move moves[] = {
        { "OutGain", -12.0f, 6.0f, -90.0 },  { "PreDelay", 20.0f, 60.0f, -90.0 },     { "Time", 0.3f, 0.6f, -90.0 },
        { "Width", 0.0f, 1.0f, -90.0 },      { "Lowpass", 18000.0f, 4000.0f, -90.0 }, { "Highpass", 60.0f, 400.0f, -90.0 },
        { "BlendAmount", 1.0f, 0.2f, -90.0 },
    };
    constexpr int blockSize = 1024;
    const auto settle = (int) (1.0 * rate), moving = (int) (1.0 * rate), after = (int) (0.25 * rate);
    const auto tone = makeTone (settle + moving + after);

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.parameter);
        ProcessorHarness harness;
        harness.set ("DriveOn", 0.0f);
        harness.set (move.parameter, move.from);
        harness.prepare (rate, blockSize);

        const auto steady = harness.process (tone, blockSize);
        ProcessorHarness movingHarness;
        movingHarness.set ("DriveOn", 0.0f);
        movingHarness.set (move.parameter, move.from);
        movingHarness.prepare (rate, blockSize);
        const auto output = movingHarness.process (tone, blockSize, [&] (int start)
        {
            const auto progress = juce::jlimit (0.0, 1.0, (double) (start - settle) / moving);
            movingHarness.set (move.parameter, move.from + (float) progress * (move.to - move.from));
        });

        const auto steadyDb = energyAbove3kHzDb (steady, settle, moving + after);
        const auto movingDb = energyAbove3kHzDb (output, settle, moving + after);
        std::cout << "[ measured ] " << move.parameter << " " << move.from << " -> " << move.to << ": " << movingDb
                  << " dB above 3 kHz moving, " << steadyDb << " dB steady" << std::endl;
        EXPECT_LT (steadyDb, -120.0) << "the steady tone itself";
        EXPECT_LT (movingDb, move.mostAbove3kHzDb);
    }
}

// A preset chosen while a tone plays glides there, whether from the window's preset strip or as a
// state from the host's own preset menu: while the switch is under way, no step is more than 3 dB
// above the largest step of the tone as either preset plays it steadily. (Later the reverb still
// rings with what it heard before the switch, through the old pre-delay: the sound moves on, with
// no click.) A state restored before the audio starts, as a host restores a project, plays its
// values from the first sample.
TEST (SmoothMovesTest, PresetsChosenWhilePlayingGlideAndRestoresBeforePlayingJump)
{
    constexpr int blockSize = 1024;
    const juce::String before = "Default Preset", after = "Vocal Concert hall";
    const auto switchAt = 3 * (int) rate / blockSize * blockSize, measured = (int) rate;
    const auto tone = makeTone (switchAt + measured);

    const auto stateOf = [] (const juce::String& preset)
    {
        MarovineVerbAudioProcessor processor;
        processor.presetManager->loadPreset (preset);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    };
    const auto afterState = stateOf (after);

    const auto playing = [&] (const juce::String& preset)
    {
        ProcessorHarness harness;
        harness.processor.presetManager->loadPreset (preset);
        harness.prepare (rate, blockSize);
        return harness.process (tone, blockSize);
    };
    const auto steadyBefore = playing (before), steadyAfter = playing (after);
    const auto steadyStep = std::max (largestStep (steadyBefore, switchAt - measured / 2, measured / 2), largestStep (steadyAfter, switchAt, measured));
    // The longest ramp and crossfade, with room to spare.
    const auto switching = (int) (0.1 * rate);

    const struct
    {
        const char* way;
        std::function<void (MarovineVerbAudioProcessor&)> choose;
    } ways[] = {
        { "the preset strip", [&] (MarovineVerbAudioProcessor& processor) { processor.presetManager->loadPreset (after); } },
        { "the host's menu", [&] (MarovineVerbAudioProcessor& processor) { processor.setStateInformation (afterState.getData(), (int) afterState.getSize()); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        ProcessorHarness harness;
        harness.processor.presetManager->loadPreset (before);
        harness.prepare (rate, blockSize);
        const auto output = harness.process (tone, blockSize, [&] (int start)
        {
            if (start == switchAt)
                way.choose (harness.processor);
        });
        ASSERT_EQ (harness.processor.parameterState.state.getProperty (Names::Preset).toString(), after);

        const auto stepDb = juce::Decibels::gainToDecibels (largestStep (output, switchAt, switching) / steadyStep);
        std::cout << "[ measured ] switch through " << way.way << ": largest step " << stepDb << " dB against the steady tone's ("
                  << juce::Decibels::gainToDecibels (largestStep (output, switchAt, measured) / steadyStep) << " dB over the second after)" << std::endl;
        EXPECT_LT (stepDb, 3.0f);
    }

    ProcessorHarness restored;
    restored.processor.presetManager->loadPreset (before);
    restored.prepare (rate, blockSize);
    restored.processor.setStateInformation (afterState.getData(), (int) afterState.getSize());
    const auto fromTheStart = restored.process (tone, blockSize);
    EXPECT_EQ (maxDifference (fromTheStart, steadyAfter, 0, tone.getNumSamples()), 0.0f);
}

// A parameter stepped at sample 16384, a block boundary at every block size below, gives the same
// output at every block size: ramps and crossfades run per sample, not per block.
TEST (SmoothMovesTest, StepsSoundTheSameAtEveryBlockSize)
{
    const struct { const char* parameter; float from, to; } steps[] = {
        { "Drive", 0.0f, 1.0f },        { "OverSampling", 0.0f, 2.0f }, { "OverSampling", 2.0f, 1.0f },  { "Highpass", 60.0f, 900.0f },
        { "PreDelay", 0.0f, 37.0f },    { "Time", 0.1f, 0.9f },         { "Lowpass", 18000.0f, 900.0f }, { "Width", 0.0f, 1.0f },
        { "OutGain", 0.0f, -18.0f },    { "BlendAmount", 1.0f, 0.3f },  { "Bypass", 0.0f, 1.0f },
    };
    const int blockSizes[] = { 32, 64, 256, 1024, 4096 };
    constexpr int stepAt = 16384;
    const auto input = makeNoise (2, 2 * stepAt, 0.25f, 99);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (std::string (step.parameter) + " " + std::to_string (step.from) + " -> " + std::to_string (step.to));
        std::vector<juce::AudioBuffer<float>> outputs;
        for (const auto blockSize : blockSizes)
        {
            ProcessorHarness harness;
            harness.set ({ { "BlendAmount", 0.7f }, { "Width", 0.3f }, { "PreDelay", 5.0f }, { "Drive", 0.4f } });
            harness.set (step.parameter, step.from);
            harness.prepare (rate, blockSize);
            outputs.push_back (harness.process (input, blockSize, [&] (int start)
            {
                if (start == stepAt)
                    harness.set (step.parameter, step.to);
            }));
        }
        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_LT (maxDifference (outputs[i], outputs[0], 0, input.getNumSamples()), juce::Decibels::decibelsToGain (-100.0f, -200.0f))
                << "blocks of " << blockSizes[i] << " against blocks of " << blockSizes[0];
    }
}
