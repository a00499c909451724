#include "Renderer.h"

#include "ParameterSettings.h"
#include "ToolSupport.h"
#include "state/FileWriting.h"
#include "state/StateBlock.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace marovine::render
{
namespace
{
using tools::ToolError;

void loadPreset (MarovineVerbAudioProcessor& processor, const juce::String& name)
{
    auto& presets = *processor.presetManager;
    if (! presets.getAllPresets().contains (name))
        throw ToolError ("unknown preset \"" + name + "\" (see --list-presets)");

    presets.loadPreset (name);
    if (presets.currentPreset.toString() != name)
        throw ToolError ("cannot load preset \"" + name + "\": its file is not a preset");
}

void loadState (MarovineVerbAudioProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        throw ToolError ("state file " + path + " does not exist");

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw ToolError ("cannot read state file " + path);

    // Checked here rather than left to the processor, which takes a block cut short as far as its
    // bytes go: a render from part of a state would not be the session's sound.
    const auto contents = StateBlock::read (block.getData(), block.getSize());
    if (contents.xml == nullptr || contents.problem.isNotEmpty())
        throw ToolError ("state file " + path + ": " + StateBlock::refusalOf (contents));

    processor.setStateInformation (block.getData(), (int) block.getSize());

    // A value the restore replaced, or a space whose copy it refused (which plays its built-in
    // response), is not the session's sound either: the plug-in's own words say which and why.
    auto problems = StateBlock::replacedParts (juce::ValueTree::fromXml (*contents.xml), processor.parameterState);
    processor.userSpaces->waitUntilRestored();
    problems.addLines (processor.userSpaces->getProblem());
    problems.removeEmptyStrings();
    problems.removeDuplicates (false);
    if (! problems.isEmpty())
        throw ToolError ("state file " + path + ": " + problems.joinIntoString (" "));
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return std::filesystem::equivalent (toFilesystemPath (a), toFilesystemPath (b), error);
}

/** A bar on stderr, for renders long enough to wait for, and only when a person is watching. */
class ProgressBar
{
public:
    explicit ProgressBar (bool shouldShow) : enabled (shouldShow) {}

    void show (double fraction)
    {
        const auto percent = juce::roundToInt (100.0 * fraction);
        if (! enabled || percent == shownPercent)
            return;
        shownPercent = percent;
        const auto filled = percent * barWidth / 100;
        std::cerr << "\rmarovine-render: [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.')
                  << "] " << percent << "%" << std::flush;
    }

    ~ProgressBar()
    {
        if (enabled && shownPercent >= 0)
            std::cerr << std::endl;
    }

private:
    static constexpr int barWidth = 40;
    const bool enabled;
    int shownPercent = -1;
};

/** The --automate points, checked before the render starts and handed to the processor as the
    render reaches each one's block boundary, as a host plays its automation. */
class AutomationSchedule
{
public:
    AutomationSchedule (juce::AudioProcessor& processor, std::vector<AutomationPoint> points, double sampleRate, int blockSize)
    {
        // Stable, so that of two points at one time the one given later is applied later and wins.
        std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
        for (const auto& point : points)
        {
            // Kept as a double: a time far past any render must neither overflow nor be reached.
            const auto boundary = std::round (point.seconds * sampleRate / blockSize) * blockSize;
            changes.push_back ({ boundary, resolve (processor, point) });
        }
    }

    /** Applies, in time order, every point not applied yet whose boundary is at or before the
        position. */
    void applyUpTo (juce::int64 position)
    {
        for (; next < changes.size() && changes[next].boundary <= (double) position; ++next)
            changes[next].change.apply();
    }

private:
    static ParameterChange resolve (juce::AudioProcessor& processor, const AutomationPoint& point)
    {
        try
        {
            return resolveSetting (processor, point.setting);
        }
        catch (const ToolError& error)
        {
            throw ToolError ("--automate at " + juce::String (point.seconds) + " s: " + error.what());
        }
    }

    struct ScheduledChange
    {
        double boundary; // the first sample of the block the change applies before
        ParameterChange change;
    };

    std::vector<ScheduledChange> changes; // in time order
    size_t next = 0;                      // the first change not applied yet
};

juce::String seconds (juce::int64 samples, double sampleRate)
{
    return juce::String ((double) samples / sampleRate, 2) + " s";
}
} // namespace

void configureProcessor (MarovineVerbAudioProcessor& processor, const RenderOptions& options)
{
    if (options.presetName.isNotEmpty())
        loadPreset (processor, options.presetName);
    if (options.stateFile != juce::File())
        loadState (processor, options.stateFile);
    for (const auto& setting : options.settings)
        applySetting (processor, setting);

    auto& spaces = *processor.userSpaces;
    for (const auto& [space, file] : options.impulses)
        if (const auto result = spaces.loadNow (space, file); result.failed())
            throw ToolError (result.getErrorMessage());
    for (const auto& setting : options.shapes)
    {
        auto shape = spaces.getShape (setting.space);
        StoredShape::setValue (*setting.key, shape, setting.value);
        spaces.setShape (setting.space, shape);
    }
    spaces.applyState();
}

void checkFiles (const RenderOptions& options)
{
    tools::openAudioFile (options.input);

    const auto& output = options.output;
    const auto path = output.getFullPathName();
    if (output.isDirectory())
        throw ToolError ("output " + path + " is a folder");
    if (output.exists() && isSameFile (output, options.input))
        throw ToolError ("output " + path + " is the input file; the input is never overwritten");
    if (output.exists() && ! options.force)
        throw ToolError ("output " + path + " exists; add --force to overwrite it");
    if (! output.getParentDirectory().isDirectory())
        throw ToolError ("output folder " + output.getParentDirectory().getFullPathName() + " does not exist");
}

juce::String renderFile (MarovineVerbAudioProcessor& processor, const RenderOptions& options)
{
    const auto reader = tools::openAudioFile (options.input);
    const auto inputChannels = (int) reader->numChannels;
    if (inputChannels > 2)
        throw ToolError ("input has " + juce::String (inputChannels) + " channels; only mono and stereo are supported");

    constexpr int outputChannels = 2;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        throw ToolError ("the processor refused a " + juce::String (inputChannels) + "-in, 2-out layout");

    const auto sampleRate = reader->sampleRate;
    const auto blockSize = options.blockSize;
    AutomationSchedule automation (processor, options.automation, sampleRate, blockSize);
    // Points at the start are where the render starts, as --set's are: prepareToPlay puts the
    // settings there without a glide.
    automation.applyUpTo (0);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    tools::OutputFile output (options.output);
    auto writer = tools::createWriter (output, options.output, sampleRate, outputChannels, (int) reader->bitsPerSample);

    const auto inputLength = reader->lengthInSamples;
    const auto tailLength = (juce::int64) std::ceil (processor.getTailLengthSeconds() * sampleRate);
    const auto totalLength = inputLength + tailLength;

    ProgressBar progress (isatty (STDERR_FILENO) != 0 && (double) inputLength / sampleRate > 10.0);
    juce::AudioBuffer<float> buffer (outputChannels, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (juce::int64 position = 0; position < totalLength; position += blockSize)
    {
        const auto numSamples = (int) std::min ((juce::int64) blockSize, totalLength - position);
        buffer.clear();
        // Past the input's end the reader gives silence, which lets the tail ring out.
        reader->read (buffer.getArrayOfWritePointers(), inputChannels, position, numSamples);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), outputChannels, numSamples);
        automation.applyUpTo (position);
        processor.processBlock (block, midi);
        peak = std::max (peak, block.getMagnitude (0, numSamples));

        if (! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), outputChannels, numSamples))
            throw ToolError ("cannot write " + options.output.getFullPathName() + " (disk full?)");
        progress.show ((double) (position + numSamples) / (double) totalLength);
    }
    processor.releaseResources();

    const auto bits = writer->getBitsPerSample();
    const auto clips = peak > 1.0f && ! writer->isFloatingPoint();
    writer.reset(); // writes the header's final lengths
    output.commit();

    if (clips)
        std::cerr << "marovine-render: warning: the output clips (peak " << juce::Decibels::toString (juce::Decibels::gainToDecibels (peak))
                  << "FS); lower OutGain" << std::endl;

    return "wrote " + options.output.getFullPathName() + ": " + juce::String (sampleRate) + " Hz, " + juce::String (bits) + "-bit, stereo, "
         + seconds (totalLength, sampleRate) + " (" + seconds (inputLength, sampleRate) + " input + " + seconds (tailLength, sampleRate) + " tail)";
}
} // namespace marovine::render
