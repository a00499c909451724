// The CLAP against the VST3, side by side in one run: the built "Marovine Verb.clap" through the
// tests' CLAP host (tests/support/ClapHost.h) and the built VST3 through the framework's hosting,
// the same settings given to both (a sounding reverb), the same noise in blocks of 256 at 48 kHz.
// Each benchmark's xRealtime is its multiple of real time; what the wrappers add shows as the gap.
#include "NoiseFeed.h"
#include "PluginProcessor.h"
#include "support/ClapHost.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Settings away from the defaults, as real values, with the reverb and the drive sounding.
struct Setting
{
    const char* id;
    float value;
};
constexpr Setting settings[] = {
    { "OverSampling", 1.0f }, { "Drive", 0.4f }, { "Width", 0.7f }, { "Time", 0.3f }, { "PreDelay", 12.0f },
    { "Highpass", 150.0f }, { "Lowpass", 9000.0f }, { "OutGain", -3.5f }, { "BlendAmount", 0.6f },
};

const juce::AudioBuffer<float>& noise()
{
    static const auto feed = NoiseFeed::makeNoise ((int) sampleRate, 21);
    return feed;
}

void clapFormat (benchmark::State& state)
{
    const ClapLibrary library { juce::File (MAROVINE_CLAP_FILE) };
    ClapInstance instance (library, marovineClapId);
    if (! instance.isCreated() || ! instance.activate (sampleRate, blockSize))
    {
        state.SkipWithError ("the CLAP did not load");
        return;
    }

    const auto* params = instance.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ClapInputEvents changes;
    for (uint32_t index = 0; index < params->count (instance.plugin); ++index)
    {
        clap_param_info_t info {};
        params->get_info (instance.plugin, index, &info);
        for (const auto& setting : settings)
            if (juce::String (info.name) == setting.id)
                changes.addValue (info.id, setting.value);
    }
    ClapOutputEvents out;
    instance.flush (changes, out);

    const ClapInputEvents none;
    NoiseFeed::run (state, noise(), sampleRate, blockSize, [&] (juce::AudioBuffer<float>& block) { instance.process (block, 2, 2, none, out); });
    instance.deactivate();
}

void vst3Format (benchmark::State& state)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, MAROVINE_VST3_BUNDLE);
    juce::String error;
    auto instance = found.size() == 1 ? format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error) : nullptr;
    if (instance == nullptr)
    {
        state.SkipWithError ("the VST3 did not load");
        return;
    }

    const MarovineVerbAudioProcessor ranges;
    for (const auto& setting : settings)
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == setting.id)
                parameter->setValueNotifyingHost (ranges.parameterState.getParameter (setting.id)->convertTo0to1 (setting.value));
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    NoiseFeed::run (state, noise(), sampleRate, blockSize, [&] (juce::AudioBuffer<float>& block) { instance->processBlock (block, midi); });
    instance->releaseResources();
}
} // namespace

BENCHMARK (vst3Format)->Name ("Formats/VST3")->Unit (benchmark::kMicrosecond);
BENCHMARK (clapFormat)->Name ("Formats/CLAP")->Unit (benchmark::kMicrosecond);
