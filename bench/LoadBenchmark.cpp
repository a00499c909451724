// What one instance costs before it plays: heap held once its four impulse responses are ready,
// the time to construct it, the time until all four spaces sound, and prepareToPlay alone at the
// common host rates; and what a user's own response costs: the time from choosing a 5 s stereo
// file until the reverb's new convolver is ready, and the size of the state that carries it.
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

BENCHMARK (BM_Construct)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConstructAndPrepare)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadUserSpace)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Prepare)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
