// The whole chain, as a host runs it: processBlock on stereo noise with a factory preset, at
// the common host rates and block sizes, with each oversampling setting; and on silence once the
// tail has gone, with the silence shortcut and computing every stage.
#include "NoiseFeed.h"
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int noiseSeconds = 1;

bool prepare (benchmark::State& state, MarovineVerbAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    for (int space = 0; space < 4; ++space)
    {
        if (processor.getImpulseResponseLength (space) == 0)
        {
            state.SkipWithError ("an impulse response is not ready");
            return false;
        }
    }
    return true;
}

void setParameter (MarovineVerbAudioProcessor& processor, const juce::Identifier& id, float realValue)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Arguments: host rate, block size, oversampling index (0 off, 1 2X, 2 4X), drive amount in %.
void BM_Chain (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    MarovineVerbAudioProcessor processor;
    processor.presetManager->loadPreset ("Default Preset");
    setParameter (processor, Parameters::ids.OverSampling, (float) state.range (2));
    if (state.range (3) > 0)
    {
        setParameter (processor, Parameters::ids.DriveOn, 1.0f);
        setParameter (processor, Parameters::ids.Drive, (float) state.range (3) / 100.0f);
    }
    if (! prepare (state, processor, sampleRate, blockSize))
        return;

    const auto noise = NoiseFeed::makeNoise ((int) sampleRate * noiseSeconds, 1234);
    juce::MidiBuffer midi;
    NoiseFeed::run (state, noise, sampleRate, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    state.counters["samplesPerSecond"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: host rate, block size, settings moving (1) or at rest (0). The signal chain alone,
// without the host's parameter changes, on noise at Default Preset's settings; moving, every
// continuous setting follows a triangle of its own period, set at every block as a host's
// automation is (Time within one pair of spaces), so that every ramp and crossfade always runs.
void BM_ChainMoving (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto moving = state.range (2) != 0;

    SignalChain chain;
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
    {
        const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
        chain.setImpulseResponse (space, resource.data, (size_t) resource.size);
    }
    ChainSettings settings; // Default Preset's
    chain.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, settings);

    const struct { float ChainSettings::*field; float from, to, periodSeconds; } moves[] = {
        { &ChainSettings::drive, 0.0f, 1.0f, 1.3f },         { &ChainSettings::highpassHz, 60.0f, 400.0f, 1.7f },
        { &ChainSettings::preDelayMs, 0.0f, 50.0f, 1.1f },   { &ChainSettings::time, 0.4f, 0.6f, 2.3f },
        { &ChainSettings::lowpassHz, 18000.0f, 4000.0f, 1.9f }, { &ChainSettings::width, 0.0f, 1.0f, 1.5f },
        { &ChainSettings::outGainDb, -6.0f, 0.0f, 0.7f },    { &ChainSettings::blend, 1.0f, 0.5f, 0.9f },
    };
    std::int64_t position = 0;
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate * noiseSeconds, 1234);
    NoiseFeed::run (state, noise, sampleRate, blockSize, [&] (juce::AudioBuffer<float>& block)
    {
        if (moving)
        {
            const auto seconds = (double) position / sampleRate;
            for (const auto& move : moves)
            {
                const auto phase = std::fmod (seconds / move.periodSeconds, 1.0);
                const auto triangle = (float) (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
                settings.*move.field = move.from + triangle * (move.to - move.from);
            }
        }
        chain.process (juce::dsp::AudioBlock<float> (block), settings);
        position += blockSize;
    });
}

// Arguments: host rate, block size, silence shortcut (1) or every stage computed (0). Noise first,
// then silence for the whole tail and the stages' memories, then the timed silent blocks.
void BM_ChainSilence (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto silentInput = state.range (2) != 0 ? MarovineVerbAudioProcessor::SilentInput::skip : MarovineVerbAudioProcessor::SilentInput::compute;

    MarovineVerbAudioProcessor processor (silentInput);
    processor.presetManager->loadPreset ("Default Preset");
    if (! prepare (state, processor, sampleRate, blockSize))
        return;

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate * noiseSeconds, 1234);
    for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, noise, channel, start, blockSize);
        processor.processBlock (block, midi);
    }

    const auto quietSeconds = processor.getTailLengthSeconds() + SignalChain::stageMemorySeconds + 1.0;
    for (int i = 0; i < (int) (quietSeconds * sampleRate) / blockSize; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
    }
    if (silentInput == MarovineVerbAudioProcessor::SilentInput::skip && ! processor.isSkippingSilence())
    {
        state.SkipWithError ("the chain did not begin skipping after the tail");
        return;
    }

    for (auto _ : state)
    {
        block.clear();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.counters["xRealtime"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void chainArguments (benchmark::internal::Benchmark* benchmark)
{
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            for (const auto oversampling : { 0, 1, 2 })
                benchmark->Args ({ rate, block, oversampling, 0 });

    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block, 2, 100 });
}

BENCHMARK (BM_Chain)
    ->ArgNames ({ "rate", "block", "os", "drive" })
    ->Apply (chainArguments)
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChainMoving)
    ->ArgNames ({ "rate", "block", "moving" })
    ->ArgsProduct ({ { 48000 }, { 64, 256, 1024 }, { 0, 1 } })
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChainSilence)
    ->ArgNames ({ "rate", "block", "skip" })
    ->Args ({ 48000, 256, 1 })
    ->Args ({ 48000, 256, 0 })
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
