// The CLAP file's one exported symbol, clap_entry, and its factory of one plug-in. The descriptor's
// id, the factory's index of it (0), the file's name and the parameters' order are what hosts keep
// in their sessions, so none of them changes once released. Entry and factory make no processor:
// hosts call them to scan, and only create_plugin makes an instance (ClapPlugin).
#include "ClapPlugin.h"

#include <clap/clap.h>

#include <cstring>

namespace
{
const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION_INIT,
    MAROVINE_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    JucePlugin_ManufacturerWebsite,
    "",
    "",
    JucePlugin_VersionString,
    MAROVINE_CLAP_DESCRIPTION,
    features,
};

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    {
        return index == 0 ? &descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        return (new ClapPlugin (*host, descriptor))->getClapPlugin();
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    // Each instance holds the framework for itself: the entry has nothing to set up.
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void*
    {
        return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
