/*
 * Starts a child process, gathers its output and fetches its exit code.
 */
#include "ProcessRunner.h"

ProcessResult runProcess (const juce::StringArray& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return { "cannot start " + command[0], -1 };

    ProcessResult result;
    // Read before waiting, as a child whose output pipe is full would block and not finish.
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (timeoutMilliseconds))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();
    return result;
}
