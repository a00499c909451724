// lv2-preset-dump PLUGIN-URI STATE-PROPERTY-URI
//
// Prints the presets an LV2 host finds for a plug-in, read and restored with Debian's lilv as hosts
// do it (LV2_PATH says where to look): one line per preset, "label<TAB>comment<TAB>state text". The
// state text is what the plug-in's state restore would be handed for STATE-PROPERTY-URI, and must be
// an atom:String. This program knows nothing of the plug-in; the tests compare what it prints with
// the presets the plug-in embeds.
#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct LilvDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
    void operator() (LilvState* state) const { lilv_state_free (state); }
};
// Declared after the world, so they go before it.
using Node = std::unique_ptr<LilvNode, LilvDeleter>;

UridMap urids;

// Stands in for a plug-in: lilv restores the preset's state into it, and it keeps the one property.
struct StateReceiver
{
    inline static LV2_URID property = 0;
    inline static std::string received;

    static LV2_State_Status restore (LV2_Handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                     uint32_t, const LV2_Feature* const*)
    {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* value = static_cast<const char*> (retrieve (handle, property, &size, &type, &flags));
        if (value == nullptr || type != urids.map (LV2_ATOM__String))
            return LV2_STATE_ERR_NO_PROPERTY;
        received.assign (value, strnlen (value, size));
        return LV2_STATE_SUCCESS;
    }

    static const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface interface { nullptr, restore };
        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &interface : nullptr;
    }
};

const char* textOf (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: lv2-preset-dump PLUGIN-URI STATE-PROPERTY-URI\n");
        return 2;
    }

    const std::unique_ptr<LilvWorld, LilvDeleter> worldOwner { lilv_world_new() };
    auto* world = worldOwner.get();
    lilv_world_load_all (world);

    const Node pluginUri { lilv_new_uri (world, argv[1]) };
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.get());
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "lv2-preset-dump: no plug-in %s on LV2_PATH\n", argv[1]);
        return 1;
    }

    StateReceiver::property = urids.map (argv[2]);
    LV2_Descriptor descriptor {};
    descriptor.extension_data = StateReceiver::extensionData;
    LilvInstance receiver { &descriptor, nullptr, nullptr };

    const Node presetClass { lilv_new_uri (world, LV2_PRESETS__Preset) };
    const Node comment { lilv_new_uri (world, LILV_NS_RDFS "comment") };
    auto* presets = lilv_plugin_get_related (plugin, presetClass.get());
    int failures = 0;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        const std::unique_ptr<LilvState, LilvDeleter> state { lilv_state_new_from_world (world, &urids.feature, preset) };
        if (state == nullptr)
        {
            std::fprintf (stderr, "lv2-preset-dump: no state in %s\n", lilv_node_as_uri (preset));
            ++failures;
            continue;
        }

        StateReceiver::received.clear();
        lilv_state_restore (state.get(), &receiver, nullptr, nullptr, 0, nullptr);
        const Node presetComment { lilv_world_get (world, preset, comment.get(), nullptr) };
        std::printf ("%s\t%s\t%s\n", lilv_state_get_label (state.get()), textOf (presetComment.get()), StateReceiver::received.c_str());
    }
    lilv_nodes_free (presets);
    return failures == 0 ? 0 : 1;
}
