// What one instance costs before it plays: heap held once its four impulse responses are ready,
// the time to construct it, the time until all four spaces sound, and prepareToPlay alone at the
// common host rates; what a user's own response costs: the time from choosing a 5 s stereo file
// until the reverb's new convolver is ready, and the size of the state that carries it; and what a
// shape costs: the time from changing a 4 s hall's shape until the audio thread plays it, and the
// size of the state with four shaped spaces.
#include "PluginProcessor.h"
#include "support/AudioFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <memory>

namespace
{
constexpr double loadSampleRate = 48000.0;
constexpr int loadBlockSize = 256;

// Large buffers (the impulse responses) are mapped rather than taken from the heap arenas, so
// both count.
double heapBytesInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

bool allImpulseResponsesLoaded (const MarovineVerbAudioProcessor& processor)
{
    for (int space = 0; space < 4; ++space)
        if (processor.getImpulseResponseLength (space) == 0)
            return false;
    return true;
}

void BM_Construct (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<MarovineVerbAudioProcessor>();
        state.SetIterationTime (secondsSince (start));
        benchmark::DoNotOptimize (processor.get());
    }
}

// Wall time from construction until prepareToPlay has made all four spaces ready, and the heap
// the instance then holds.
void BM_ConstructAndPrepare (benchmark::State& state)
{
    double heapBytes = 0.0;
    for (auto _ : state)
    {
        const auto heapBefore = heapBytesInUse();
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<MarovineVerbAudioProcessor>();
        processor->setRateAndBufferSizeDetails (loadSampleRate, loadBlockSize);
        processor->prepareToPlay (loadSampleRate, loadBlockSize);
        const auto loaded = allImpulseResponsesLoaded (*processor);
        state.SetIterationTime (secondsSince (start));
        heapBytes = heapBytesInUse() - heapBefore;

        if (! loaded)
        {
            state.SkipWithError ("an impulse response is not ready");
            return;
        }
    }
    state.counters["heapMiB"] = heapBytes / (1024.0 * 1024.0);
}

// Wall time of prepareToPlay alone on a constructed instance. Argument: host rate.
void BM_Prepare (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    MarovineVerbAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, loadBlockSize);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.prepareToPlay (sampleRate, loadBlockSize);
        state.SetIterationTime (secondsSince (start));
    }

    if (! allImpulseResponsesLoaded (processor))
        state.SkipWithError ("an impulse response is not ready");
}

// A 5 s stereo 24-bit file at 48 kHz, the size of a typical hall capture, loaded into the hall of
// a prepared instance: reading and storing it, then decoding the stored copy and partitioning it
// (applyState returns once the audio thread can take the new convolver). The counters give the
// file's size and the saved state's size with it, and without it for reference.
void BM_LoadUserSpace (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hall", ".wav");
    const auto bytes = wav (decayingNoise (2, loadSampleRate, 5.0), loadSampleRate, 24);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    MarovineVerbAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (loadSampleRate, loadBlockSize);
    processor.prepareToPlay (loadSampleRate, loadBlockSize);
    juce::MemoryBlock plainState, loadedState;
    processor.getStateInformation (plainState);
    auto& spaces = *processor.userSpaces;
    for (auto _ : state)
    {
        spaces.useBuiltIn (3);
        spaces.applyState();
        const auto start = std::chrono::steady_clock::now();
        const auto result = spaces.loadNow (3, file);
        spaces.applyState();
        state.SetIterationTime (secondsSince (start));
        if (result.failed())
        {
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
            break;
        }
    }
    processor.getStateInformation (loadedState);
    file.deleteFile();
    state.counters["fileKiB"] = (double) bytes.getSize() / 1024.0;
    state.counters["stateKiB"] = (double) loadedState.getSize() / 1024.0;
    state.counters["plainStateKiB"] = (double) plainState.getSize() / 1024.0;
}

// A user's 4 s stereo hall at 48 kHz in a prepared instance, its shape changed: from the change
// until the audio thread has taken the newly shaped response (applyState builds it here, as the
// loader thread would; the next block takes it). Argument: which setting changes, 0 being a change
// of trim on a response that has no silence to trim, which only prepares and partitions it anew:
// the reference for the others.
void BM_ShapeUserHall (benchmark::State& state)
{
    constexpr int hall = 3;
    const auto setting = (int) state.range (0);
    MarovineVerbAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (loadSampleRate, loadBlockSize);
    processor.prepareToPlay (loadSampleRate, loadBlockSize);
    auto& spaces = *processor.userSpaces;
    spaces.loadNow (hall, { "hall.wav", decayingNoise (2, loadSampleRate, 4.0), loadSampleRate, 32, true });
    spaces.applyState();
    juce::AudioBuffer<float> block (2, loadBlockSize);
    juce::MidiBuffer midi;

    auto flip = false;
    for (auto _ : state)
    {
        flip = ! flip;
        ImpulseShape shape;
        switch (setting)
        {
            case 0: shape.trim = flip; break;
            case 1: shape = { .startMs = flip ? 20.0f : 21.0f, .lengthSeconds = 2.5f, .fadeInMs = 5.0f, .fadeOutPercent = 30.0f }; break;
            case 2: shape.decay = flip ? 0.5f : 0.6f; break;
            case 3: shape = { .reverse = true, .levelDb = flip ? -3.0f : -4.0f }; break;
            default: shape.sizePercent = flip ? 137.0f : 138.0f; break;
        }
        const auto start = std::chrono::steady_clock::now();
        spaces.setShape (hall, shape);
        spaces.applyState();
        block.clear();
        processor.processBlock (block, midi);
        state.SetIterationTime (secondsSince (start));
        // The crossfade ends and the old convolvers go before the next change.
        for (int i = 0; i < 20; ++i)
            processor.processBlock (block, midi);
        processor.releaseRetiredConvolvers();
    }
}

// The state's size with all four spaces shaped (every setting away from its default), against the
// same state unshaped: what the shapes add to a project.
void BM_ShapedState (benchmark::State& state)
{
    MarovineVerbAudioProcessor processor;
    auto& spaces = *processor.userSpaces;
    juce::MemoryBlock plain, shaped;
    for (auto _ : state)
    {
        processor.getStateInformation (plain);
        for (int space = 0; space < 4; ++space)
            spaces.setShape (space, { .startMs = 12.5f, .lengthSeconds = 2.5f, .fadeInMs = 3.0f, .fadeOutPercent = 40.0f, .decay = 0.7f,
                                      .reverse = true, .sizePercent = 120.0f, .levelDb = -6.0f, .trim = false });
        processor.getStateInformation (shaped);
        for (int space = 0; space < 4; ++space)
            spaces.setShape (space, {});
    }
    state.counters["plainStateBytes"] = (double) plain.getSize();
    state.counters["shapedStateBytes"] = (double) shaped.getSize();
}

BENCHMARK (BM_Construct)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConstructAndPrepare)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadUserSpace)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ShapeUserHall)->ArgName ("setting")->DenseRange (0, 4)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ShapedState)->Iterations (1);
BENCHMARK (BM_Prepare)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
