/*
 * Packs the factory presets into the two forms that hosts read: binary VST3 preset files and
 * Turtle text inside an LV2 bundle. One list of names with state blocks feeds both writers, so the
 * two formats carry the same state. The VST3 writer creates its folder if needed, while the LV2
 * writer edits a manifest that must already exist. Both return an error text at the first failure
 * and an empty string on success; files written before a failure stay.
 */
#include "HostPresets.h"

#include "state/FileWriting.h"
#include "state/PresetManager.h"
#include "state/StateBlock.h"

#include <set>

namespace marovine::tools
{
namespace
{
const juce::String vst3PresetExtension { ".vstpreset" };

// The framework's VST3 wrapper names its component class with these two words followed by the
// manufacturer and plug-in codes; a preset file names the class it belongs to in this text form.
juce::String vst3ComponentClassId()
{
    // Four zero-padded words of eight digits give exactly 32 characters, the length vst3PresetFile
    // copies into the header.
    return juce::String::formatted ("%08X%08X%08X%08X", 0xABCDEF01u, 0x9182FAEBu,
                                    (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode);
}

// What hosts may show of a preset file without loading the plug-in.
juce::String vst3MetaInfo (const juce::String& presetName)
{
    juce::XmlElement metaInfo ("MetaInfo");
    const std::pair<const char*, juce::String> attributes[] { { "MediaType", "VstPreset" },
                                                              { "PlugInName", JucePlugin_Name },
                                                              { "PlugInCategory", JucePlugin_Vst3Category },
                                                              { "Name", presetName } };
    for (const auto& [id, value] : attributes)
    {
        auto* attribute = metaInfo.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    }
    return metaInfo.toString();
}

// The LV2 plug-in and the state property its wrapper restores a saved block from, as base-64 text
// in the framework's own encoding (MemoryBlock::toBase64Encoding).
const juce::String lv2PluginUri { JucePlugin_LV2URI };
// Built from lv2PluginUri, so it must stay below it: constants in one source file are initialised
// from top to bottom.
const juce::String lv2StateProperty = lv2PluginUri + ":StateString";
const juce::String lv2PresetType { "<http://lv2plug.in/ns/ext/presets#Preset>" };
const juce::String lv2PresetsFileName { "presets.ttl" };

// "Quorrel Studios West - I sounded better in the shower!" -> "quorrel-studios-west-i-sounded-better-in-the-shower"
juce::String slugOf (const juce::String& name)
{
    // Each run of other characters becomes one hyphen, with none at the start or end. Letters
    // outside ASCII count as separators too, so two names can end up with one slug: "Big Hall" and
    // "Big hall!" both give "big-hall". writeLv2Presets rejects such a pair.
    juce::String slug;
    for (const auto c : name.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80)
            slug += c;
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug += '-';
    }
    return slug.trimCharactersAtEnd ("-");
}

juce::String lv2PresetUri (const juce::String& name)
{
    return lv2PluginUri + "/presets/" + slugOf (name);
}

juce::String turtleString (const juce::String& text)
{
    // Backslashes must be doubled first; done later, the step would also double those added for
    // quotes and control characters, and a quote in the text would end the string early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r").replace ("\t", "\\t") + "\"";
}

juce::String lv2PresetDescription (const HostPreset& preset)
{
    return "<" + lv2PresetUri (preset.name) + ">\n"
           "\ta " + lv2PresetType + " ;\n"
           "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" + lv2PluginUri + "> ;\n"
           "\t<http://www.w3.org/2000/01/rdf-schema#label> " + turtleString (preset.name) + " ;\n"
           // Hosts such as Ardour count a preset as a factory preset only when it carries a comment.
           "\t<http://www.w3.org/2000/01/rdf-schema#comment> " + turtleString ("Factory preset of " JucePlugin_Name) + " ;\n"
           "\t<http://lv2plug.in/ns/ext/state#state> [\n"
           "\t\t<" + lv2StateProperty + "> " + turtleString (preset.state.toBase64Encoding()) + " ;\n"
           "\t] .\n";
}

// The entry must hold no empty line and must keep the type in the form declaresAPreset looks for,
// or the next run could not find and remove it.
juce::String lv2ManifestEntry (const HostPreset& preset)
{
    return "<" + lv2PresetUri (preset.name) + ">\n"
           "\ta " + lv2PresetType + " ;\n"
           "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" + lv2PluginUri + "> ;\n"
           "\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <" + lv2PresetsFileName + "> .\n";
}

bool declaresAPreset (const juce::String& block)
{
    // The first spelling is the prefixed one, the second the full address that lv2ManifestEntry
    // writes.
    return block.contains ("a pset:Preset") || block.contains ("a " + lv2PresetType);
}

// The framework writes the manifest as statements separated by empty lines, and writes one preset
// of its own per program; those go, and so do ours from an earlier run.
juce::String manifestWithoutPresets (const juce::String& text)
{
    // Line endings are unified first, since the search for empty lines looks for two adjacent
    // newlines.
    const auto manifest = text.replace ("\r\n", "\n");
    juce::StringArray kept;
    for (int start = 0; start < manifest.length();)
    {
        // A negative end means the last block, which runs to the end of the text and ends the
        // loop. For "A\n\nB" the blocks start at 0 and 3. Surplus newlines disappear in the trim
        // or give an empty block, which is skipped.
        const auto end = manifest.indexOf (start, "\n\n");
        const auto block = manifest.substring (start, end < 0 ? manifest.length() : end).trim();
        if (block.isNotEmpty() && ! declaresAPreset (block))
            kept.add (block);
        start = end < 0 ? manifest.length() : end + 2;
    }
    return kept.joinIntoString ("\n\n");
}

bool writeText (const juce::File& file, const juce::String& text)
{
    return writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

std::vector<HostPreset> factoryHostPresets()
{
    std::vector<HostPreset> presets;
    for (const auto& name : PresetManager::factoryPresetNames)
    {
        HostPreset preset { name, {} };
        // The state block is written straight into the preset, under the same name that the host
        // will show.
        StateBlock::write (PresetManager::readFactoryPreset (name), name, false, preset.state);
        presets.push_back (std::move (preset));
    }
    return presets;
}

juce::MemoryBlock vst3PresetFile (const HostPreset& preset)
{
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock data;
    };
    const auto metaInfo = vst3MetaInfo (preset.name);
    const Chunk chunks[] { { "Comp", preset.state }, { "Info", juce::MemoryBlock (metaInfo.toRawUTF8(), metaInfo.getNumBytesAsUTF8()) } };

    const auto classId = vst3ComponentClassId();
    // Four bytes of file mark, four of version, 32 of class ID and eight for the position of the
    // chunk list: 48 in all.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    // The list follows the data, so its position is the header plus all chunk sizes. A state of
    // 1000 bytes and an info text of 400 put it at 1448.
    auto chunkListOffset = headerSize;
    for (const auto& chunk : chunks)
        chunkListOffset += (juce::int64) chunk.data.getSize();

    // Every number little-endian, as the format has it.
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (chunkListOffset);
    for (const auto& chunk : chunks)
        out << chunk.data;

    out.write ("List", 4);
    out.writeInt ((int) std::size (chunks));
    // Offsets are counted again from the header's end and must follow the order in which the data
    // was written: in the same example "Comp" starts at 48 and "Info" at 1048.
    auto offset = headerSize;
    for (const auto& chunk : chunks)
    {
        out.write (chunk.id, 4);
        out.writeInt64 (offset);
        out.writeInt64 ((juce::int64) chunk.data.getSize());
        offset += (juce::int64) chunk.data.getSize();
    }
    return out.getMemoryBlock();
}

juce::String writeVst3Presets (const std::vector<HostPreset>& presets, const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create the folder " + folder.getFullPathName();

    std::set<juce::String> written;
    for (const auto& preset : presets)
    {
        const auto fileName = preset.name + vst3PresetExtension;
        // A name that would need changing is refused instead of altered, so the file name always
        // matches the preset name.
        if (juce::File::createLegalFileName (fileName) != fileName)
            return "the preset name \"" + preset.name + "\" is not a file name on every system";

        const auto file = folder.getChildFile (fileName);
        const auto content = vst3PresetFile (preset);
        if (! writeFileAtomically (file, content.getData(), content.getSize()))
            return "cannot write " + file.getFullPathName();
        written.insert (fileName);
    }

    // Old files go after all new ones are written, so an earlier failure deletes nothing.
    // Subfolders are not searched.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + vst3PresetExtension))
        if (written.count (file.getFileName()) == 0 && ! file.deleteFile())
            return "cannot remove the old preset " + file.getFullPathName();

    return {};
}

juce::String writeLv2Presets (const std::vector<HostPreset>& presets, const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
        return "no " + manifestFile.getFullPathName() + ": build the LV2 bundle first";

    std::set<juce::String> uris;
    juce::String descriptions = "# The factory presets; manifest.ttl lists them.\n";
    // The added newline, together with the one put before each entry below, leaves an empty line
    // between statements, which manifestWithoutPresets relies on to split them next time.
    juce::String manifest = manifestWithoutPresets (manifestFile.loadFileAsString()) + "\n";
    // Checked before anything is written, so the bundle of another plug-in is left untouched.
    if (! manifest.contains ("<" + lv2PluginUri + ">"))
        return manifestFile.getFullPathName() + " does not describe " + lv2PluginUri;

    for (const auto& preset : presets)
    {
        // The insertion fails when the address is already in the set, which happens for equal
        // slugs even if the names differ.
        if (! uris.insert (lv2PresetUri (preset.name)).second)
            return "two presets share the address " + lv2PresetUri (preset.name);

        descriptions << "\n" << lv2PresetDescription (preset);
        manifest << "\n" << lv2ManifestEntry (preset);
    }

    // The descriptions are written before the manifest that refers to them, so if this write fails
    // the manifest stays as it was.
    const auto presetsFile = bundle.getChildFile (lv2PresetsFileName);
    if (! writeText (presetsFile, descriptions))
        return "cannot write " + presetsFile.getFullPathName();
    if (! writeText (manifestFile, manifest))
        return "cannot write " + manifestFile.getFullPathName();
    return {};
}
} // namespace marovine::tools
