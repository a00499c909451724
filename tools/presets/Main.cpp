// marovine-presets [table.tsv output-folder]
//
// Turns the table of factory preset values into one .preset file per row, in the same file format
// as user presets. The table's header is "Name" followed by the parameter IDs in file order; an empty
// cell is written as an empty value. Without arguments it reads the committed table and writes into
// resources/presets.
#include "CommandLine.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"

#include <iostream>

namespace
{
// One table row. The values match Table::parameterIds by index, and readTable ensures that both
// have the same length.
struct FactoryPreset
{
    juce::String name;
    juce::StringArray values;
};

struct Table
{
    juce::StringArray parameterIds;
    std::vector<FactoryPreset> presets;
};

juce::StringArray cellsOf (const juce::String& line)
{
    juce::StringArray cells;
    // Neighbouring tabs give an empty cell, so "Hall\t\t0.5" yields three cells and the columns
    // keep their places.
    cells.addTokens (line, "\t", "");
    return cells;
}

// Returns an error message, or an empty string when the whole table is usable.
juce::String readTable (const juce::File& file, Table& table)
{
    if (! file.existsAsFile())
        return "cannot read the table " + file.getFullPathName();

    auto lines = juce::StringArray::fromLines (file.loadFileAsString());

    // Empty lines at the end are dropped here; one in the middle of the table is reported later
    // for its cell count.
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    if (lines.isEmpty())
        return "the table " + file.getFullPathName() + " is empty";

    const auto header = cellsOf (lines[0]);

    if (header[0] != "Name" || header.size() < 2)
        return "the table's header must be \"Name\" followed by parameter IDs";

    // Skips the "Name" column. The size check above guarantees at least one ID after it.
    table.parameterIds = juce::StringArray (header.strings.getRawDataPointer() + 1, header.size() - 1);
    juce::StringArray names;

    for (int lineIndex = 1; lineIndex < lines.size(); ++lineIndex)
    {
        const auto cells = cellsOf (lines[lineIndex]);
        const auto where = "line " + juce::String (lineIndex + 1) + " of the table";

        // This check has to come first: it ensures that the name cell exists and that each value
        // has its parameter ID.
        if (cells.size() != header.size())
            return where + " has " + juce::String (cells.size()) + " cells, the header "
                   + juce::String (header.size());

        // The name becomes the file name, so a repeated one would overwrite the earlier preset's
        // file.
        if (cells[0].isEmpty() || names.contains (cells[0]))
            return where + " has an empty or repeated name";

        names.add (cells[0]);
        // Rows are added as they are read, so after an error the table holds the rows before the
        // bad one; main stops in that case without using them.
        table.presets.push_back ({ cells[0], juce::StringArray (cells.strings.getRawDataPointer() + 1, cells.size() - 1) });
    }

    return {};
}

juce::ValueTree presetTree (const juce::StringArray& parameterIds, const FactoryPreset& preset)
{
    juce::ValueTree tree { "Parameters" };
    tree.setProperty (Names::Preset, preset.name, nullptr);

    // Children are appended in column order, which fixes the parameter order in the file. Values
    // stay as the table's text, without a conversion to numbers that could change their digits.
    for (int i = 0; i < parameterIds.size(); ++i)
    {
        juce::ValueTree parameter { Names::Param };
        parameter.setProperty (Names::Id, parameterIds[i], nullptr);
        parameter.setProperty (Names::Value, preset.values[i], nullptr);
        tree.appendChild (parameter, nullptr);
    }

    return tree;
}

int fail (const juce::String& message)
{
    std::cerr << "marovine-presets: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto arguments = marovine::tools::commandLineArguments (argc, argv);
    if (arguments.size() != 0 && arguments.size() != 2)
        return fail ("usage: marovine-presets [table.tsv output-folder]");

    // The argument count is 0 or 2 here, so either both paths come from the build's defaults or
    // both from the command line. Relative paths start at the working directory.
    const auto tablePath = arguments.isEmpty() ? juce::String::fromUTF8 (MAROVINE_DEFAULT_TABLE) : arguments[0];
    const auto outputPath = arguments.isEmpty() ? juce::String::fromUTF8 (MAROVINE_DEFAULT_OUTPUT) : arguments[1];
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    Table table;

    // The whole table is read and checked before the folder is created, so a faulty row means that
    // no preset is written.
    if (const auto error = readTable (cwd.getChildFile (tablePath), table); error.isNotEmpty())
        return fail (error);

    const auto output = cwd.getChildFile (outputPath);

    if (! output.createDirectory())
        return fail ("cannot create the folder " + output.getFullPathName());

    for (const auto& preset : table.presets)
    {
        const auto file = output.getChildFile (preset.name + PresetManager::extension);

        // A failed write ends the run, and presets written before it stay. Files in the folder
        // that match no table row are left alone.
        if (! PresetManager::writePresetFile (presetTree (table.parameterIds, preset), file))
            return fail ("cannot write " + file.getFullPathName());
    }

    std::cout << "wrote " << table.presets.size() << " presets into " << output.getFullPathName() << std::endl;
    return 0;
}
