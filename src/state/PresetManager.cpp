#include "PresetManager.h"

#include "FileWriting.h"
#include "Parameters.h"
#include "ResourceCatalogue.h"
#include "XmlText.h"

#include <filesystem>
#include <mutex>

const juce::StringArray PresetManager::factoryPresetNames (EmbeddedLists::factoryPresetNames.data(),
                                                          (int) EmbeddedLists::factoryPresetNames.size());

namespace
{
// Presets are shared between Windows, macOS and Linux installs, so a name must be a file name on
// all of them, not only on the system that saves it.
bool isWindowsDeviceName (const juce::String& name)
{
    // Windows opens the device whatever follows the first dot, and ignores trailing spaces before it.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return true;

    if (stem.length() != 4 || ! (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return false;

    const auto digit = stem.getLastCharacter();
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

bool isControlCharacter (juce::juce_wchar c) { return c < 0x20 || c == 0x7f; }

// Why a name cannot be a preset file name, in two wordings of one finding: a sentence for a name
// the user has just typed, which says what to do, and a few words for a file found in the folder,
// which the preset list shows after the file's name.
struct Refusal
{
    juce::String sentence, note;
};

std::optional<Refusal> whyNameIsRefused (const juce::String& name)
{
    constexpr int maximumFileNameBytes = 255;
    const juce::String forbidden ("<>:\"/\\|?*");

    if (name.isEmpty())
        return Refusal { "A preset needs a name.", "its name is empty" };

    if (name.endsWithChar (' ') || name.endsWithChar ('.'))
        return Refusal { "A preset name cannot end with a space or a dot.", "its name ends with a space or a dot" };

    for (const auto c : name)
    {
        if (isControlCharacter (c) || forbidden.containsChar (c))
        {
            juce::StringArray listed;
            for (const auto f : forbidden)
                listed.add (juce::String::charToString (f));
            const auto characters = listed.joinIntoString (" ");

            return Refusal { "A preset name cannot contain any of these characters: " + characters + " nor tabs or line breaks.",
                             "its name contains one of " + characters + ", a tab or a line break" };
        }
    }

    if (isWindowsDeviceName (name))
        return Refusal { "\"" + name + "\" is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, "
                         "LPT1 to LPT9), even with an extension after it. Please choose another name.",
                         "Windows keeps its name for a device" };

    if ((name + PresetManager::extension).getNumBytesAsUTF8() > (size_t) maximumFileNameBytes)
        return Refusal { "The name is too long for a file name. Please choose a shorter one.", "its name is too long for a file name" };

    return std::nullopt;
}

// A file name as one line of a list can show it: every control character, and every byte outside a
// well-formed UTF-8 sequence, becomes '?', the way a terminal's listing shows them.
juce::String shownFileName (const char* bytes, size_t numBytes)
{
    std::string shown;
    for (size_t at = 0; at < numBytes;)
    {
        const auto lead = static_cast<unsigned char> (bytes[at]);
        // The length of the sequence this byte would start; 1 for ASCII and for a stray byte.
        const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;

        if (length > 1 && at + length <= numBytes && isStrictUtf8 (bytes + at, length))
        {
            shown.append (bytes + at, length);
            at += length;
        }
        else
        {
            shown += lead >= 0x80 || isControlCharacter (lead) ? '?' : static_cast<char> (lead);
            ++at;
        }
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

// The preset files directly inside the user folder: those the store offers, by preset name, and
// those it cannot, with why.
struct UserFolderContents
{
    juce::StringArray presets;
    std::vector<PresetManager::RefusedFile> refused;
};

UserFolderContents readUserFolder()
{
    UserFolderContents contents;

    // Listed by hand: a file name is outside text too, and is checked before the framework builds
    // a string of it.
    std::error_code error;
    const auto folder = toFilesystemPath (PresetManager::userDirectory);
    for (std::filesystem::directory_iterator entry (folder, error), end; ! error && entry != end; entry.increment (error))
    {
        if (! entry->is_regular_file (error))
            continue;

        const auto utf8 = entry->path().filename().u8string();
        const auto* bytes = reinterpret_cast<const char*> (utf8.data());
        const auto shown = shownFileName (bytes, utf8.size());
        const auto isPreset = juce::File::areFileNamesCaseSensitive() ? shown.endsWith (PresetManager::extension)
                                                                      : shown.endsWithIgnoreCase (PresetManager::extension);
        if (! isPreset)
            continue;

        if (! isStrictUtf8 (bytes, utf8.size()))
        {
            contents.refused.push_back ({ shown, "its file name is not valid text" });
            continue;
        }

        const auto name = juce::String::fromUTF8 (bytes, (int) utf8.size()).dropLastCharacters (PresetManager::extension.length());
        if (const auto refusal = whyNameIsRefused (name))
            contents.refused.push_back ({ shown, refusal->note });
        else
            contents.presets.add (name);
    }

    return contents;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state)
{
    // Hosts build instances on several threads at once: the folder is found once, by the first.
    static std::once_flag userDirectoryFound;
    std::call_once (userDirectoryFound, []
    {
        userDirectory = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile (JucePlugin_Manufacturer)
                            .getChildFile (JucePlugin_Name);
    });
    userDirectory.createDirectory();

    factoryPresets = factoryPresetNames;

    loadPreset ("Default Preset");
}

PresetManager::~PresetManager() = default;

void PresetManager::loadPreset (const juce::String& name)
{
    const auto wasLoading = isLoading.exchange (true);
    const juce::ScopeGuard restoreLoading { [this, wasLoading] { isLoading = wasLoading; } };

    if (name.isEmpty())
        return;

    if (factoryPresets.contains (name))
    {
        if (const auto stored = readFactoryPreset (name); stored.isValid())
            applyPreset (name, stored);
    }
    else if (const auto file = presetFileFor (name); file.has_value() && file->existsAsFile())
    {
        juce::MemoryBlock content;
        if (! file->loadFileAsData (content))
            return;

        if (const auto xml = parseXmlText (static_cast<const char*> (content.getData()), content.getSize()).element)
            applyPreset (name, juce::ValueTree::fromXml (*xml));
    }
}

juce::ValueTree PresetManager::readFactoryPreset (const juce::String& name)
{
    if (! factoryPresetNames.contains (name))
        return {};

    const auto resource = findResourceByFileName (name + extension);
    if (! resource)
        return {};

    const auto xml = parseXmlText (resource.data, (size_t) resource.size).element;
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

void PresetManager::applyPreset (const juce::String& name, const juce::ValueTree& stored)
{
    auto preset = Parameters::treeFromStored (stored, valueTreeState);
    preset.setProperty (Names::Preset, name, nullptr);
    applySettings (preset, false);
}

void PresetManager::applySettings (const juce::ValueTree& tree, bool modified)
{
    const auto wasLoading = isLoading.exchange (true);
    currentPreset = tree.getProperty (Names::Preset);
    valueTreeState.replaceState (tree);
    isDirty = modified;
    isLoading = wasLoading;
}

juce::Result PresetManager::savePreset (const juce::String& name, juce::ValueTree preset)
{
    if (const auto refusal = whyNameIsRefused (name))
        return juce::Result::fail (refusal->sentence);

    const auto file = presetFileFor (name);

    if (! file.has_value() || ! writePresetFile (preset, *file))
        return juce::Result::fail ("Could not write the preset into \"" + userDirectory.getFullPathName()
                                   + "\". Check that this folder exists, that you may write into it and that the disk has room.");

    isDirty = false;
    valueTreeState.state.setProperty (Names::Preset, name, nullptr);
    currentPreset = name;
    return juce::Result::ok();
}

juce::Result PresetManager::deletePreset (const juce::String& name)
{
    if (const auto file = presetFileFor (name); file.has_value() && file->existsAsFile())
    {
        if (! file->deleteFile())
            return juce::Result::fail ("The file \"" + file->getFullPathName()
                                       + "\" could not be removed. Check that you may change the folder it is in.");

        currentPreset = juce::String();
    }

    isDirty = false;
    return juce::Result::ok();
}

juce::StringArray PresetManager::getAllPresets() const
{
    auto names = factoryPresets;
    names.addArray (getUserPresets());
    return names;
}

juce::StringArray PresetManager::getUserPresets() const
{
    return readUserFolder().presets;
}

std::vector<PresetManager::RefusedFile> PresetManager::getRefusedPresetFiles() const
{
    return readUserFolder().refused;
}

void PresetManager::parameterChanged (const juce::String&, float)
{
    isDirty = true;
}

std::optional<juce::File> PresetManager::presetFileFor (const juce::String& name)
{
    if (userDirectory == juce::File() || whyNameIsRefused (name).has_value())
        return std::nullopt;

    // Joined by hand: getChildFile would take a leading '~' for a home folder.
    return juce::File (userDirectory.getFullPathName() + juce::File::getSeparatorString() + name + extension);
}

bool PresetManager::writePresetFile (const juce::ValueTree& preset, const juce::File& file)
{
    const auto xml = preset.createXml();
    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream text;
    xml->writeTo (text);
    return writeFileAtomically (file, text.getData(), text.getDataSize());
}
