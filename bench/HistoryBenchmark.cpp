// What the undo history costs the message thread: one step of a knob's gesture, and an undo with
// its redo, with the four spaces built-in and with each playing a user's 10 s stereo file, whose
// copies the state carries. The snapshots share those copies, so the figures with the files should
// stand beside the ones without; the heap each step keeps says the same in bytes.
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "support/AudioFiles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
constexpr double historySampleRate = 48000.0;
constexpr int historyBlockSize = 256;
constexpr double userFileSeconds = 10.0;

double heapBytesInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

// A prepared instance with, when asked, a user's file in every space.
std::unique_ptr<MarovineVerbAudioProcessor> instanceWithFiles (bool withFiles, juce::int64& stateBytes)
{
    auto processor = std::make_unique<MarovineVerbAudioProcessor>();
    processor->setRateAndBufferSizeDetails (historySampleRate, historyBlockSize);
    processor->prepareToPlay (historySampleRate, historyBlockSize);
    if (withFiles)
    {
        const auto bytes = wav (decayingNoise (2, historySampleRate, userFileSeconds), historySampleRate, 24);
        for (int space = 0; space < UserSpaces::numSpaces; ++space)
        {
            const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("space", ".wav");
            file.replaceWithData (bytes.getData(), bytes.getSize());
            processor->userSpaces->loadNow (space, file);
            file.deleteFile();
        }
        processor->userSpaces->applyState();
    }
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    stateBytes = (juce::int64) state.getSize();
    return processor;
}

// One knob gesture recorded as a step. Argument: whether the spaces play users' files.
void BM_HistoryStep (benchmark::State& state)
{
    juce::int64 stateBytes = 0;
    auto processor = instanceWithFiles (state.range (0) != 0, stateBytes);
    auto& history = *processor->history;
    auto& drive = *processor->parameterState.getParameter (Parameters::ids.Drive.toString());
    auto value = 0.0f;
    const auto heapBefore = heapBytesInUse();
    int steps = 0;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.1f : value + 0.1f;
        drive.beginChangeGesture();
        drive.setValueNotifyingHost (value);
        drive.endChangeGesture();
        history.closeStep();
        ++steps;
    }
    state.counters["heapBytesPerStep"] = (heapBytesInUse() - heapBefore) / (double) std::max (1, std::min (steps, SettingsHistory::maxSteps));
    state.counters["stateKiB"] = (double) stateBytes / 1024.0;
}

// An undo and its redo of a knob's step, on the message thread. Argument as above.
void BM_HistoryUndoRedo (benchmark::State& state)
{
    juce::int64 stateBytes = 0;
    auto processor = instanceWithFiles (state.range (0) != 0, stateBytes);
    auto& history = *processor->history;
    auto& drive = *processor->parameterState.getParameter (Parameters::ids.Drive.toString());
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.7f);
    drive.endChangeGesture();
    history.closeStep();
    for (auto _ : state)
    {
        history.undo();
        history.redo();
    }
    state.counters["stateKiB"] = (double) stateBytes / 1024.0;
}

BENCHMARK (BM_HistoryStep)->ArgName ("files")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HistoryUndoRedo)->ArgName ("files")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
