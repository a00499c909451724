// Many instances in one process, as in a session: the CPU each costs when several are processed in
// turn against one alone, and what a further instance adds in resident memory and in time until it
// sounds, once one is already playing at that rate.
#include "BigHalls.h"
#include "NoiseFeed.h"
#include "PluginProcessor.h"
#include "StageBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double instanceSampleRate = 48000.0;
constexpr int instanceBlockSize = 256;
constexpr int furtherInstances = 8;

std::unique_ptr<MarovineVerbAudioProcessor> preparedInstance()
{
    auto processor = std::make_unique<MarovineVerbAudioProcessor>();
    processor->setRateAndBufferSizeDetails (instanceSampleRate, instanceBlockSize);
    processor->prepareToPlay (instanceSampleRate, instanceBlockSize);
    return processor;
}

// A second of noise through the Default Preset, so that every buffer the instance plays with is in use.
void play (MarovineVerbAudioProcessor& processor, const juce::AudioBuffer<float>& noise)
{
    processor.presetManager->loadPreset ("Default Preset");
    juce::AudioBuffer<float> block (2, instanceBlockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start + instanceBlockSize <= noise.getNumSamples(); start += instanceBlockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, noise, channel, start, instanceBlockSize);
        processor.processBlock (block, midi);
    }
}

// Freed memory is handed back first, so that a rise is memory the new instance really holds.
double residentBytes()
{
    malloc_trim (0);
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

double heapBytesInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

// Argument: instances, each given the same block of noise in turn per iteration. The table divides
// the time by the count, for the CPU per instance.
void BM_InstancesInTurn (benchmark::State& state)
{
    std::vector<std::unique_ptr<MarovineVerbAudioProcessor>> processors;
    for (int i = 0; i < state.range (0); ++i)
    {
        processors.push_back (preparedInstance());
        processors.back()->presetManager->loadPreset ("Default Preset");
    }

    juce::AudioBuffer<float> scratch (2, instanceBlockSize);
    juce::MidiBuffer midi;
    NoiseFeed::run (state, NoiseFeed::makeNoise ((int) instanceSampleRate, 42), instanceSampleRate, instanceBlockSize,
                    [&] (juce::AudioBuffer<float>& block)
                    {
                        for (auto& processor : processors)
                        {
                            scratch.makeCopyOf (block, true);
                            processor->processBlock (scratch, midi);
                        }
                    });
}

// With one instance playing, further ones made, prepared and played one after another at the same
// rate: the resident memory and heap each adds once it has played, and the wall time from its
// construction until all four impulse responses sound (means over the further instances).
void BM_FurtherInstance (benchmark::State& state)
{
    const auto noise = NoiseFeed::makeNoise ((int) instanceSampleRate, 8);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<MarovineVerbAudioProcessor>> processors;
        processors.push_back (preparedInstance());
        play (*processors.back(), noise);

        double residentAdded = 0.0, heapAdded = 0.0, seconds = 0.0;
        for (int i = 0; i < furtherInstances; ++i)
        {
            const auto residentBefore = residentBytes();
            const auto heapBefore = heapBytesInUse();
            const auto start = std::chrono::steady_clock::now();
            processors.push_back (preparedInstance());
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            play (*processors.back(), noise);
            residentAdded += residentBytes() - residentBefore;
            heapAdded += heapBytesInUse() - heapBefore;

            for (int space = 0; space < 4; ++space)
                if (processors.back()->getImpulseResponseLength (space) == 0)
                    state.SkipWithError ("an impulse response is not ready");
        }

        constexpr double mebibyte = 1024.0 * 1024.0;
        state.counters["residentMiB"] = residentAdded / furtherInstances / mebibyte;
        state.counters["heapMiB"] = heapAdded / furtherInstances / mebibyte;
        state.counters["untilSoundsMs"] = 1000.0 * seconds / furtherInstances;
    }
}

// Eight reverb stages made one after another, each playing the same four 30 s true-stereo halls
// (BigHalls) at 48 kHz in blocks of 64, once it has played a second: the heap the first holds and
// what each further one adds, besides the decoded files themselves, which their callers hold.
void BM_BigHallsInstances (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;
    const auto& halls = BigHalls::responses();
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate, 8);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<StageBench::ShippedStage>> stages;
        std::vector<double> heapAdded;
        for (int i = 0; i < furtherInstances; ++i)
        {
            const auto heapBefore = heapBytesInUse();
            stages.push_back (std::make_unique<StageBench::ShippedStage> (sampleRate, blockSize));
            auto& stage = *stages.back();
            stage.stage.setUserResponses (halls);
            juce::AudioBuffer<float> block (2, blockSize);
            for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
            {
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, noise, channel, start, blockSize);
                stage.process (juce::dsp::AudioBlock<float> (block));
                stage.stage.releaseRetiredConvolvers();
            }
            heapAdded.push_back (heapBytesInUse() - heapBefore);
        }

        constexpr double mebibyte = 1024.0 * 1024.0;
        state.counters["firstMiB"] = heapAdded.front() / mebibyte;
        state.counters["furtherMiB"] = std::accumulate (heapAdded.begin() + 1, heapAdded.end(), 0.0) / (double) (heapAdded.size() - 1) / mebibyte;
        state.counters["eightMiB"] = std::accumulate (heapAdded.begin(), heapAdded.end(), 0.0) / mebibyte;
    }
}

BENCHMARK (BM_InstancesInTurn)->ArgName ("instances")->Arg (1)->Arg (8)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FurtherInstance)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BigHallsInstances)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
