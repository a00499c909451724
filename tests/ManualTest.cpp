// The user's manual as the build made it: every link and picture it holds resolves, every
// parameter and every factory preset is described, and no marker of its source is left.
#include "PluginProcessor.h"
#include "state/PresetManager.h"
#include "state/StoredShape.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
const auto manualFolder = juce::File (MAROVINE_BINARY_DIR).getChildFile ("manual");

// The page's text with the entities pandoc writes turned back into characters.
juce::String pageText()
{
    return manualFolder.getChildFile ("index.html").loadFileAsString()
        .replace ("&lt;", "<").replace ("&gt;", ">").replace ("&quot;", "\"").replace ("&#39;", "'").replace ("&amp;", "&");
}

std::vector<std::string> attributeValues (const std::string& page, const char* attribute)
{
    std::vector<std::string> values;
    const std::regex pattern (std::string (" ") + attribute + "=\"([^\"]*)\"");
    for (auto match = std::sregex_iterator (page.begin(), page.end(), pattern); match != std::sregex_iterator(); ++match)
        values.push_back ((*match)[1].str());
    return values;
}
} // namespace

TEST (ManualTest, EveryLinkAndPictureResolves)
{
    ASSERT_TRUE (manualFolder.getChildFile ("index.html").existsAsFile()) << "the build makes the manual (cmake/Manual.cmake)";
    const auto page = manualFolder.getChildFile ("index.html").loadFileAsString().toStdString();
    const auto ids = attributeValues (page, "id");

    auto links = attributeValues (page, "href");
    const auto sources = attributeValues (page, "src");
    links.insert (links.end(), sources.begin(), sources.end());
    auto pictures = 0;
    for (const auto& link : links)
    {
        if (link.rfind ("http", 0) == 0 || link.rfind ("mailto:", 0) == 0)
            continue;
        if (link.front() == '#')
            EXPECT_NE (std::find (ids.begin(), ids.end(), link.substr (1)), ids.end()) << link;
        else
            EXPECT_TRUE (manualFolder.getChildFile (juce::URL::removeEscapeChars (link)).existsAsFile()) << link;
        pictures += link.find ("pictures/") == 0 ? 1 : 0;
    }
    EXPECT_EQ (pictures, manualFolder.getChildFile ("pictures").getNumberOfChildFiles (juce::File::findFiles, "*.png"));
    EXPECT_GE (pictures, 6);
}

TEST (ManualTest, EveryParameterAndFactoryPresetIsDescribed)
{
    const auto text = pageText();
    ASSERT_TRUE (text.isNotEmpty());
    MarovineVerbAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        // Its range and default as the plug-in reads them, in the element the build made for it.
        const auto id = ranged->getParameterID();
        const std::regex element ("id=\"range-" + id.toStdString() + "\"[^>]*>([^<]*)<");
        const auto page = text.toStdString();
        std::smatch found;
        ASSERT_TRUE (std::regex_search (page, found, element)) << id << " is not described";
        const juce::String described (found[1].str());
        for (const auto value : { 0.0f, 1.0f, ranged->getDefaultValue() })
            EXPECT_TRUE (described.containsIgnoreCase (ranged->getText (value, 32).trim())) << id << ": " << described;
    }
    for (const auto& name : PresetManager::factoryPresetNames)
        EXPECT_TRUE (text.contains ("<strong>" + name + "</strong>")) << name;
    EXPECT_FALSE (std::regex_search (text.toStdString(), std::regex ("@[A-Z_]+(:[^@\\s]*)?@"))) << "a marker of the source is left";
}

// The shape's table and the render tool's help the manual holds write each range and default as the
// window does (StoredShape::rangeText and textOf).
TEST (ManualTest, TheShapeTableAndTheToolsHelpWriteTheShapesValuesAsTheWindowDoes)
{
    const auto text = pageText();
    ASSERT_TRUE (text.isNotEmpty());
    const auto page = text.toStdString();
    const auto spanText = [&page] (const juce::String& id) -> juce::String
    {
        std::smatch found;
        const std::regex element ("id=\"" + id.toStdString() + "\"[^>]*>([^<]*)<");
        return std::regex_search (page, found, element) ? juce::String (found[1].str()) : juce::String ("(no element " + id + ")");
    };
    for (const auto& key : StoredShape::keys)
    {
        const auto range = StoredShape::rangeText (key);
        const auto standard = StoredShape::textOf (key, StoredShape::defaultOf (key));
        EXPECT_EQ (spanText ("shape-range-" + juce::String (key.name)), range);
        EXPECT_EQ (spanText ("shape-default-" + juce::String (key.name)), standard);
        EXPECT_TRUE (text.contains (juce::String (key.name) + ": " + range + ", default " + standard)) << key.name << " in the tool's help";
    }
}
