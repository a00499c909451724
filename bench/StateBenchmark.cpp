// What a host waits for when it takes or gives an instance's state, on its message thread: the
// wall time of getStateInformation, of setStateInformation until it returns and until the
// restored spaces are ready (decoded, resampled and partitioned on the loader thread), and the
// state's size, for four 30 s, 96 kHz, four-channel files (one per space) and for one 6 s, 96 kHz
// true-stereo file in the hall: each as the plug-in saves files read from disk (referred to beyond
// the state's embedding budget) and embedded whole, as audio not read from a file always is and as
// states of earlier releases hold them; and the four files' state as the previous release wrote it,
// taken before and after the restore has moved its copies into the library.
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/ResponseLibrary.h"
#include "state/StateBlock.h"
#include "state/StoredImpulse.h"
#include "support/AudioFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 256;
constexpr double fileRate = 96000.0;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct Layout
{
    const char* name;
    int numFiles;
    double seconds;
    bool fromDisk;
};

// Argument: the index of the layout.
constexpr Layout layouts[] = {
    { "four 30 s 96 kHz four-channel files, saved from disk", 4, 30.0, true },
    { "four 30 s 96 kHz four-channel files, embedded", 4, 30.0, false },
    { "one 6 s 96 kHz true-stereo file, saved from disk", 1, 6.0, true },
    { "one 6 s 96 kHz true-stereo file, embedded", 1, 6.0, false },
};

// An instance holding the layout's files (the hall first), prepared as a host prepares it, and the
// state it saves; made once per layout and kept, since writing and encoding the files takes long.
struct Saved
{
    std::unique_ptr<MarovineVerbAudioProcessor> processor;
    juce::MemoryBlock state;
};

void prepare (MarovineVerbAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (hostRate, hostBlockSize);
    processor.prepareToPlay (hostRate, hostBlockSize);
}

const Saved& savedFor (int index)
{
    static std::map<int, Saved> saved;
    if (const auto found = saved.find (index); found != saved.end())
        return found->second;

    const auto& layout = layouts[index];
    auto& entry = saved[index];
    entry.processor = std::make_unique<MarovineVerbAudioProcessor>();
    prepare (*entry.processor);
    auto& spaces = *entry.processor->userSpaces;
    for (int file = 0; file < layout.numFiles; ++file)
    {
        const auto space = 3 - file;
        auto samples = decayingNoise (4, fileRate, layout.seconds, 100 + file);
        const auto name = "hall " + juce::String (file) + ".wav";
        if (layout.fromDisk)
        {
            const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
            const auto bytes = wav (samples, fileRate, 32);
            path.replaceWithData (bytes.getData(), bytes.getSize());
            spaces.loadNow (space, path);
        }
        else
        {
            spaces.loadNow (space, { name, std::move (samples), fileRate, 32, true });
        }
    }
    spaces.applyState();
    entry.processor->getStateInformation (entry.state);
    return entry;
}

void BM_GetState (benchmark::State& state)
{
    const auto& saved = savedFor ((int) state.range (0));
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        saved.processor->getStateInformation (block);
        state.SetIterationTime (secondsSince (start));
    }
    state.counters["stateMiB"] = (double) block.getSize() / (1024.0 * 1024.0);
    state.SetLabel (layouts[state.range (0)].name);
}

// Each restore is timed on an instance that played the built-in spaces until then, as a project
// opened in a running host.
void BM_SetState (benchmark::State& state)
{
    const auto& saved = savedFor ((int) state.range (0));
    MarovineVerbAudioProcessor processor;
    prepare (processor);
    juce::MemoryBlock plain;
    processor.getStateInformation (plain);
    auto& spaces = *processor.userSpaces;
    double readySeconds = 0.0;
    for (auto _ : state)
    {
        processor.setStateInformation (plain.getData(), (int) plain.getSize());
        spaces.waitUntilRestored();
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (saved.state.getData(), (int) saved.state.getSize());
        state.SetIterationTime (secondsSince (start));
        spaces.waitUntilRestored();
        readySeconds += secondsSince (start);
        if (spaces.getFileName (3).isEmpty())
        {
            state.SkipWithError (("the hall was not restored: " + spaces.getProblem()).toRawUTF8());
            return;
        }
    }
    state.counters["readyMs"] = benchmark::Counter (readySeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["stateMiB"] = (double) saved.state.getSize() / (1024.0 * 1024.0);
    state.SetLabel (layouts[state.range (0)].name);
}

// The four halls' embedded state as the previous release wrote it: each copy its name and audio alone.
juce::MemoryBlock previousReleaseState()
{
    const auto contents = StateBlock::read (savedFor (1).state.getData(), savedFor (1).state.getSize());
    auto tree = juce::ValueTree::fromXml (*contents.xml);
    for (auto child : tree)
        if (child.hasType (StoredImpulse::type))
        {
            const juce::ValueTree previous (StoredImpulse::type, { { StoredImpulse::space, child[StoredImpulse::space] },
                                                                   { StoredImpulse::file, child[StoredImpulse::file] },
                                                                   { StoredImpulse::audio, child[StoredImpulse::audio] } });
            child.copyPropertiesFrom (previous, nullptr);
        }
    juce::MemoryBlock block;
    StateBlock::write (tree, tree.getProperty (Names::Preset).toString(), false, block);
    return block;
}

bool embedsAnyCopy (const MarovineVerbAudioProcessor& processor)
{
    for (const auto& child : processor.parameterState.state)
        if (child.hasType (StoredImpulse::type) && child.hasProperty (StoredImpulse::audio))
            return true;
    return false;
}

// That state given to an instance that played the built-in spaces, with a library of its own each
// time: setStateInformation until it returns (the time reported), getStateInformation at once
// after it, the copies still embedded, and again once the loader has restored them and the library
// keeps them, the state then referring to them; the time until the spaces are ready and until the
// tree refers to the library, which the message thread takes from the loader.
void BM_PreviousReleaseState (benchmark::State& state)
{
    const auto previousRelease = previousReleaseState();
    double getBeforeMs = 0.0, getAfterMs = 0.0, readyMs = 0.0, referredMs = 0.0;
    size_t sizeBefore = 0, sizeAfter = 0;
    for (auto _ : state)
    {
        ResponseLibrary::ofUser().getFolder().deleteRecursively();
        MarovineVerbAudioProcessor processor;
        prepare (processor);
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (previousRelease.getData(), (int) previousRelease.getSize());
        state.SetIterationTime (secondsSince (start));

        juce::MemoryBlock block;
        auto taken = std::chrono::steady_clock::now();
        processor.getStateInformation (block);
        getBeforeMs += 1000.0 * secondsSince (taken);
        sizeBefore = block.getSize();

        processor.userSpaces->waitUntilRestored();
        readyMs += 1000.0 * secondsSince (start);
        for (int round = 0; round < 6000 && (embedsAnyCopy (processor) || processor.userSpaces->isBusy()); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        referredMs += 1000.0 * secondsSince (start);
        if (embedsAnyCopy (processor))
        {
            state.SkipWithError ("the copies were not kept in the library");
            return;
        }

        // A block of its own, as a host gives each call: the first's 108 MiB are not freed here.
        juce::MemoryBlock after;
        taken = std::chrono::steady_clock::now();
        processor.getStateInformation (after);
        getAfterMs += 1000.0 * secondsSince (taken);
        sizeAfter = after.getSize();
    }
    const auto perIteration = [] (double total) { return benchmark::Counter (total, benchmark::Counter::kAvgIterations); };
    state.counters["getBeforeMs"] = perIteration (getBeforeMs);
    state.counters["getAfterMs"] = perIteration (getAfterMs);
    state.counters["readyMs"] = perIteration (readyMs);
    state.counters["referredMs"] = perIteration (referredMs);
    state.counters["stateBeforeMiB"] = (double) sizeBefore / (1024.0 * 1024.0);
    state.counters["stateAfterKiB"] = (double) sizeAfter / 1024.0;
}
} // namespace

BENCHMARK (BM_GetState)->ArgName ("layout")->DenseRange (0, (int) std::size (layouts) - 1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SetState)->ArgName ("layout")->DenseRange (0, (int) std::size (layouts) - 1)->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PreviousReleaseState)->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
