#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

/** The tools' command-line arguments after the program's name, as Unicode on every system: Windows
    hands main() its arguments in the ANSI code page, which cannot spell every user's folder, so
    there they are read from the wide command line.

    Thread: the tool's main thread. */
namespace marovine::tools
{
inline juce::StringArray commandLineArguments ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    juce::StringArray arguments;
   #if JUCE_WINDOWS
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));
        LocalFree (wide);
    }
   #else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
   #endif
    return arguments;
}
} // namespace marovine::tools
