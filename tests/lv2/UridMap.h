#pragma once
// The URID map an LV2 host gives its plug-ins, for the tests' own lilv hosts: each URI gets the
// next number, the first 1.
#include <lv2/urid/urid.h>

#include <mutex>
#include <string>
#include <vector>

/** Thread: any; the plug-in maps from its own threads as well as from the host's. */
struct UridMap
{
    UridMap() = default;
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri)
    {
        const std::scoped_lock lock (mutex);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // What the host hands over as the feature's data; its handle is this object.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); } };

private:
    std::mutex mutex;
    std::vector<std::string> uris;
};
