#include "UserImpulseFile.h"

#include "dsp/ImpulseResponse.h"

#include <cmath>
#include <optional>

namespace
{
using namespace UserImpulseFile;

// Every text a user may read about a refused file, here and nowhere else. The value is what the
// file declares for the rule it broke: a rate, a count, a number of bits or of seconds.
juce::String messageFor (Rule rule, const juce::String& name, double value)
{
    const auto number = std::abs (value) < 1.0e15 ? juce::String ((juce::int64) std::llround (value)) : juce::String (value);
    const auto quoted = juce::String::fromUTF8 ("\u201c") + name + juce::String::fromUTF8 ("\u201d");
    switch (rule)
    {
        case Rule::opens:
            return quoted + " cannot be opened: it is missing, or you may not read it.";
        case Rule::hasBytes:
            return quoted + " is empty: it holds no bytes at all.";
        case Rule::isReadableAudio:
            return quoted + " is not an audio file the plug-in reads: use a WAV or AIFF file (FLAC and compressed formats are not read).";
        case Rule::plausibleSampleRate:
            return quoted + " is damaged: its header gives a sample rate of " + number + " Hz, outside 1 Hz to 768 kHz.";
        case Rule::plausibleChannelCount:
            return quoted + " is damaged: its header gives " + number + " channels.";
        case Rule::supportedBitDepth:
            return quoted + " has samples of a kind the plug-in does not read (" + number + " bits): use 16, 24 or 32-bit integer, or 32-bit float samples.";
        case Rule::atMostTwoChannels:
            return quoted + " has " + number + " channels: an impulse response may have one or two.";
        case Rule::hasAudio:
            return quoted + " holds no audio: its length is zero.";
        case Rule::atMostThirtySeconds:
            return quoted + " lasts " + juce::String (value, 1) + " s: an impulse response may last at most " + juce::String ((int) longestSeconds) + " s.";
        case Rule::isWhole:
            return quoted + " is cut short: its header promises more audio than the file holds.";
        case Rule::finiteSamples:
            return quoted + " is damaged: some of its samples are not numbers (NaN or infinite).";
    }
    return {};
}

struct Format
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    bool floatingPoint = false;
};

std::optional<Refusal> checkFormat (const Format& format, const juce::String& name)
{
    const auto refuse = [&] (Rule rule, double value) { return Refusal { rule, messageFor (rule, name, value) }; };
    if (! (format.sampleRate >= 1.0 && format.sampleRate <= highestSampleRate))
        return refuse (Rule::plausibleSampleRate, format.sampleRate);
    if (format.channels < 1 || format.channels > mostPlausibleChannels)
        return refuse (Rule::plausibleChannelCount, format.channels);
    if (format.floatingPoint ? format.bits != 32 : (format.bits != 16 && format.bits != 24 && format.bits != 32))
        return refuse (Rule::supportedBitDepth, format.bits);
    if (format.channels > 2)
        return refuse (Rule::atMostTwoChannels, format.channels);
    return std::nullopt;
}

// An 80-bit extended float, as AIFF stores its rate; 0 for anything out of range.
double readExtended (juce::InputStream& stream)
{
    const auto exponentAndSign = (int) (juce::uint16) stream.readShortBigEndian();
    const auto mantissa = (juce::uint64) stream.readInt64BigEndian();
    const auto exponent = (exponentAndSign & 0x7fff) - 16383 - 63;
    if (exponent > 1000 || exponent < -1000)
        return 0.0;
    return ((exponentAndSign & 0x8000) != 0 ? -1.0 : 1.0) * std::ldexp ((double) mantissa, exponent);
}

/** What a WAV or AIFF header declares, read here only to say why the framework refused the file:
    a damaged header and a file of another kind deserve different messages. */
std::optional<Format> readDeclaredFormat (juce::InputStream& stream)
{
    stream.setPosition (0);
    char form[4], kind[4];
    if (stream.read (form, 4) != 4)
        return std::nullopt;
    const auto bigEndian = juce::String (form, 4) == "FORM";
    if (! bigEndian && juce::String (form, 4) != "RIFF")
        return std::nullopt;
    stream.skipNextBytes (4);
    if (stream.read (kind, 4) != 4)
        return std::nullopt;
    const juce::String kindName (kind, 4);
    if (bigEndian ? (kindName != "AIFF" && kindName != "AIFC") : kindName != "WAVE")
        return std::nullopt;

    char id[4];
    while (stream.read (id, 4) == 4)
    {
        const auto size = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        const auto body = stream.getPosition();
        const juce::String idName (id, 4);
        if (! bigEndian && idName == "fmt ")
        {
            Format format;
            format.floatingPoint = (juce::uint16) stream.readShort() == 3;
            format.channels = (juce::uint16) stream.readShort();
            format.sampleRate = (juce::uint32) stream.readInt();
            stream.skipNextBytes (6);
            format.bits = (juce::uint16) stream.readShort();
            return format;
        }
        if (bigEndian && idName == "COMM")
        {
            Format format;
            format.channels = (juce::uint16) stream.readShortBigEndian();
            stream.skipNextBytes (4);
            format.bits = (juce::uint16) stream.readShortBigEndian();
            format.sampleRate = readExtended (stream);
            return format;
        }
        if (! stream.setPosition (body + size + (size & 1)) || stream.isExhausted())
            break;
    }
    return std::nullopt;
}

/** Passes reads through and notes whether one came back short: the framework's readers fill
    what a cut file lacks with silence and report success. */
class ShortReadWatch final : public juce::InputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> sourceToWatch) : source (std::move (sourceToWatch)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        const auto bytesRead = source->read (destination, maxBytes);
        readCameShort = readCameShort || bytesRead < maxBytes;
        return bytesRead;
    }

    bool readCameShort = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

Result decodeStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    const auto refuse = [&] (Rule rule, double value = 0.0) { return Refusal { rule, messageFor (rule, name, value) }; };
    if (stream == nullptr)
        return refuse (Rule::opens);
    const auto totalBytes = stream->getTotalLength();
    if (totalBytes == 0)
        return refuse (Rule::hasBytes);

    // Read first, because the framework deletes the stream when it refuses the file.
    const auto declared = readDeclaredFormat (*stream);
    stream->setPosition (0);

    auto watched = std::make_unique<ShortReadWatch> (std::move (stream));
    auto& watch = *watched;
    const auto reader = ImpulseResponse::createReader (std::move (watched));
    if (reader == nullptr)
    {
        if (declared)
            if (const auto refusal = checkFormat (*declared, name))
                return *refusal;
        return refuse (Rule::isReadableAudio);
    }

    // Both headers hold these counts in 16 bits, which the framework widens as signed numbers.
    const Format format { reader->sampleRate, (juce::uint16) reader->numChannels, (juce::uint16) reader->bitsPerSample, reader->usesFloatingPointData };
    if (const auto refusal = checkFormat (format, name))
        return *refusal;
    if (reader->lengthInSamples <= 0)
        return refuse (Rule::hasAudio);
    const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
    if (seconds > longestSeconds)
        return refuse (Rule::atMostThirtySeconds, seconds);
    // Known before anything is allocated for the samples; a cut of a few bytes shows when reading.
    if (reader->lengthInSamples * format.channels * (format.bits / 8) > totalBytes)
        return refuse (Rule::isWhole);

    watch.readCameShort = false;
    auto samples = ImpulseResponse::decode (*reader);
    if (watch.readCameShort)
        return refuse (Rule::isWhole);
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            if (! std::isfinite (samples.getSample (channel, i)))
                return refuse (Rule::finiteSamples);

    return Audio { name, std::move (samples), reader->sampleRate };
}
} // namespace

namespace UserImpulseFile
{
Result read (const juce::File& file)
{
    auto stream = file.createInputStream();
    return decodeStream (std::move (stream), file.getFileName());
}

Result decode (const void* data, size_t size, const juce::String& fileName)
{
    return decodeStream (std::make_unique<juce::MemoryInputStream> (data, size, false), fileName);
}
} // namespace UserImpulseFile
