/*
 * Checks the table of files compiled into the binary from both sides: by generated identifier, and
 * by original file name through findResourceByFileName. BinaryData's own lookup serves as the
 * reference, so a file name search must yield the very same pointer and size. Factory presets are
 * also compared byte for byte with the source tree, and the order of the first entries with the
 * lists in EmbeddedLists.
 */
#include "PluginProcessor.h"
#include "state/PresetManager.h"
#include "state/ResourceCatalogue.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A file that cannot be read gives an empty block rather than an error, so the caller's size
// comparison is what reports it.
juce::MemoryBlock committedPreset (const juce::String& name)
{
    juce::MemoryBlock bytes;
    juce::File (MAROVINE_SOURCE_DIR).getChildFile ("resources/presets").getChildFile (name + ".preset").loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (ResourceCatalogueTest, LooksUpEntriesByIdentifierOnly)
{
    struct Case { const char* identifier; bool found; };
    const Case cases[] = {
        { "Default_Preset_preset", true },
        { "Master_Twang_preset", true },
        { "Quorrel_Studios_West__I_sounded_better_in_the_shower_preset", true },
        { "Default Preset.preset", false },
        { "background2.png", false },
        { "default_preset_preset", false },
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier != nullptr ? c.identifier : "(null)");
        // Starting at -1 exposes a failed lookup that leaves the size untouched: -1 would pass the
        // "not above zero" check, and only the last expectation rejects it.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (c.identifier, size);
        EXPECT_EQ (data != nullptr, c.found);
        EXPECT_EQ (size > 0, c.found);
        EXPECT_GE (size, 0);
    }
}

TEST (ResourceCatalogueTest, FindsFileNamesIgnoringCaseAndNothingElse)
{
    int defaultSize = 0;
    const auto* defaultData = BinaryData::getNamedResource ("Default_Preset_preset", defaultSize);
    ASSERT_NE (defaultData, nullptr);

    struct Case { const char* fileName; bool found; };
    // Only letter case may differ. A missing extension, an identifier, a trailing space or a
    // folder prefix must each miss.
    const Case cases[] = {
        { "Default Preset.preset", true },
        { "default preset.preset", true },
        { "DEFAULT PRESET.PRESET", true },
        { "Default Preset", false },
        { "Default_Preset_preset", false },
        { "Default Preset.preset ", false },
        { "Presets/Default Preset.preset", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto resource = findResourceByFileName (c.fileName);
        // Comparing addresses, not contents, proves the result points at the embedded data itself;
        // a miss must give null with size 0.
        EXPECT_EQ (resource.data, c.found ? defaultData : nullptr);
        EXPECT_EQ (resource.size, c.found ? defaultSize : 0);
    }
}

TEST (ResourceCatalogueTest, EveryEntryIsFoundByItsOwnFileName)
{
    // Without this an empty table would pass, as the loop would never run.
    ASSERT_GT (BinaryData::namedResourceListSize, 0);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // Both arrays are indexed alike. Two file names differing only in case would fail here,
        // since one search result cannot match both entries.
        const auto* fileName = BinaryData::originalFilenames[i];
        SCOPED_TRACE (fileName);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        const auto resource = findResourceByFileName (juce::String::fromUTF8 (fileName));
        EXPECT_EQ (resource.data, data);
        EXPECT_EQ (resource.size, size);
    }
}

TEST (ResourceCatalogueTest, EveryFactoryPresetIsEmbeddedAsCommitted)
{
    MarovineVerbAudioProcessor processor;
    const auto& factoryPresets = processor.presetManager->factoryPresets;
    ASSERT_EQ (factoryPresets.size(), 24);

    for (const auto& name : factoryPresets)
    {
        SCOPED_TRACE (name.toStdString());
        const auto resource = findResourceByFileName (name + ".preset");
        ASSERT_NE (resource.data, nullptr);

        const auto committed = committedPreset (name);
        // Must stop the test on a mismatch, because memcmp below reads the committed length from
        // both buffers.
        ASSERT_EQ ((size_t) resource.size, committed.getSize());
        EXPECT_EQ (std::memcmp (resource.data, committed.getData(), committed.getSize()), 0);
        EXPECT_EQ (resource.data[resource.size], '\0') << "text resources end with a zero byte";
    }
}

// The catalogue starts with the lists the code shares with the build, each in its own order.
TEST (ResourceCatalogueTest, StartsWithTheFactoryPresetsInMenuOrderThenTheImpulseResponsesInSpaceOrder)
{
    juce::StringArray lists;
    for (const auto* name : EmbeddedLists::factoryPresetNames)
        lists.add (name + PresetManager::extension);
    for (const auto* fileName : EmbeddedLists::impulseResponseFiles)
        lists.add (fileName);

    // Guards the next line, which reads lists.size() pointers from the start of the name table.
    ASSERT_GT (BinaryData::namedResourceListSize, lists.size());
    EXPECT_EQ (juce::StringArray (BinaryData::originalFilenames, lists.size()), lists);
}
