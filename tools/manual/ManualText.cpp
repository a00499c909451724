#include "ManualText.h"

#include "PluginProcessor.h"
#include "gui/SpaceCaption.h"
#include "render/ToolSupport.h"
#include "state/Parameters.h"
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

juce::String rangeText (juce::RangedAudioParameter& parameter)
{
    const auto standard = valueText (parameter, parameter.getDefaultValue());
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return "one of " + choice->choices.joinIntoString (", ") + ", default " + standard;
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return "off or on, default " + standard.toLowerCase();
    return "from " + valueText (parameter, 0.0f) + " to " + valueText (parameter, 1.0f) + ", default " + standard;
}

juce::RangedAudioParameter& parameterNamed (MarovineVerbAudioProcessor& processor, const juce::String& id)
{
    if (auto* parameter = processor.parameterState.getParameter (id))
        return *parameter;
    throw ToolError ("the manual names a parameter \"" + id + "\" that the plug-in does not have");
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

juce::String shapeTable()
{
    juce::String table = "| Setting | Range | Default | What it does |\n|---|---|---|---|\n";
    for (const auto& key : StoredShape::keys)
    {
        const juce::String unit (key.unit);
        const auto withUnit = [&unit] (float value) { return juce::String (value) + (unit.isEmpty() ? "" : " " + unit); };
        const auto range = key.number != nullptr ? withUnit (key.range.minimum) + " to " + withUnit (key.range.maximum) : juce::String ("off or on");
        const auto standard = key.number != nullptr ? withUnit (key.range.standard) : juce::String (ImpulseShape {}.*key.flag ? "on" : "off");
        table << "| " << key.title << " | " << literal (range) << " | " << literal (standard) << " | " << literal (key.description) << " |\n";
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
                    .replace ("@SHAPE_KEYS@", shapeTable().trimEnd())
                    .replace ("@RENDER_HELP@", renderHelp.trimEnd());

    for (auto start = text.indexOf ("@RANGE:"); start >= 0; start = text.indexOf ("@RANGE:"))
    {
        const auto end = text.indexOfChar (start + 7, '@');
        if (end < 0)
            throw ToolError ("a @RANGE: marker in the manual has no closing @");
        const auto id = text.substring (start + 7, end);
        // A span of its own, which the manual's test finds by the parameter's ID.
        text = text.replaceSection (start, end + 1 - start, "[" + literal (rangeText (parameterNamed (processor, id))) + "]{#range-" + id + " .range}");
    }
    const std::regex marker ("@[A-Z_]+(:[^@\\s]*)?@");
    const auto expanded = text.toStdString();
    if (std::smatch found; std::regex_search (expanded, found, marker))
        throw ToolError ("the manual holds a marker the generator does not know: " + juce::String (found.str()));
    return text;
}
} // namespace marovine::manual
