/*
 * Tests presets at two levels. The plain tests compare the committed preset files and the
 * generator tool with a tab-separated table, without building a processor. The fixture tests build
 * a processor over a fresh user folder inside a temporary home, call its preset store to list,
 * load, save and delete, and then look at the live parameters, the name in the state tree, the
 * store's flags and the files on disk. Calls that must do nothing are checked by comparing a full
 * observation taken before with one taken after, so files have to be planted and flags set before
 * the first observation.
 */
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"

#include "support/ExpectedPresets.h"
#include "support/HomeFolder.h"
#include "support/ProcessRunner.h"
#if ! JUCE_WINDOWS
 #include "support/FileSizeLimit.h" // a per-process file size limit, which Windows does not have
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The committed table, read with the standard library only so that it checks the generator rather
// than repeating it.
struct TableRow
{
    std::string name;
    // In column order without the name, so values[i] belongs to header[i + 1] and to
    // expected::presetParameterIds[i].
    std::vector<std::string> values;
};

// Keeps empty cells, because an empty value in the table has a meaning of its own. An empty line
// gives no cells at all, and any other line gives at least one.
std::vector<std::string> splitTabs (const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream stream (line);
    while (std::getline (stream, cell, '\t'))
        cells.push_back (cell);
    // std::getline reports no last cell when the text ends right after a separator. For "A\t0.5\t"
    // the loop yields "A" and "0.5", and this adds the empty third cell; without it a row with an
    // empty last value would come out one value short.
    if (! line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

struct FactoryTable
{
    // Includes the name column, so it is one longer than the values of a complete row.
    std::vector<std::string> header;
    std::vector<TableRow> rows;
};

// A table that does not open comes back with no header and no rows rather than as an error. The
// size checks in the table test catch that, while loops over the rows would simply not run.
FactoryTable readFactoryTable()
{
    std::ifstream file (MAROVINE_FACTORY_PRESET_TABLE);
    FactoryTable table;
    std::string line;

    std::getline (file, line);
    table.header = splitTabs (line);

    while (std::getline (file, line))
    {
        if (line.empty())
            continue;
        // The line is not empty here, so there is at least one cell and front() and begin() + 1
        // are valid.
        auto cells = splitTabs (line);
        table.rows.push_back ({ cells.front(), { cells.begin() + 1, cells.end() } });
    }
    return table;
}

juce::File committedPresetFolder() { return juce::File (MAROVINE_SOURCE_DIR).getChildFile ("resources/presets"); }

// Spelled out from the temporary home rather than taken from PresetManager::userDirectory, so that
// the construction test can compare the two.
juce::File expectedUserFolder()
{
    return temporaryHomeFolder().getChildFile ("Documents").getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);
}

// Every file and folder under root, with the contents of the files.
std::map<juce::String, std::string> snapshot (const juce::File& root)
{
    std::map<juce::String, std::string> entries;
    // Links are not followed, so the walk stays under root and cannot run in circles.
    for (const auto& entry : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        if (entry.existsAsFile())
            entry.loadFileAsData (bytes);
        // The marker keeps an empty folder distinct from an empty file, which would otherwise both
        // map to an empty string.
        entries[entry.getRelativePathFrom (root)] = entry.isDirectory() ? std::string ("<folder>") : bytes.toString().toStdString();
    }
    return entries;
}

// Builds a tree of the same shape as a preset file: a root with the name and one PARAM child per
// value. Values stay text, so "9000.0" is handed over as written. The map sorts the ids, so Drive
// comes before Lowpass whatever order the caller lists them in.
juce::ValueTree presetTree (const juce::String& name, const std::map<juce::String, juce::String>& values)
{
    juce::ValueTree tree { "Parameters" };
    tree.setProperty (Names::Preset, name, nullptr);
    for (const auto& [id, value] : values)
    {
        juce::ValueTree parameter { "PARAM" };
        parameter.setProperty ("id", id, nullptr);
        parameter.setProperty ("value", value, nullptr);
        tree.appendChild (parameter, nullptr);
    }
    return tree;
}

// Plants a preset behind the store's back. The Name inside is "Planted" whatever the file is
// called, so a test can tell whether a loaded preset takes its name from the file name or from the
// XML. driveValue goes in unescaped, which lets a caller break the XML on purpose with a quote.
void writePresetText (const juce::File& file, const juce::String& driveValue)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters Name=\"Planted\">\r\n"
                                       "  <PARAM id=\"Drive\" value=\"" + driveValue + "\"/>\r\n</Parameters>\r\n"));
}

// Gives each test its own processor and an empty user folder. The temporary home itself is shared
// by the tests, so what they write elsewhere in it can outlast them.
class PresetStoreTest : public testing::Test
{
protected:
    // Runs before the first test because startAfresh() deletes a folder tree under this home. The
    // name prefix is the evidence that the home is a temporary one.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (temporaryHomeFolder().getFullPathName().contains ("marovine-home-")) << "tests must not touch a real home folder";
    }

    void SetUp() override { startAfresh(); }

    // A new processor, and so a new store, over an empty user folder.
    void startAfresh()
    {
        // The old processor goes first, so that no live store is using the folder while it is
        // deleted.
        processor.reset();
        // Deletes the parent of the user folder, which also clears files planted beside it, such
        // as the x.preset bait for the name "../x". Deleting a folder that does not exist counts
        // as success, so this holds on the first run too.
        ASSERT_TRUE (expectedUserFolder().getParentDirectory().deleteRecursively());
        processor = std::make_unique<MarovineVerbAudioProcessor>();
        // A plain pointer into the processor, which owns the store. It has to be fetched again
        // after each rebuild, since the old one dangles once the processor is reset.
        presets = processor->presetManager.get();
        ASSERT_NE (presets, nullptr);
    }

    // The value in the parameter's own units, not the 0 to 1 form used towards the host: Lowpass
    // reads as 2000, for instance.
    float value (const juce::String& id) const { return processor->parameterState.getRawParameterValue (id)->load(); }

    void setValue (const juce::String& id, float realValue)
    {
        auto* parameter = processor->parameterState.getParameter (id);
        // The host-facing setter expects 0 to 1, so the real value is converted through the
        // parameter's range first. Passing 2000 straight in would not mean 2000.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    // The preset name kept in the parameter state. The store keeps another in currentPreset, and
    // the two can differ: deleting the current preset empties that one and leaves this one.
    juce::String rootName() const { return processor->parameterState.state.getProperty (Names::Preset).toString(); }

    juce::File userFile (const juce::String& name) const { return expectedUserFolder().getChildFile (name + ".preset"); }

    // What a preset call must leave alone when it does nothing.
    struct Observable
    {
        juce::String currentPreset, rootName;
        bool isDirty;
        // One parameter stands in for the rest, so tests that rely on this give Drive a value that
        // a wrongly applied preset would change.
        float drive;
        std::map<juce::String, std::string> files;

        // Compares member by member, so a field added to the struct joins the comparison without
        // further work.
        bool operator== (const Observable&) const = default;
    };

    Observable observe() const
    {
        // The snapshot covers the whole temporary home and not just the user folder, so a file
        // written, changed or removed beside the folder shows up as well.
        return { presets->currentPreset.toString(), rootName(), presets->isDirty.load(), value (Parameters::ids.Drive.toString()), snapshot (temporaryHomeFolder()) };
    }

    std::unique_ptr<MarovineVerbAudioProcessor> processor;
    PresetManager* presets = nullptr;
};
} // namespace

TEST (FactoryPresetFilesTest, TableHoldsTheFifteenPresetParametersForEveryFactoryPreset)
{
    const auto [header, rows] = readFactoryTable();
    // The name column plus fifteen parameters. The sizes are asserted before the loop because it
    // indexes both lists: header[1] pairs with presetParameterIds[0], and header[15] with
    // presetParameterIds[14].
    ASSERT_EQ (header.size(), 16u);
    EXPECT_EQ (header.front(), "Name");
    ASSERT_EQ (header.size() - 1, (size_t) expected::presetParameterIds.size());
    for (size_t i = 1; i < header.size(); ++i)
        EXPECT_EQ (header[i], expected::presetParameterIds[(int) i - 1].toStdString());

    // Rows are compared by position, so the table has to keep the order of factoryPresetNames as
    // well as its contents. The count is asserted first to keep the indexing in range.
    ASSERT_EQ (rows.size(), (size_t) PresetManager::factoryPresetNames.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].name, PresetManager::factoryPresetNames[(int) i].toStdString());
        EXPECT_EQ (rows[i].values.size(), (size_t) expected::presetParameterIds.size()) << rows[i].name;
    }
}

TEST (FactoryPresetFilesTest, CommittedFilesHoldExactlyTheTableValues)
{
    for (const auto& row : readFactoryTable().rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = committedPresetFolder().getChildFile (juce::String (row.name) + ".preset");
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (xml->getTagName(), "Parameters");
        ASSERT_EQ (xml->getNumAttributes(), 1);
        EXPECT_EQ (xml->getStringAttribute ("Name").toStdString(), row.name);

        // The children are matched to the columns by position, so the count must agree before
        // getChildElement (i) and row.values[i] are used.
        ASSERT_EQ (xml->getNumChildElements(), expected::presetParameterIds.size());
        for (int i = 0; i < expected::presetParameterIds.size(); ++i)
        {
            const auto* parameter = xml->getChildElement (i);
            EXPECT_EQ (parameter->getTagName(), "PARAM");
            EXPECT_EQ (parameter->getNumAttributes(), 2);
            EXPECT_EQ (parameter->getStringAttribute ("id"), expected::presetParameterIds[i]);
            // A missing attribute and an empty one both read as "", and the table does hold empty
            // values. This check tells them apart.
            EXPECT_TRUE (parameter->hasAttribute ("value"));
            // Compared as text, so "0.50" in the file would not match "0.5" in the table although
            // both are the same number.
            EXPECT_EQ (parameter->getStringAttribute ("value").toStdString(), row.values[(size_t) i]) << expected::presetParameterIds[i];
        }
    }
}

TEST (FactoryPresetFilesTest, CommittedFilesUseTheTextLayoutOfPresetFiles)
{
    for (const auto& name : PresetManager::factoryPresetNames)
    {
        SCOPED_TRACE (name.toStdString());
        const auto text = committedPresetFolder().getChildFile (name + ".preset").loadFileAsString();
        // Taking out the CR LF pairs must leave neither character behind, so a lone LF or a lone
        // CR fails here.
        EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends with CR LF";

        juce::StringArray lines;
        lines.addTokens (text.replace ("\r\n", "\n"), "\n", "");
        // Declaration, blank line and opening tag make 3, the parameters at indices 3 to 17 make
        // 15, the closing tag is one more, and the empty piece after the final line end brings it
        // to 20.
        ASSERT_EQ (lines.size(), 20);
        EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ (lines[1], "");
        EXPECT_EQ (lines[2], "<Parameters Name=\"" + name + "\">");
        for (int i = 3; i < 18; ++i)
            EXPECT_TRUE (lines[i].startsWith ("  <PARAM id=\"") && lines[i].endsWith ("\"/>")) << lines[i];
        EXPECT_EQ (lines[18], "</Parameters>");
        EXPECT_EQ (lines[19], "") << "the last line ends with CR LF too";
    }
}

TEST (FactoryPresetFilesTest, GeneratorReproducesTheCommittedFiles)
{
    // A folder inside the temporary home, so the tool's output is compared with the committed
    // files without touching them.
    const auto output = temporaryHomeFolder().getChildFile ("generated-presets");
    const auto generator = runProcess ({ MAROVINE_TOOLS_DIR "/marovine-presets",
                                         MAROVINE_FACTORY_PRESET_TABLE,
                                         output.getFullPathName() });
    ASSERT_EQ (generator.exitCode, 0) << generator.output;

    const auto generated = output.findChildFiles (juce::File::findFilesAndDirectories, false);
    // The loop below looks files up by known names and would miss an extra one. The counts on both
    // sides, with folders included, rule that out.
    EXPECT_EQ (generated.size(), PresetManager::factoryPresetNames.size());
    EXPECT_EQ (committedPresetFolder().findChildFiles (juce::File::findFilesAndDirectories, false).size(), PresetManager::factoryPresetNames.size());

    for (const auto& name : PresetManager::factoryPresetNames)
    {
        SCOPED_TRACE (name.toStdString());
        juce::MemoryBlock expected, actual;
        ASSERT_TRUE (committedPresetFolder().getChildFile (name + ".preset").loadFileAsData (expected));
        ASSERT_TRUE (output.getChildFile (name + ".preset").loadFileAsData (actual));
        // Compares raw bytes, so a difference in line ends or encoding fails even where the XML
        // would parse to the same values.
        EXPECT_TRUE (expected == actual);
    }
}

TEST (FactoryPresetFilesTest, GeneratorRefusesABrokenTableAndWritesNothing)
{
    const auto table = temporaryHomeFolder().getChildFile ("broken.tsv");
    const auto output = temporaryHomeFolder().getChildFile ("never-written");
    // The header has three columns and the row "Short" only two, on the third line of the file.
    // The complete row before it matters: the output folder must still not exist, so the tool has
    // to find the error before it writes the good preset.
    ASSERT_TRUE (table.replaceWithText ("Name\tDrive\tWidth\nGood\t0.5\t0.1\nShort\t0.5\n"));

    const auto generator = runProcess ({ MAROVINE_TOOLS_DIR "/marovine-presets", table.getFullPathName(), output.getFullPathName() });
    EXPECT_GT (generator.exitCode, 0);
    EXPECT_TRUE (generator.output.contains ("line 3")) << generator.output;
    EXPECT_FALSE (output.exists());
}

TEST_F (PresetStoreTest, ConstructionCreatesTheUserFolderAndAppliesDefaultPreset)
{
    // SetUp() has already built the processor over a deleted folder, so this test calls nothing
    // and only looks at what construction left behind.
    EXPECT_TRUE (expectedUserFolder().isDirectory());
    EXPECT_EQ (PresetManager::userDirectory, expectedUserFolder());
    EXPECT_EQ (PresetManager::extension, ".preset");

    EXPECT_EQ (processor->parameterState.state.getType().toString(), "Parameters");
    EXPECT_EQ (rootName(), "Default Preset");
    EXPECT_EQ (presets->currentPreset.toString(), "Default Preset");
    EXPECT_FALSE (presets->isDirty);
    EXPECT_FALSE (presets->isLoading);
    EXPECT_EQ (presets->factoryPresets, PresetManager::factoryPresetNames);
    EXPECT_EQ (presets->factoryPresets[0], rootName()) << "the menu starts with the preset a new instance opens";

    for (const auto& parameter : expected::parameters)
        EXPECT_FLOAT_EQ (value (parameter.id), parameter.defaultValue) << parameter.id;
}

TEST_F (PresetStoreTest, EveryFactoryPresetAppliesItsTableValues)
{
    for (const auto& row : readFactoryTable().rows)
    {
        SCOPED_TRACE (row.name);
        // Switched on and marked modified again for each preset, so that the load has to clear
        // both itself rather than inherit them from the round before.
        setValue ("Bypass", 1.0f);
        presets->isDirty = true;

        presets->loadPreset (row.name);

        EXPECT_EQ (presets->currentPreset.toString().toStdString(), row.name);
        EXPECT_EQ (rootName().toStdString(), row.name);
        EXPECT_FALSE (presets->isDirty);
        EXPECT_EQ (value ("Bypass"), 0.0f) << "a preset without Bypass switches it off";

        for (int i = 0; i < expected::presetParameterIds.size(); ++i)
        {
            const auto& id = expected::presetParameterIds[i];
            const auto& text = row.values[(size_t) i];
            const auto range = processor->parameterState.getParameterRange (id);
            // An empty value reads as 0, limited to the parameter's range.
            const auto stored = text.empty() ? juce::jlimit (range.start, range.end, 0.0f) : std::stof (text);
            // The tolerance is 0.0001 for values up to 1 and grows with larger ones: about 1.4 for
            // a cutoff of 13955.
            EXPECT_NEAR (value (id), stored, 1.0e-4f * std::max (1.0f, std::abs (stored))) << id;
        }
    }
}

// An empty value is not a missing one. It reads as 0 and is then limited to the range, so Lowpass
// rises to 2000 and Highpass to 60, whereas a parameter absent from the file gets its default.
TEST_F (PresetStoreTest, MasterTwangEmptyValuesGiveTheLowestValues)
{
    presets->loadPreset ("Master Twang");

    EXPECT_FLOAT_EQ (value ("Lowpass"), 2000.0f);
    EXPECT_FLOAT_EQ (value ("PreDelay"), 0.0f);
    EXPECT_FLOAT_EQ (value ("LowPassOn"), 0.0f);
    EXPECT_FLOAT_EQ (value ("HighPassOn"), 0.0f);
    EXPECT_FLOAT_EQ (value ("PreDelayOn"), 0.0f);
    EXPECT_FLOAT_EQ (value ("Highpass"), 60.0f);
}

TEST_F (PresetStoreTest, IsLoadingIsSetDuringALoadAndRestoredOnEveryExit)
{
    struct Recorder : juce::AudioProcessorValueTreeState::Listener
    {
        explicit Recorder (const PresetManager& store) : presets (store) {}
        // Samples the flag from inside the parameter callback, the one place where this test can
        // see it while a load is under way.
        void parameterChanged (const juce::String&, float) override { seen.push_back (presets.isLoading); }
        const PresetManager& presets;
        std::vector<bool> seen;
    } recorder (*presets);

    processor->parameterState.addParameterListener ("Drive", &recorder);
    presets->loadPreset ("Keys Heaven");
    // Removed before the further loads, so that seen holds the callbacks of one load alone, and
    // before recorder goes out of scope, since the state would otherwise keep a pointer to a dead
    // listener.
    processor->parameterState.removeParameterListener ("Drive", &recorder);
    // Exactly one entry: the load changes Drive once, with the flag set at that moment.
    EXPECT_EQ (recorder.seen, std::vector<bool> { true });

    // The quote closes the attribute early and leaves "<<" inside the tag, so the file exists but
    // does not parse.
    writePresetText (userFile ("Broken"), "0.5\" <<");
    // One name for each way out: a preset that loads, an empty name, a name without a file, a file
    // that does not parse and a name that is refused.
    for (const auto* name : { "Keys Heaven", "", "No such preset", "Broken", "../escape" })
    {
        for (const auto before : { false, true })
        {
            SCOPED_TRACE (std::string (name) + (before ? " while loading" : ""));
            // Starting from true as well shows that the old value is put back. A load that simply
            // cleared the flag at the end would pass with false and fail here.
            presets->isLoading = before;
            presets->loadPreset (name);
            EXPECT_EQ (presets->isLoading, before);
        }
    }
}

TEST_F (PresetStoreTest, ListsExactlyTheFactoryPresetsForAnEmptyFolder)
{
    EXPECT_EQ (presets->getAllPresets(), PresetManager::factoryPresetNames);
    EXPECT_TRUE (presets->getUserPresets().isEmpty());
}

TEST_F (PresetStoreTest, ListsPresetFilesDirectlyInTheFolderAfterTheFactoryNames)
{
    const auto folder = expectedUserFolder();
    writePresetText (userFile ("Zeta"), "0.1");
    writePresetText (userFile ("alpha"), "0.2");
    writePresetText (userFile ("Keys Heaven"), "0.3");
    // This file, the folder and the two files with other extensions below must not be listed: the
    // search stays at the top level and wants files that end in .preset.
    writePresetText (folder.getChildFile ("Sub").getChildFile ("Nested.preset"), "0.4");
    ASSERT_TRUE (folder.getChildFile ("Folder.preset").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a preset"));
    ASSERT_TRUE (folder.getChildFile ("Upper.PRESETS").replaceWithText ("not a preset"));
   #if ! JUCE_WINDOWS // Windows names files in UTF-16, which holds no such bytes
    // A name the framework's strings would miscount (overlong UTF-8), written with the raw bytes.
    const auto overlongName = folder.getFullPathName().toStdString() + "/\xe0\x8d\xae.preset";
    std::ofstream (overlongName) << "<Parameters/>";
    // Gone before the next test clears the folder through the framework.
    const juce::ScopeGuard removeOverlong { [&overlongName] { std::filesystem::remove (overlongName); } };
    ASSERT_TRUE (std::filesystem::is_regular_file (overlongName));
   #endif

    const auto all = presets->getAllPresets();
    // The three are Keys Heaven, Zeta and alpha. The user file that shares a factory name counts
    // too.
    ASSERT_EQ (all.size(), PresetManager::factoryPresetNames.size() + 3);
    EXPECT_EQ (juce::StringArray (all.strings.getRawDataPointer(), PresetManager::factoryPresetNames.size()), PresetManager::factoryPresetNames);

    auto users = juce::StringArray (all.strings.getRawDataPointer() + PresetManager::factoryPresetNames.size(), 3);
    // The list is cut into its factory part, whose order is fixed, and its user part, which is
    // sorted here because no order is promised. The sort is case-sensitive, so "Zeta" comes before
    // "alpha".
    users.sort (false);
    EXPECT_EQ (users, (juce::StringArray { "Keys Heaven", "Zeta", "alpha" }));
    // The first hit has to be the factory entry. The search below starts behind the factory names
    // and finds the user file.
    EXPECT_EQ (all.indexOf ("Keys Heaven"), PresetManager::factoryPresetNames.indexOf ("Keys Heaven"));
    EXPECT_GE (all.indexOf ("Keys Heaven", false, PresetManager::factoryPresetNames.size()), PresetManager::factoryPresetNames.size()) << "listed a second time as a user preset";
}

// Files copied into the folder by hand, from another system, or left by an older version: the ones
// the store refuses are reported with why, and never hide the presets beside them.
TEST_F (PresetStoreTest, ReportsHandPlacedFilesItRefusesWithTheirReasons)
{
    const juce::String ending = "its name ends with a space or a dot",
                       characters = "its name contains one of < > : \" / \\ | ? *, a tab or a line break",
                       device = "Windows keeps its name for a device", notText = "its file name is not valid text";

    struct Case
    {
        const char* label;
        std::string fileName; // the bytes of the name as the file system holds them
        juce::String shown, reason;
    };
    // The rules apply to the part before the extension: "x..preset" is the name "x." and ends with
    // a dot, and ".preset" is an empty name. The shown names differ from one another, so each case
    // can be found again by what is shown.
    const Case refused[] {
        { "trailing dot", "x..preset", "x..preset", ending },
        { "trailing space", "x .preset", "x .preset", ending },
        { "no name", ".preset", ".preset", "its name is empty" },
       #if ! JUCE_WINDOWS // names Windows cannot hold, which only another system's copy brings
        { "device name", "CON.preset", "CON.preset", device },
        { "device name with an extension", "aux.txt.preset", "aux.txt.preset", device },
        { "numbered device name", "lpt9.preset", "lpt9.preset", device },
        { "forbidden character", "a:b.preset", "a:b.preset", characters },
        { "wildcard", "why?.preset", "why?.preset", characters },
        { "tab", "tab\there.preset", "tab?here.preset", characters },
        { "line break", "two\nlines.preset", "two?lines.preset", characters },
        { "invalid byte", "bad\xff.preset", "bad?.preset", notText },
        { "overlong sequence", "\xe0\x8d\xae.preset", "???.preset", notText },
        { "sequence cut short", "cut\xc3.preset", "cut?.preset", notText },
        { "invalid byte beside valid text", "K\xc3\xb6ln\xfe.preset", juce::CharPointer_UTF8 ("K\xc3\xb6ln?.preset"), notText },
       #endif
    };
    // Names every system holds, though some look like the refused ones.
    const std::string offered[] { "Plain", "K\xc3\xb6ln Hall", "COM10", "Console", "CONIN", "a.b.c", ".leading dot", " leading space", "~tilde" };
    // Neither offered nor reported: files with another extension, and files in a sub-folder even
    // where their names would be refused at the top level. "CON" on its own has no extension and
    // is not a preset file.
    const std::string neither[] {
        "notes.txt", "Sub/x..preset",
       #if ! JUCE_WINDOWS
        "a:b.txt", "CON", "bad\xff.txt", "Sub/CON.preset",
       #endif
    };

    const auto folderBytes = expectedUserFolder().getFullPathName().toStdString();
    // Going through a UTF-8 string makes the path read the bytes as UTF-8 on Windows too, where a
    // plain string would be read in the system's code page.
    const auto folder = std::filesystem::path (std::u8string (folderBytes.begin(), folderBytes.end()));
    // Removed here: the framework cannot name the files whose names are not UTF-8 to clear them.
    const juce::ScopeGuard removeAll { [&folder] { std::filesystem::remove_all (folder); } };
    const auto place = [&folder] (const std::string& fileName)
    {
        const auto path = folder / std::u8string (fileName.begin(), fileName.end());
        // Needed for the names with "Sub/" in front, as opening a stream does not create folders.
        std::filesystem::create_directories (path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // written out before the check that follows.
        std::ofstream (path) << "<Parameters/>";
        ASSERT_TRUE (std::filesystem::is_regular_file (path)) << fileName;
    };
    for (const auto& c : refused)
        place (c.fileName);
    for (const auto& name : offered)
        place (name + ".preset");
    for (const auto& fileName : neither)
        place (fileName);
    // A folder whose name would be refused as a file name. It must not be reported, and the count
    // below would show it.
    ASSERT_TRUE (std::filesystem::create_directory (folder / "Folder..preset"));

    const auto found = presets->getRefusedPresetFiles();
    // Together with the lookup of each case below, an equal count means that nothing else was
    // reported.
    EXPECT_EQ (found.size(), std::size (refused));
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.label);
        const auto file = std::find_if (found.begin(), found.end(), [&c] (const auto& f) { return f.shownName == c.shown; });
        ASSERT_NE (file, found.end()) << c.shown;
        EXPECT_EQ (file->reason, c.reason);
        EXPECT_FALSE (file->shownName.containsAnyOf ("\t\r\n")) << "shown on one line";
    }

    auto users = presets->getUserPresets();
    users.sort (false);
    // In this test the name refers to the list and hides the namespace of the same name. Both
    // lists are sorted because the order of user presets is not part of the check.
    juce::StringArray expected;
    for (const auto& name : offered)
        expected.add (juce::String::fromUTF8 (name.data(), (int) name.size()));
    expected.sort (false);
    EXPECT_EQ (users, expected);
}

TEST_F (PresetStoreTest, UserFileNamedLikeAFactoryPresetNeverShadowsIt)
{
    // The planted file says 0.9 and the factory preset 0.07, so Drive tells which of the two was
    // loaded. Lowpass is not in the planted file at all.
    writePresetText (userFile ("Keys Heaven"), "0.9");

    presets->loadPreset ("Keys Heaven");

    EXPECT_NEAR (value ("Drive"), 0.07f, 1.0e-6f);
    EXPECT_FLOAT_EQ (value ("Lowpass"), 13955.0f);
}

TEST_F (PresetStoreTest, FactoryNamesAreCaseSensitive)
{
    // Marked modified first, because a refused load must leave the flag set as well. Starting from
    // false would hide a load that clears it.
    presets->isDirty = true;
    const auto before = observe();

    presets->loadPreset ("keys heaven");
    EXPECT_TRUE (observe() == before) << "no factory preset and no user file of that spelling";

    writePresetText (userFile ("keys heaven"), "0.61");
    presets->loadPreset ("keys heaven");
    EXPECT_NEAR (value ("Drive"), 0.61f, 1.0e-6f);
    EXPECT_EQ (presets->currentPreset.toString(), "keys heaven");
    // The XML inside says "Planted", so this shows that the name comes from the requested preset
    // and not from the file's own Name attribute.
    EXPECT_EQ (rootName(), "keys heaven");
    EXPECT_FALSE (presets->isDirty);
}

TEST_F (PresetStoreTest, UnreadableUserPresetsChangeNothing)
{
    ASSERT_TRUE (userFile ("Folder").createDirectory());
    ASSERT_TRUE (userFile ("Text").replaceWithText ("a preset, honestly"));
    ASSERT_TRUE (userFile ("Cut").replaceWithText ("<?xml version=\"1.0\"?>\r\n<Parameters Name=\"Cut\">\r\n  <PARAM id=\"Dri"));
    ASSERT_TRUE (userFile ("Empty").create());
    const unsigned char binary[] = { 0x00, 0xff, 0x3c, 0x89, 0x50, 0x4e, 0x47 };
    ASSERT_TRUE (userFile ("Binary").replaceWithData (binary, sizeof (binary)));
    // Well-formed XML around a malformed multi-byte sequence at the very end of the file.
    const char malformed[] = "<Parameters Name=\"M\"><PARAM id=\"Drive\" value=\"\xf6\xf6\xf6\xf6";
    // The length leaves out the terminating zero of the literal, so the file really ends in the
    // middle of the bad sequence. The overlong case below does the same.
    ASSERT_TRUE (userFile ("Malformed").replaceWithData (malformed, sizeof (malformed) - 1));
    // A processing instruction followed by text inside an element (found by fuzzing: it used to hang).
    ASSERT_TRUE (userFile ("Looping").replaceWithText ("<?xml version=\"1.0\"?>\n<Parameters Name=\"L\"><?pi?>text</Parameters>"));

    // Overlong UTF-8, which the framework's own check lets through (found by fuzzing).
    const char overlong[] = "<Parameters Name=\"\xe0\x8d\xae\"><PARAM id=\"Drive\" value=\"0.1\"/></Parameters>";
    ASSERT_TRUE (userFile ("Overlong").replaceWithData (overlong, sizeof (overlong) - 1));

    setValue ("Drive", 0.42f);
    presets->isDirty = true;
    // Taken after the files are planted, since they are part of the observation. The value 0.42
    // differs from the 0.1 in the overlong file, so applying that file would show.
    const auto before = observe();

    // No file was made for "Missing"; each of the other names has something on disk that cannot be
    // used as a preset.
    for (const auto* name : { "Folder", "Text", "Cut", "Empty", "Binary", "Malformed", "Looping", "Overlong", "Missing" })
    {
        SCOPED_TRACE (name);
        presets->loadPreset (name);
        EXPECT_TRUE (observe() == before);
    }
}

TEST_F (PresetStoreTest, BypassIsSwitchedOffByAnyPresetLoad)
{
    writePresetText (userFile ("Planted"), "0.3");

    // One factory preset and one user preset, so both sources are covered. The planted file holds
    // only Drive and says nothing about Bypass.
    for (const auto* name : { "Tobren Vask - SNARE WAP", "Planted" })
    {
        SCOPED_TRACE (name);
        setValue ("Bypass", 1.0f);
        // Confirms that the bypass really was on, as the check after the load would otherwise
        // prove nothing.
        ASSERT_EQ (value ("Bypass"), 1.0f);
        presets->loadPreset (name);
        EXPECT_EQ (value ("Bypass"), 0.0f);
    }
}

TEST_F (PresetStoreTest, SavedPresetIsListedAndLoadsBack)
{
    presets->isDirty = true;
    ASSERT_TRUE (presets->savePreset ("My Room", presetTree ("My Room", { { "Drive", "0.25" }, { "Lowpass", "9000.0" } })));

    auto expected = PresetManager::factoryPresetNames;
    // The saved name comes after the factory names, and since the folder was empty it is the only
    // addition.
    expected.add ("My Room");
    EXPECT_EQ (presets->getAllPresets(), expected);
    EXPECT_EQ (presets->currentPreset.toString(), "My Room");
    EXPECT_EQ (rootName(), "My Room");
    EXPECT_FALSE (presets->isDirty);

    const auto text = userFile ("My Room").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters Name=\"My Room\">\r\n  <PARAM "));
    EXPECT_TRUE (text.endsWith ("</Parameters>\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").containsAnyOf ("\r\n"), false);

    // Loads another preset in between, so that the values checked afterwards come from the file
    // and not from what the parameters already held.
    presets->loadPreset ("Default Preset");
    presets->loadPreset ("My Room");
    EXPECT_FLOAT_EQ (value ("Drive"), 0.25f);
    EXPECT_FLOAT_EQ (value ("Lowpass"), 9000.0f);
    EXPECT_FLOAT_EQ (value ("Time"), 0.5f) << "a parameter missing from the file gets its default";
}

TEST_F (PresetStoreTest, SavingAgainReplacesTheFile)
{
    // Listed before the first save, so whatever construction put in the folder is allowed for and
    // just the preset itself may be added.
    auto expectedEntries = expectedUserFolder().findChildFiles (juce::File::findFilesAndDirectories, false);
    expectedEntries.add (userFile ("Twice"));
    expectedEntries.sort();

    ASSERT_TRUE (presets->savePreset ("Twice", presetTree ("Twice", { { "Drive", "0.2" } })));
    ASSERT_TRUE (presets->savePreset ("Twice", presetTree ("Twice", { { "Drive", "0.8" } })));

    EXPECT_EQ (presets->getUserPresets(), juce::StringArray { "Twice" });
    const auto xml = juce::parseXML (userFile ("Twice"));
    ASSERT_NE (xml, nullptr);
    // The first save wrote 0.2, so 0.8 shows that the second replaced it.
    EXPECT_EQ (xml->getChildByAttribute ("id", "Drive")->getStringAttribute ("value"), "0.8");
    auto entries = expectedUserFolder().findChildFiles (juce::File::findFilesAndDirectories, false);
    entries.sort();
    EXPECT_EQ (entries, expectedEntries) << "no temporary file left";
}

TEST_F (PresetStoreTest, SaveAcceptsAnyPortableName)
{
    // The two repeated names sit on the length limit: 248 bytes plus 7 for ".preset" make 255. The
    // accented letter takes two bytes, so 124 of them also make 248, which shows that bytes are
    // counted and not letters. COM10, LPT0 and Nul-ish resemble names that Windows keeps for
    // devices but are allowed.
    const juce::String names[] = {
        "Plain", juce::CharPointer_UTF8 ("K\xc3\xb6ln Hall"), "~tilde", ".leading dot", "a.b.c", " leading space", "COM10", "Console",
        "LPT0", "Nul-ish", "#1 & 100% [x] {y} (z) 'q' !",
        juce::String::repeatedString ("x", 248),
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 124),
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto file = PresetManager::presetFileFor (name);
        ASSERT_TRUE (file.has_value());
        EXPECT_EQ (file->getParentDirectory(), expectedUserFolder());
        EXPECT_EQ (file->getFileName(), name + ".preset");

        ASSERT_TRUE (presets->savePreset (name, presetTree (name, { { "Drive", "0.33" } })));
        EXPECT_TRUE (file->existsAsFile());
        EXPECT_TRUE (presets->getUserPresets().contains (name));

        // Moves the parameters and the current name away, so that the load after it has to bring
        // both back.
        presets->loadPreset ("Default Preset");
        presets->loadPreset (name);
        EXPECT_FLOAT_EQ (value ("Drive"), 0.33f);
        EXPECT_EQ (presets->currentPreset.toString(), name);

        // Cleans up before the next name and shows that each accepted name can also be deleted.
        presets->deletePreset (name);
        EXPECT_FALSE (file->exists());
    }
}

TEST_F (PresetStoreTest, DeleteRemovesTheUserFileAndClearsTheName)
{
    ASSERT_TRUE (presets->savePreset ("Gone", presetTree ("Gone", { { "Drive", "0.5" } })));
    presets->isDirty = true;

    presets->deletePreset ("Gone");

    EXPECT_FALSE (userFile ("Gone").exists());
    EXPECT_EQ (presets->getAllPresets(), PresetManager::factoryPresetNames);
    EXPECT_EQ (presets->currentPreset.toString(), "");
    EXPECT_FALSE (presets->isDirty);
    EXPECT_EQ (rootName(), "Gone") << "the parameter state keeps its name; the preset box clears what it shows";
}

TEST_F (PresetStoreTest, DeleteWithoutAFileOnlyClearsTheModifiedFlag)
{
    // A folder with the name of a preset file: the delete must leave it alone, as the snapshot
    // comparison below confirms.
    ASSERT_TRUE (userFile ("Folder").createDirectory());

    // Includes the current preset itself. It is a factory preset without a file, so deleting it
    // must not clear the shown name, unlike deleting a saved one.
    for (const auto* name : { "Nothing here", "", "Default Preset", "Folder" })
    {
        SCOPED_TRACE (name);
        presets->isDirty = true;
        const auto files = snapshot (temporaryHomeFolder());

        presets->deletePreset (name);

        EXPECT_FALSE (presets->isDirty);
        EXPECT_EQ (presets->currentPreset.toString(), "Default Preset");
        EXPECT_EQ (snapshot (temporaryHomeFolder()), files);
    }
}

TEST_F (PresetStoreTest, ParameterChangedMarksThePresetModified)
{
    // Calls the listener method directly and outside a load, so no parameter has to move for the
    // flag to be set.
    presets->parameterChanged ("Width", 0.5f);
    EXPECT_TRUE (presets->isDirty);
}

TEST_F (PresetStoreTest, FailedSaveLeavesEverythingAsItWas)
{
    struct Case
    {
        const char* label;
        // Runs after startAfresh(), so it acts on a new store. An assertion that fails in here
        // ends only the lambda, not the test.
        std::function<void()> prepare;
        bool fullDisk;
    };
    // The first two differ in what a partial write could damage: an earlier Keep.preset, which
    // must survive byte for byte, or nothing, in which case no new file may remain. In the last
    // case the save must fail instead of creating the folder again.
    const Case cases[] = {
        { "disk full over an earlier file", [this] { ASSERT_TRUE (presets->savePreset ("Keep", presetTree ("Keep", { { "Drive", "0.1" } }))); }, true },
        { "disk full, new file", [] {}, true },
        { "a folder has the file's name", [this] { ASSERT_TRUE (userFile ("Keep").createDirectory()); }, false },
        { "user folder missing", [] { ASSERT_TRUE (expectedUserFolder().deleteRecursively()); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Without this the Keep.preset of one case would still be there in the next, and "new
        // file" would not be one.
        startAfresh();
        c.prepare();
        // Moves the current name away from "Keep", which the first case's earlier save had set, so
        // a failed save that still changes the name is seen.
        presets->loadPreset ("Keys Heaven");
        presets->isDirty = true;
        const auto before = observe();
        // The 200 digits alone are longer than the limit of 64 bytes used below, so the text
        // cannot fit.
        const auto tree = presetTree ("Keep", { { "Drive", juce::String::repeatedString ("9", 200) } });

        auto saved = juce::Result::ok();
        if (c.fullDisk)
        {
           #if JUCE_WINDOWS
            continue; // Windows has no per-process file size limit to play a full disk with
           #else
            // Lives only in this block, so it is gone before the checks below.
            const FileSizeLimit limit (64);
            saved = presets->savePreset ("Keep", tree);
           #endif
        }
        else
        {
            saved = presets->savePreset ("Keep", tree);
        }

        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains (expectedUserFolder().getFullPathName())) << saved.getErrorMessage();
        EXPECT_TRUE (observe() == before);
    }
}

TEST_F (PresetStoreTest, HostileNamesReachNothingOutsideTheFolder)
{
    const auto folder = expectedUserFolder();
    const auto absolute = temporaryHomeFolder().getChildFile ("outside").getFullPathName();

    // How the reason the save gives starts.
    const juce::String characters = "A preset name cannot contain", ending = "A preset name cannot end",
                       device = "is a name Windows keeps", length = "The name is too long";

    struct Case
    {
        juce::String label, name;
        // An empty File means that nothing is planted for the case, as with the names that are too
        // long.
        juce::File bait; // where a careless join of folder and name would land
        juce::String reason;
    };
    // Windows cannot hold some of these names: there, no bait is planted for them, and none can be reached.
    const auto onWindows = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0;
    const auto unlessWindows = [onWindows] (const juce::File& bait) { return onWindows ? juce::File() : bait; };
    // A bait's name is the refused name plus ".preset", so "." becomes "..preset" and ".." becomes
    // "...preset". The length case of 249 bytes is one past the limit: with the 7 of the extension
    // it makes 256.
    const Case cases[] = {
        { "parent folder", "../x", folder.getParentDirectory().getChildFile ("x.preset"), characters },
        { "sub-folder", "a/b", folder.getChildFile ("a").getChildFile ("b.preset"), characters },
        { "backslash parent", "..\\x", folder.getChildFile ("..\\x.preset"), characters },
        { "absolute path", absolute, juce::File (absolute + ".preset"), characters },
        { "device name", "CON", unlessWindows (folder.getChildFile ("CON.preset")), "\"CON\" " + device },
        { "device name with suffix", "con.txt", unlessWindows (folder.getChildFile ("con.txt.preset")), "\"con.txt\" " + device },
        { "numbered device", "Com1", unlessWindows (folder.getChildFile ("Com1.preset")), "\"Com1\" " + device },
        { "too long", juce::String::repeatedString ("y", 300), {}, length },
        { "too long by one byte", juce::String::repeatedString ("y", 249), {}, length },
        { "newline", "a\nb", unlessWindows (folder.getChildFile ("a\nb.preset")), characters },
        { "empty", "", folder.getChildFile (".preset"), "A preset needs a name" },
        { "dot", ".", folder.getChildFile ("..preset"), ending },
        { "dot dot", "..", folder.getChildFile ("...preset"), ending },
        { "trailing dot", "name.", folder.getChildFile ("name..preset"), ending },
        { "trailing space", "name ", folder.getChildFile ("name .preset"), ending },
        { "Windows character", "a:b", unlessWindows (folder.getChildFile ("a:b.preset")), characters },
        { "wildcard", "*", unlessWindows (folder.getChildFile ("*.preset")), characters },
    };

    // All baits are planted before the first observation, so a save that overwrites one or a
    // delete that removes one changes the snapshot.
    for (const auto& c : cases)
        if (c.bait != juce::File())
            writePresetText (c.bait, "0.77");

    // Three values keep the outcomes apart: 0.12 is the live one, 0.77 would come from loading a
    // bait, and 0.99 is what the refused save tries to write.
    setValue ("Drive", 0.12f);
    presets->isDirty = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label.toStdString());
        EXPECT_FALSE (PresetManager::presetFileFor (c.name).has_value());
        // Matters most for baits that lie directly in the folder: the file is there with the right
        // extension and is still left out.
        EXPECT_FALSE (presets->getUserPresets().contains (c.name)) << "a name that cannot be loaded is not listed";

        const auto before = observe();

        const auto saved = presets->savePreset (c.name, presetTree (c.name, { { "Drive", "0.99" } }));
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().startsWith (c.reason)) << saved.getErrorMessage();
        EXPECT_TRUE (observe() == before) << "save";

        presets->loadPreset (c.name);
        EXPECT_TRUE (observe() == before) << "load";

        presets->deletePreset (c.name);
        EXPECT_FALSE (presets->isDirty);
        // Deleting clears the modified flag even when the name is refused. That is the one change
        // allowed, so it is undone before the comparison, and the next round starts with the flag
        // set.
        presets->isDirty = true;
        EXPECT_TRUE (observe() == before) << "delete";
    }
}
