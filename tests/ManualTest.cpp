// The user's manual as the build made it: every link and picture it holds resolves, every
// parameter and every factory preset is described, and no marker of its source is left; its first
// screen says what the plug-in is and shows the panel; its code reads on the dark page, and the
// render plot is drawn in the page's colours. And the window finds it beside a build's programs.
#include "PluginProcessor.h"
#include "gui/PanelDesign.h"
#include "state/InstalledManual.h"
#include "state/PresetManager.h"
#include "state/StoredShape.h"
#include "support/HomeFolder.h"

#include <gtest/gtest.h>

#include <map>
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

// The colour each selector of the manual's stylesheet declares for a property, the last rule
// winning as in the browser: { "pre", "background" } -> #0d0d0f.
using StyleSheet = std::map<std::pair<std::string, std::string>, juce::Colour>;

StyleSheet readStyleSheet (const juce::String& css)
{
    StyleSheet colours;
    const auto text = std::regex_replace (css.toStdString(), std::regex ("/\\*[^*]*\\*+([^/*][^*]*\\*+)*/"), "");
    const std::regex rule ("([^{}]+)\\{([^}]*)\\}"), declaration ("(background|color)\\s*:\\s*#([0-9a-fA-F]{6})");
    for (auto found = std::sregex_iterator (text.begin(), text.end(), rule); found != std::sregex_iterator(); ++found)
    {
        const auto body = (*found)[2].str();
        juce::StringArray selectors;
        selectors.addTokens (juce::String ((*found)[1].str()), ",", {});
        for (auto property = std::sregex_iterator (body.begin(), body.end(), declaration); property != std::sregex_iterator(); ++property)
            for (const auto& selector : selectors)
                colours[{ selector.trim().toStdString(), (*property)[1].str() }] = juce::Colour (0xff000000 | (juce::uint32) std::stoul ((*property)[2].str(), nullptr, 16));
    }
    return colours;
}

StyleSheet manualStyleSheet() { return readStyleSheet (manualFolder.getChildFile ("manual.css").loadFileAsString()); }

// WCAG's contrast ratio of two sRGB colours.
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour colour)
    {
        const auto linear = [] (juce::uint8 component)
        {
            const auto value = component / 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow ((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
    };
    const auto [darker, lighter] = std::minmax ({ luminance (a), luminance (b) });
    return (lighter + 0.05) / (darker + 0.05);
}

// A file with a text, its folders made.
void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory()) << file.getFullPathName();
    ASSERT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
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

// The first screen, before the contents: a paragraph naming the product and saying what it is, and
// the panel as the real window draws itself at twice its design size.
TEST (ManualTest, TheFirstScreenSaysWhatThePlugInIsAndShowsThePanel)
{
    const auto text = pageText();
    const auto contents = text.indexOf ("<nav id=\"TOC\"");
    ASSERT_GT (contents, 0) << "the page has its table of contents";
    const auto firstScreen = text.substring (text.indexOf ("<body>"), contents).toStdString();

    std::smatch paragraph;
    ASSERT_TRUE (std::regex_search (firstScreen, paragraph, std::regex ("<p>([^<]*)</p>"))) << firstScreen;
    EXPECT_TRUE (juce::String (paragraph[1].str()).startsWith (JucePlugin_Name)) << paragraph[1].str();
    EXPECT_TRUE (juce::String (paragraph[1].str()).contains ("reverb")) << paragraph[1].str();
    EXPECT_NE (firstScreen.find ("src=\"pictures/panel.png\""), std::string::npos) << firstScreen;

    const auto panel = juce::ImageFileFormat::loadFrom (manualFolder.getChildFile ("pictures/panel.png"));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (PanelDesign::designWidth * 2, PanelDesign::designHeight * 2));
}

// Every class of pandoc's highlighting that the page styles, and plain code, reads against the
// code's background at 4.5:1 or more, in colours of the manual's own stylesheet, which the page
// loads after pandoc's so that they win.
TEST (ManualTest, CodeReadsAgainstItsBackground)
{
    const auto page = pageText();
    ASSERT_GT (page.indexOf ("href=\"manual.css\""), page.indexOf ("</style>")) << "the manual's colours come after pandoc's";

    const auto styles = manualStyleSheet();
    ASSERT_TRUE (styles.count ({ "pre", "background" }) && styles.count ({ "pre", "color" })) << "manual.css gives code its colours";
    const auto background = styles.at ({ "pre", "background" });
    EXPECT_GE (contrast (styles.at ({ "pre", "color" }), background), 4.5);

    const auto pandocStyles = page.substring (0, page.indexOf ("</style>")).toStdString();
    const std::regex highlighted ("code span\\.([a-z]+) \\{");
    auto classes = 0;
    for (auto found = std::sregex_iterator (pandocStyles.begin(), pandocStyles.end(), highlighted); found != std::sregex_iterator(); ++found, ++classes)
    {
        const auto selector = "code span." + (*found)[1].str();
        ASSERT_TRUE (styles.count ({ selector, "color" })) << selector << " keeps pandoc's colour";
        EXPECT_GE (contrast (styles.at ({ selector, "color" }), background), 4.5) << selector;
    }
    EXPECT_GT (classes, 20) << "the page holds pandoc's highlighting";
}

// The render plot stands on the manual's page: its background is the page's, its texts are in the
// page's text colour, and it carries the panel's accent, as the manual's headings do.
TEST (ManualTest, TheRenderPlotIsInTheManualsColours)
{
    const auto styles = manualStyleSheet();
    ASSERT_TRUE (styles.count ({ "body", "background" }) && styles.count ({ "body", "color" }));
    const auto plot = juce::ImageFileFormat::loadFrom (manualFolder.getChildFile ("pictures/render-plot.png"));
    ASSERT_TRUE (plot.isValid());

    std::map<juce::uint32, int> counts;
    for (int y = 0; y < plot.getHeight(); ++y)
        for (int x = 0; x < plot.getWidth(); ++x)
            ++counts[plot.getPixelAt (x, y).getARGB()];
    const auto share = [&] (juce::Colour colour) { return counts[colour.getARGB()] / (double) (plot.getWidth() * plot.getHeight()); };

    EXPECT_EQ (plot.getPixelAt (0, 0).toDisplayString (false), styles.at ({ "body", "background" }).toDisplayString (false));
    EXPECT_GT (share (styles.at ({ "body", "background" })), 0.1) << "the page's background";
    EXPECT_GT (share (styles.at ({ "body", "color" })), 0.001) << "texts in the page's text colour";
    EXPECT_GT (share (PanelDesign::accentColour), 0.0005) << "the accent";
}

// From a build folder the window finds the manual the build made, from the program's folder up; it
// finds nothing where there is none, nor another product's page.
TEST (ManualTest, IsFoundBesideABuildsPrograms)
{
    struct Case
    {
        const char* what;
        const char* program;
        const char* manualPage;  // nullptr: none
        const char* pageText;
        bool found;
    };
    const juce::String ownPage = "<title>" JucePlugin_Name " 1.0: the manual</title>";
    const Case cases[] {
        { "a tool in bin/", "bin/marovine-render", "manual/index.html", ownPage.toRawUTF8(), true },
        { "the Standalone, folders down", "MarovineVerb_artefacts/Release/Standalone/" JucePlugin_Name, "manual/index.html", ownPage.toRawUTF8(), true },
        { "the VST3's library", "MarovineVerb_artefacts/Release/VST3/" JucePlugin_Name ".vst3/Contents/x86_64-linux/" JucePlugin_Name ".so",
          "manual/index.html", ownPage.toRawUTF8(), true },
        { "no manual", "bin/marovine-render", nullptr, "", false },
        { "another product's manual", "bin/marovine-render", "manual/index.html", "<title>Some other program</title>", false },
    };
    for (const auto& testCase : cases)
    {
        const auto build = temporaryHomeFolder().getChildFile ("build");
        ASSERT_TRUE (build.deleteRecursively());
        const auto program = build.getChildFile (testCase.program);
        writeFile (program, "program");
        if (testCase.manualPage != nullptr)
            writeFile (build.getChildFile (testCase.manualPage), testCase.pageText);

        const auto page = InstalledManual::besideProgram (program);
        ASSERT_EQ (page.has_value(), testCase.found) << testCase.what;
        if (page)
        {
            EXPECT_EQ (*page, build.getChildFile (testCase.manualPage)) << testCase.what;
        }
    }
    EXPECT_TRUE (temporaryHomeFolder().getChildFile ("build").deleteRecursively());
}

// The installed places come first; the build's manual, found beside this very program, after them.
TEST (ManualTest, LooksInTheInstalledPlacesFirst)
{
    const auto installed = InstalledManual::installedPlaces();
    const auto places = InstalledManual::placesToLook();
    ASSERT_GE (places.size(), installed.size());
    EXPECT_TRUE (std::equal (installed.begin(), installed.end(), places.begin()));
    // This test runs in the build folder, whose manual the build made.
    ASSERT_EQ (places.size(), installed.size() + 1);
    EXPECT_EQ (places.back(), manualFolder.getChildFile ("index.html"));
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
