#include "ToolSupport.h"

#include "CommandLine.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstring>
#include <iterator>
#include <string>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace marovine::tools
{
namespace
{
// The temporary file an interrupt must remove. The handler may only touch plain memory and
// async-signal-safe calls, so the path is kept as bytes in a fixed buffer, published by a flag.
#if JUCE_WINDOWS
using PathCharacter = wchar_t; // the wide path names every file, whatever the code page
#else
using PathCharacter = char;
#endif
PathCharacter interruptedOutputPath[4096] {};
// The type is one a signal handler may read while the code it interrupted was writing it.
volatile std::sig_atomic_t hasInterruptedOutput = 0;

extern "C" void removeOutputAndStop (int signalNumber)
{
    if (hasInterruptedOutput != 0)
    {
       #if JUCE_WINDOWS
        _wunlink (interruptedOutputPath);
       #else
        unlink (interruptedOutputPath);
       #endif
    }
    // End the way the signal would have ended us, so the caller sees the interrupt.
    std::signal (signalNumber, SIG_DFL);
    // The default action has to be restored before this, or the raise would lead back into this
    // handler.
    std::raise (signalNumber);
}

void removeOnInterrupt (const juce::File& file)
{
    // Cleared before the buffer changes and set again only after the copy, so an interrupt in
    // between never deletes by a half-written path.
    hasInterruptedOutput = 0;
   #if JUCE_WINDOWS
    const std::wstring path = file.getFullPathName().toWideCharPointer();
   #else
    const std::string path = file.getFullPathName().toStdString();
   #endif
    // The terminator needs a place too: 4095 characters still fit, 4096 do not.
    if (path.size() >= std::size (interruptedOutputPath))
        return; // too long to keep: an interrupt leaves this one behind
    std::copy (path.c_str(), path.c_str() + path.size() + 1, interruptedOutputPath);
    hasInterruptedOutput = 1;
}

void installInterruptHandlers()
{
   #if JUCE_WINDOWS
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGBREAK })
   #else
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
   #endif
        std::signal (signalNumber, removeOutputAndStop);
}
} // namespace

ToolError::ToolError (const juce::String& message)
    : std::runtime_error (message.toStdString())
{
}

int runTool (const char* toolName, int argc, char** argv, const std::function<int (const juce::StringArray& arguments)>& body)
{
    // The parameter state and the preset store post to the message thread, so one must exist.
    const juce::ScopedJuceInitialiser_GUI framework;
    installInterruptHandlers();
    try
    {
        return body (commandLineArguments (argc, argv));
    }
    catch (const std::exception& error)
    {
        // Unwinding has already destroyed the body's locals, so an OutputFile among them has
        // deleted its temporary file by now.
        std::cerr << toolName << ": error: " << error.what() << std::endl;
    }
    return 1;
}

OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile)
{
    // Only the name exists yet; createWriter creates the file. Registering first leaves no gap,
    // and an interrupt before then merely tries to delete a file that is not there.
    removeOnInterrupt (temporary.getFile());
}

// Runs after success and failure alike; after a commit the temporary file has been moved away and
// there is nothing left to delete. A writer declared after the OutputFile is destroyed before it,
// which closes the file first.
OutputFile::~OutputFile()
{
    // Delete before letting go, so no moment is left in which an interrupt would keep the file.
    temporary.deleteTemporaryFile();
    hasInterruptedOutput = 0;
}

void OutputFile::commit()
{
    // The writer must be gone by now, since its destruction completes the header; renderFile
    // resets it just before.
    if (! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot move the finished file onto " + target.getFullPathName());
}

juce::AudioFormatManager& audioFormats()
{
    static juce::AudioFormatManager formats;
    // The manager lives until the program ends, and the count makes registration happen on the
    // first call only.
    if (formats.getNumKnownFormats() == 0)
    {
        // The manager takes ownership of the formats; true marks WAV as the default one.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
    }
    return formats;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // Tested first because existsAsFile() is false for a folder too, which would then be reported
    // as missing.
    if (file.isDirectory())
        throw ToolError (path + " is a folder, not an audio file");
    if (! file.existsAsFile())
        throw ToolError ("input file " + path + " does not exist");

    // Opened separately from the reader so that a file that cannot be opened is reported with the
    // system's reason, not as a wrong format.
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        throw ToolError ("cannot open " + path + ": " + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats().createReaderFor (std::move (stream)));
    // Callers divide by the sample rate, so a header giving zero is refused here.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
        throw ToolError ("cannot read " + path + ": not a WAV or AIFF file");
    return reader;
}

juce::AudioBuffer<float> readWholeFile (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    reader.read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    return buffer;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFile& output,
                                                       const juce::File& target,
                                                       double sampleRate,
                                                       int numChannels,
                                                       int bitsPerSample)
{
    auto* format = audioFormats().findFormatForFileExtension (target.getFileExtension());
    if (format == nullptr)
        throw ToolError ("cannot write " + target.getFullPathName() + ": unknown format, name it .wav, .aif or .aiff");

    // A 16-bit source stays 16-bit, while a depth missing from the format's list, such as 20,
    // becomes 24.
    const auto bits = format->getPossibleBitDepths().contains (bitsPerSample) ? bitsPerSample : 24;
    auto stream = std::make_unique<juce::FileOutputStream> (output.getTemporaryFile());
    if (! stream->openedOk())
        throw ToolError ("cannot write into " + target.getParentDirectory().getFullPathName() + ": "
                         + stream->getStatus().getErrorMessage());

    // The stream changes owner only on success, so the unique_ptr holds it until the null check
    // has passed and frees it if that check throws.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer == nullptr)
        throw ToolError ("cannot write " + juce::String (bits) + "-bit " + format->getFormatName() + " at "
                         + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now
    return writer;
}

juce::File fileFromArgument (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}
} // namespace marovine::tools
