#pragma once

#include "PluginProcessor.h"

#include "../support/TemporaryHome.h"

/** One processor per fuzzing process, built on first use with HOME in a fresh temporary folder,
    so nothing a fuzzer writes reaches the real user's documents. The framework is initialised and
    never shut down: the processor lives until the process exits, whichever way it does. */
inline MarovineVerbAudioProcessor& fuzzedProcessor()
{
    static auto* processor = []
    {
        useTemporaryHome();

        juce::initialiseJuce_GUI();
        return new MarovineVerbAudioProcessor();
    }();
    return *processor;
}
