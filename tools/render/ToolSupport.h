#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <stdexcept>

/** What the render tools share: their one-line failures, the temporary file every output is written
    through, and audio file access.

    Thread: the tools' main thread only. */
namespace marovine::tools
{
/** A failure the user can act on; its message becomes the tool's one line on stderr. */
struct ToolError : std::runtime_error
{
    explicit ToolError (const juce::String& message);
};

/** Runs a tool's body inside the framework's lifetime, with the arguments after the program's name
    (as Unicode on every system: Windows hands main() its arguments in the ANSI code page, which
    cannot spell every user's folder). A ToolError (or any other exception) is
    printed as "<tool>: error: <message>" and turns into exit code 1. An interrupt (Ctrl-C, a closed
    terminal, a polite kill) removes the output being written before the tool ends as the signal
    asks, so a stopped render leaves nothing behind either. */
int runTool (const char* toolName, int argc, char** argv, const std::function<int (const juce::StringArray& arguments)>& body);

/** An output written under a temporary name in the target's folder and renamed onto the target by
    commit(): readers never see a half-written file, and a failure or an interrupt leaves nothing
    behind. One output is written at a time. */
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    const juce::File& getTemporaryFile() const { return temporary.getFile(); }

    /** Moves the finished temporary file onto the target, replacing any file there. */
    void commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
};

/** The file formats the tools read and write: WAV and AIFF. */
juce::AudioFormatManager& audioFormats();

/** Opens a WAV or AIFF file for reading, or throws a ToolError saying why it cannot. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file);

/** Reads a whole file into memory. */
juce::AudioBuffer<float> readWholeFile (juce::AudioFormatReader& reader);

/** Creates a writer on the output's temporary file, in the format its target's extension names, at
    the given bit depth, or at 24 bits when that format cannot write the depth (32-bit AIFF). */
std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFile& output,
                                                       const juce::File& target,
                                                       double sampleRate,
                                                       int numChannels,
                                                       int bitsPerSample);

/** A command-line argument as a file, relative to the working folder. */
juce::File fileFromArgument (const juce::String& argument);
} // namespace marovine::tools
