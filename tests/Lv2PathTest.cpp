// An LV2 host's own window chooses each space's file by its path: Debian's lilv hosts the built
// bundle in this process, as LV2 hosts do, and the messages go through the instance's atom ports,
// forged with lv2's atom forge. The refusals expected are the window's: what this process's own
// processor says of the same file.
#include <juce_core/system/juce_TargetPlatform.h>

#if MAROVINE_LINUX_HOSTS // the LV2 bundle and Debian's lilv

#include "PluginProcessor.h"
#include "lv2/UridMap.h"
#include "state/FileProperties.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numSpaces = FileProperties::numSpaces;
constexpr int blockSize = 256;
// Far longer than a load takes, under a loaded machine too.
constexpr double longestWaitSeconds = 30.0;

const std::string pluginUri = MAROVINE_LV2_URI;

std::string propertyUri (int space) { return pluginUri + ":" + FileProperties::keyOf (space).toStdString(); }

// What the plug-in writes into the host's log, from its message thread.
struct Log
{
    std::mutex mutex;
    std::vector<std::string> lines;
    LV2_Log_Log feature { this, &Log::print, &Log::printList };

    static int printList (LV2_Log_Handle handle, LV2_URID, const char* format, va_list arguments)
    {
        char text[8192];
        const auto length = std::vsnprintf (text, sizeof (text), format, arguments);
        auto& log = *static_cast<Log*> (handle);
        const std::scoped_lock lock (log.mutex);
        log.lines.emplace_back (text);
        return length;
    }

    static int print (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
    {
        va_list arguments;
        va_start (arguments, format);
        const auto length = printList (handle, type, format, arguments);
        va_end (arguments);
        return length;
    }

    std::vector<std::string> read()
    {
        const std::scoped_lock lock (mutex);
        return lines;
    }
};

// The paths the plug-in answered with in one block, by space.
using Answers = std::array<std::optional<std::string>, numSpaces>;

/** The built bundle's plug-in, instantiated and activated by lilv as a host does, with buffers on
    every port. */
class Lv2Host
{
public:
    Lv2Host()
    {
        setenv ("LV2_PATH", juce::File (MAROVINE_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);
        lilv_world_load_all (world);
        auto* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    Log log;

    /** Instantiates and activates the plug-in; whether its first block said that every space plays
        its built-in response. */
    bool instantiate()
    {
        if (plugin == nullptr)
            return false;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockLength };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature logFeature { LV2_LOG__log, &log.feature };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, &logFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            return false;
        connectPorts();
        lilv_instance_activate (instance);
        // The first block tells what every space plays.
        runBlock();
        const auto answers = readAnswers();
        return std::all_of (answers.begin(), answers.end(), [] (const auto& answer) { return answer == ""; });
    }

    /** Forges the messages into the input port's sequence, for the next block. */
    void forgeInput (const std::function<void (LV2_Atom_Forge&)>& messages)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (input[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (messages != nullptr)
            messages (forge);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    /** One block, allocating nothing itself. */
    void runBlock()
    {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.size = (uint32_t) (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));
        out->atom.type = 0;
        lilv_instance_run (instance, blockSize);
        // The input's messages go once.
        forgeInput ({});
    }

    /** The patch:Set of each space's property the last block wrote. */
    Answers readAnswers()
    {
        Answers answers;
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());
        for (const auto* event = lv2_atom_sequence_begin (&out->body); ! lv2_atom_sequence_is_end (&out->body, out->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            if (event->body.type != urids.map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urids.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || property->type != urids.map (LV2_ATOM__URID) || value->type != urids.map (LV2_ATOM__Path))
                continue;
            for (int space = 0; space < numSpaces; ++space)
                if (reinterpret_cast<const LV2_Atom_URID*> (property)->body == urids.map (propertyUri (space).c_str()))
                    answers[(size_t) space] = static_cast<const char*> (LV2_ATOM_BODY_CONST (value));
        }
        return answers;
    }

    /** Runs blocks until the answers of one satisfy the condition; whether one did in time. */
    bool runUntil (const std::function<bool (const Answers&)>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (longestWaitSeconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            runBlock();
            if (condition (readAnswers()))
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    void forgeSet (LV2_Atom_Forge& messages, int space, const std::string& path)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&messages, 0);
        lv2_atom_forge_object (&messages, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&messages, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&messages, urids.map (propertyUri (space).c_str()));
        lv2_atom_forge_key (&messages, urids.map (LV2_PATCH__value));
        lv2_atom_forge_path (&messages, path.c_str(), (uint32_t) path.size());
        lv2_atom_forge_pop (&messages, &object);
    }

    void forgeGetAll (LV2_Atom_Forge& messages)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&messages, 0);
        lv2_atom_forge_object (&messages, &object, 0, urids.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&messages, &object);
    }

    /** Sets the space's path and runs until the plug-in answers for the space with that of what it plays. */
    std::optional<std::string> setPath (int space, const std::string& path)
    {
        forgeInput ([&] (LV2_Atom_Forge& messages) { forgeSet (messages, space, path); });
        std::optional<std::string> answered;
        runUntil ([&] (const Answers& answers) { return (answered = answers[(size_t) space]).has_value(); });
        return answered;
    }

private:
    void connectPorts()
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.resize (numPorts);
        audio.resize (numPorts, std::vector<float> (blockSize));
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, index, audio[index].data());
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
            else
                lilv_instance_connect_port (instance, index, lilv_port_is_a (plugin, port, inputClass) ? input.data() : output.data());
        }
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
        forgeInput ({});
    }

    int32_t maxBlockLength = blockSize;
    std::array<LV2_Options_Option, 2> options {};
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    // Beyond the ports' rsz:minimumSize, in 64-bit words, as atoms are aligned.
    std::vector<uint64_t> input = std::vector<uint64_t> (8192), output = std::vector<uint64_t> (8192);
    LV2_Atom_Forge forge = [this]
    {
        LV2_Atom_Forge made;
        lv2_atom_forge_init (&made, &urids.feature);
        return made;
    }();
};

juce::File writeImpulseFile (const juce::String& name, juce::int64 seed)
{
    const auto file = temporaryHomeFolder().getChildFile ("lv2 paths").getChildFile (name);
    file.getParentDirectory().createDirectory();
    const auto bytes = wav (decayingNoise (2, 48000.0, 0.2, seed), 48000.0, 24);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }
} // namespace

TEST (HostTest, Lv2DescriptionListsEachSpacesFileAsAWritablePath)
{
    Lv2Host host;
    ASSERT_NE (host.plugin, nullptr) << pluginUri;
    auto* writable = lilv_new_uri (host.world, LV2_PATCH__writable);
    auto* range = lilv_new_uri (host.world, "http://www.w3.org/2000/01/rdf-schema#range");
    auto* label = lilv_new_uri (host.world, "http://www.w3.org/2000/01/rdf-schema#label");
    auto* pathType = lilv_new_uri (host.world, LV2_ATOM__Path);
    // As a host reads it: the plug-in's description loads with its first value asked for.
    auto* properties = lilv_plugin_get_value (host.plugin, writable);
    for (int space = 0; space < numSpaces; ++space)
    {
        SCOPED_TRACE (propertyUri (space));
        auto* property = lilv_new_uri (host.world, propertyUri (space).c_str());
        EXPECT_TRUE (lilv_nodes_contains (properties, property));
        auto* rangeOf = lilv_world_get (host.world, property, range, nullptr);
        EXPECT_TRUE (rangeOf != nullptr && lilv_node_equals (rangeOf, pathType));
        auto* labelOf = lilv_world_get (host.world, property, label, nullptr);
        EXPECT_EQ (labelOf != nullptr ? std::string (lilv_node_as_string (labelOf)) : std::string(), FileProperties::labelOf (space).toStdString());
        lilv_node_free (labelOf);
        lilv_node_free (rangeOf);
        lilv_node_free (property);
    }
    lilv_nodes_free (properties);
    for (auto* node : { writable, range, label, pathType })
        lilv_node_free (node);
}

// Each space in turn takes a file of its own; a patch:Get then answers every space's path, and an
// empty path brings the built-in response back.
TEST (HostTest, Lv2PathSetMakesTheSpacePlayTheFileAndGetAnswersIt)
{
    Lv2Host host;
    ASSERT_TRUE (host.instantiate());

    std::array<std::string, numSpaces> files;
    for (int space = 0; space < numSpaces; ++space)
    {
        files[(size_t) space] = pathOf (writeImpulseFile ("space " + juce::String (space) + ".wav", space + 1));
        host.forgeInput ([&] (LV2_Atom_Forge& messages) { host.forgeSet (messages, space, files[(size_t) space]); });
        EXPECT_TRUE (host.runUntil ([&] (const Answers& answers) { return answers[(size_t) space] == files[(size_t) space]; }))
            << "space " << space << " plays " << files[(size_t) space];
    }

    host.forgeInput ([&] (LV2_Atom_Forge& messages) { host.forgeGetAll (messages); });
    host.runBlock();
    const auto answers = host.readAnswers();
    for (int space = 0; space < numSpaces; ++space)
        EXPECT_EQ (answers[(size_t) space], files[(size_t) space]) << "space " << space;

    EXPECT_EQ (host.setPath (1, ""), "") << "an empty path puts the built-in plate back";
    EXPECT_TRUE (host.log.read().empty());
}

// A file the window refuses is refused with the window's message, in the host's log, and the host
// is told the path the space still plays.
TEST (HostTest, Lv2PathSetOfABadFileIsRefusedAsTheWindowRefusesIt)
{
    const auto textFile = temporaryHomeFolder().getChildFile ("lv2 paths").getChildFile ("not audio.wav");
    textFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (textFile.replaceWithText ("Not an impulse response."));
    const auto tooLong = temporaryHomeFolder().getChildFile (juce::String::repeatedString ("a", (int) FileProperties::longestPathBytes)).getChildFile ("long.wav");

    struct Case
    {
        const char* what;
        juce::File file;
    };
    const Case cases[] { { "a text file named .wav", textFile }, { "a path longer than the system takes", tooLong } };

    MarovineVerbAudioProcessor window;
    Lv2Host host;
    ASSERT_TRUE (host.instantiate());
    const auto playing = pathOf (writeImpulseFile ("kept.wav", 7));
    ASSERT_EQ (host.setPath (3, playing), playing);

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        const auto expected = window.userSpaces->loadNow (3, test.file);
        ASSERT_TRUE (expected.failed());
        const auto before = host.log.read().size();
        EXPECT_EQ (host.setPath (3, pathOf (test.file)), playing) << "the hall still plays its file";
        ASSERT_TRUE (host.runUntil ([&] (const Answers&) { return host.log.read().size() > before; }));
        EXPECT_EQ (host.log.read().back(), expected.getErrorMessage().toStdString() + "\n");
    }
}

// A host that saves the plug-in's state with its own folders (lilv gives the plug-in the state's
// map-path feature then) finds in it one property, the plug-in's state string, as without the
// path properties, and that state brings the file set by path back in a new instance.
TEST (HostTest, Lv2StateSavedWithMappedPathsHoldsOnlyThePluginsStateAndBringsTheFileBack)
{
    Lv2Host host;
    ASSERT_TRUE (host.instantiate());
    const auto file = pathOf (writeImpulseFile ("saved.wav", 13));
    ASSERT_EQ (host.setPath (0, file), file);

    const auto folder = temporaryHomeFolder().getChildFile ("lv2 session");
    ASSERT_TRUE (folder.createDirectory());
    const auto within = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };
    const auto scratch = within ("scratch"), copies = within ("copies"), links = within ("links"), saved = within ("saved");
    auto* state = lilv_state_new_from_instance (host.plugin, host.instance, &host.urids.feature, scratch.c_str(), copies.c_str(), links.c_str(),
                                                saved.c_str(), [] (const char*, void*, uint32_t* size, uint32_t* type) -> const void*
                                                {
                                                    *size = *type = 0;
                                                    return nullptr;
                                                },
                                                nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (lilv_state_get_num_properties (state), 1u) << "the plug-in's state string alone";

    Lv2Host restored;
    ASSERT_TRUE (restored.instantiate());
    lilv_state_restore (state, restored.instance, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE (restored.runUntil ([&] (const Answers& answers) { return answers[0] == file; }));
    lilv_state_free (state);
}

TEST (HostTest, Lv2PathMessagesAllocateNothingOnTheAudioThread)
{
    Lv2Host host;
    std::size_t whileInstantiating = 0;
    {
        const ScopedAllocationCounter counter;
        ASSERT_TRUE (host.instantiate());
        whileInstantiating = counter.getNumAllocations();
    }
    ASSERT_GT (whileInstantiating, 0u) << "the counter sees the plug-in's own allocations";
    for (int block = 0; block < 16; ++block)
        host.runBlock();

    const auto file = pathOf (writeImpulseFile ("counted.wav", 11));
    const std::function<void (LV2_Atom_Forge&)> messages[] { [&] (LV2_Atom_Forge& forge) { host.forgeSet (forge, 2, file); },
                                                             [&] (LV2_Atom_Forge& forge) { host.forgeGetAll (forge); } };
    for (const auto& forgeMessages : messages)
    {
        host.forgeInput (forgeMessages);
        const ScopedAllocationCounter counter;
        host.runBlock();
        EXPECT_EQ (counter.getNumAllocations(), 0u);
    }
    EXPECT_TRUE (host.runUntil ([&] (const Answers& answers) { return answers[2] == file; }));
}

#endif
