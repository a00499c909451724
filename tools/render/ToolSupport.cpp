#include "ToolSupport.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace marovine::tools
{
ToolError::ToolError (const juce::String& message)
    : std::runtime_error (message.toStdString())
{
}

int runTool (const char* toolName, const std::function<int()>& body)
{
    // The parameter state and the preset store post to the message thread, so one must exist.
    const juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        std::cerr << toolName << ": error: " << error.what() << std::endl;
    }
    return 1;
}

OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile)
{
}

void OutputFile::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot move the finished file onto " + target.getFullPathName());
}

juce::AudioFormatManager& audioFormats()
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
    }
    return formats;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
        throw ToolError (path + " is a folder, not an audio file");
    if (! file.existsAsFile())
        throw ToolError ("input file " + path + " does not exist");

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        throw ToolError ("cannot open " + path + ": " + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats().createReaderFor (std::move (stream)));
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

    const auto bits = format->getPossibleBitDepths().contains (bitsPerSample) ? bitsPerSample : 24;
    auto stream = std::make_unique<juce::FileOutputStream> (output.getTemporaryFile());
    if (! stream->openedOk())
        throw ToolError ("cannot write into " + target.getParentDirectory().getFullPathName() + ": "
                         + stream->getStatus().getErrorMessage());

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
