#pragma once

#include "state/StoredShape.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The render tool's command line, parsed but not yet checked against the processor: parameter
    names and values are resolved by the renderer, which knows the parameters.

    Thread: the tool's main thread. */
namespace marovine::render
{
struct Setting
{
    juce::String parameterId;
    juce::String valueText;
};

/** A value --automate gives a parameter from a time in the render on. */
struct AutomationPoint
{
    double seconds;
    Setting setting;
};

struct ImpulseChoice
{
    int space;
    juce::File file;
};

/** One setting of a space's shape, in the units the state keeps it in (StoredShape::setValue). */
struct ShapeSetting
{
    int space;
    const StoredShape::Key* key;
    float value;
};

struct RenderOptions
{
    enum class Action
    {
        render,
        help,
        version,
        listPresets,
        listParameters
    };

    static constexpr int defaultBlockSize = 512;
    static constexpr int largestBlockSize = 8192;

    Action action = Action::render;
    juce::String presetName;        // empty: the processor's default preset
    juce::File stateFile;           // juce::File(): none
    std::vector<Setting> settings;  // in command-line order, so a later value wins
    std::vector<ImpulseChoice> impulses; // in command-line order, so a later file for a space wins
    std::vector<ShapeSetting> shapes;    // in command-line order, so a later value for a key wins
    std::vector<AutomationPoint> automation; // in command-line order, so a later point at the same time wins
    int blockSize = defaultBlockSize;
    bool force = false;
    juce::File input, output;
};

/** Parses the arguments after the program name; throws a ToolError for anything malformed. */
RenderOptions parseRenderOptions (const juce::StringArray& arguments);

juce::String renderHelpText();
} // namespace marovine::render
