#include "ManualText.h"

#include "PluginProcessor.h"
#include "gui/SpaceCaption.h"
#include "render/ToolSupport.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "state/StoredShape.h"

#include <regex>

namespace marovine::manual
{
namespace
{
using tools::ToolError;

// Names and numbers as Markdown reads them literally.
juce::String literal (const juce::String& text)
{
    juce::String escaped;
    for (const auto character : text)
    {
        if (juce::String ("\\`*_{}[]<>()#+-.!|").containsChar (character))
            escaped << "\\";
        escaped << juce::String::charToString (character);
    }
    return escaped;
}

juce::String valueText (juce::RangedAudioParameter& parameter, float normalised)
{
    return parameter.getText (normalised, 32).trim();
}

juce::String rangeText (const Parameters::Description& description)
{
    const auto text = [&description] (float value) { return Parameters::textOf (description, value); };
    const auto standard = text (description.defaultValue);
    switch (description.kind)
    {
        case Parameters::Kind::choice:
        {
            juce::StringArray names;
            for (const auto& choice : description.choices)
                names.add (choice.name);
            return "one of " + names.joinIntoString (", ") + ", default " + standard;
        }
        case Parameters::Kind::toggle:
            return "off or on, default " + standard.toLowerCase();
        case Parameters::Kind::continuous:
        case Parameters::Kind::wholeNumbers:
            break;
    }
    return "from " + text (description.range.start) + " to " + text (description.range.end) + ", default " + standard;
}

// A parameter's range and default as a span of its own, which the manual's test finds by the
// parameter's ID.
juce::String rangeSpan (const Parameters::Description& description)
{
    return "[" + literal (rangeText (description)) + "]{#range-" + description.id.toString() + " .range}";
}

// The table of every control in the host's order: its title, its host name, range, default and
// what it does.
juce::String parameterTable()
{
    juce::String table = "| Control | Host name | Range | What it does |\n|---|---|---|---|\n";
    for (const auto& description : Parameters::descriptions)
        table << "| " << literal (description.title) << " | " << literal (description.id.toString()) << " | " << rangeSpan (description)
              << " | " << literal (description.help) << " |\n";
    return table;
}

// A line per factory preset: each value it sets away from the defaults, as the plug-in reads it,
// with the spaces Time plays.
juce::String presetLines (MarovineVerbAudioProcessor& processor)
{
    juce::String lines;
    auto& presets = *processor.presetManager;
    for (const auto& name : presets.factoryPresets)
    {
        presets.loadPreset (name);
        juce::StringArray settings;
        for (auto* base : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
            if (parameter == nullptr || std::abs (parameter->getValue() - parameter->getDefaultValue()) < 1.0e-4f)
                continue;
            auto setting = parameter->getParameterID() + " " + valueText (*parameter, parameter->getValue());
            if (parameter->getParameterID() == Parameters::ids.Time.toString())
                setting << " (" << SpaceCaption::textOf (SpaceCaption::partsAt (processor.parameterState.getRawParameterValue (Parameters::ids.Time)->load(), {})) << ")";
            settings.add (setting);
        }
        lines << "- **" << literal (name) << "**: " << literal (settings.isEmpty() ? juce::String ("the defaults") : settings.joinIntoString (", ")) << ".\n";
    }
    return lines;
}

// The built-in responses every instance writes into the user folder, with their sizes, in
// decimal units as file managers show them.
struct BuiltInFile
{
    juce::String name;
    int bytes = 0;
};

std::vector<BuiltInFile> builtInFiles()
{
    std::vector<BuiltInFile> files;
    for (const auto* name : EmbeddedLists::impulseResponseFiles)
    {
        const auto resource = findResourceByFileName (name);
        if (! resource)
            throw ToolError ("the plug-in embeds no response named " + juce::String (name));
        files.push_back ({ name, resource.size });
    }
    return files;
}

juce::String builtInFileList()
{
    static_assert (EmbeddedLists::impulseResponseFiles.size() > 1, "the sentence names several files");
    juce::StringArray names;
    for (const auto& file : builtInFiles())
        names.add ("`" + file.name + "` (" + juce::String (juce::roundToInt (file.bytes / 1.0e3)) + " kB)");
    const auto last = names.strings.removeAndReturn (names.size() - 1);
    return names.joinIntoString (", ") + " and " + last;
}

juce::String builtInSize()
{
    double bytes = 0.0;
    for (const auto& file : builtInFiles())
        bytes += file.bytes;
    return juce::String (bytes / 1.0e6, 1) + " MB";
}

juce::String shapeTable()
{
    juce::String table = "| Setting | Range | Default | What it does |\n|---|---|---|---|\n";
    for (const auto& key : StoredShape::keys)
    {
        // The range and the default as the window and the render tool write them, each in a span
        // the manual's test finds by the key's name.
        const auto span = [&key] (const char* what, const juce::String& text) { return "[" + literal (text) + "]{#shape-" + what + "-" + key.name + "}"; };
        table << "| " << key.title << " | " << span ("range", StoredShape::rangeText (key)) << " | "
              << span ("default", StoredShape::textOf (key, StoredShape::defaultOf (key))) << " | " << literal (key.description) << " |\n";
    }
    return table;
}
} // namespace

juce::String expandText (const juce::String& source, const juce::String& renderHelp)
{
    MarovineVerbAudioProcessor processor;
    auto text = source.replace ("@VERSION@", JucePlugin_VersionString)
                    .replace ("@PRODUCT@", JucePlugin_Name)
                    .replace ("@COMPANY@", JucePlugin_Manufacturer)
                    .replace ("@PRESETS@", presetLines (processor).trimEnd())
                    .replace ("@PARAMETERS@", parameterTable().trimEnd())
                    .replace ("@SHAPE_KEYS@", shapeTable().trimEnd())
                    .replace ("@BUILT_IN_FILES@", builtInFileList())
                    .replace ("@BUILT_IN_SIZE@", builtInSize())
                    .replace ("@RENDER_HELP@", renderHelp.trimEnd());

    const std::regex marker ("@[A-Z_]+(:[^@\\s]*)?@");
    const auto expanded = text.toStdString();
    if (std::smatch found; std::regex_search (expanded, found, marker))
        throw ToolError ("the manual holds a marker the generator does not know: " + juce::String (found.str()));
    return text;
}
} // namespace marovine::manual
