#pragma once

#include <juce_core/juce_core.h>

struct ProcessResult
{
    juce::String output; // standard output and error together
    int exitCode = -1;   // -1 when the program could not be started or did not finish in time
};

/** Runs a program to completion and collects what it printed and how it ended. */
ProcessResult runProcess (const juce::StringArray& command, int timeoutMilliseconds = 120000);
