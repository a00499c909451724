// lv2-idle-host PLUGIN-URI SETTLE-MS IDLE-MS
//
// Loads a plug-in with Debian's lilv as an LV2 host does (LV2_PATH says where to look), activates
// it and plays nothing: after SETTLE-MS it counts, for IDLE-MS, what the threads that appeared
// with the plug-in do, then deletes the instance. Prints one line:
//   "<switches> <cpu seconds> <seconds counted> <seconds the deletion took> <threads, each with its switches>"
// It has no threads of its own and knows nothing of the plug-in.
#include "../support/ThreadActivity.h"
#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
UridMap urids;

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: lv2-idle-host PLUGIN-URI SETTLE-MS IDLE-MS\n");
        return 2;
    }
    const auto settle = std::chrono::milliseconds (std::atoi (argv[2]));
    const auto idle = std::chrono::milliseconds (std::atoi (argv[3]));

    auto* world = lilv_world_new();
    lilv_world_load_all (world);
    auto* pluginUri = lilv_new_uri (world, argv[1]);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    lilv_node_free (pluginUri);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "lv2-idle-host: no plug-in %s on LV2_PATH\n", argv[1]);
        lilv_world_free (world);
        return 1;
    }

    const int32_t maxBlockLength = 256;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map ("http://lv2plug.in/ns/ext/atom#Int"), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    const auto beforeLoading = ThreadActivity::now();
    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, features);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "lv2-idle-host: %s did not instantiate\n", argv[1]);
        lilv_world_free (world);
        return 1;
    }
    lilv_instance_activate (instance);

    // A host with nothing to play sleeps.
    std::this_thread::sleep_for (settle);
    const auto start = ThreadActivity::now();
    const auto countingSince = Clock::now();
    std::this_thread::sleep_for (idle);
    const auto done = start.newThreadsUntil (ThreadActivity::now(), beforeLoading);
    const auto counted = secondsSince (countingSince);

    const auto deletingSince = Clock::now();
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    const auto deletion = secondsSince (deletingSince);

    std::printf ("%lld %.4f %.4f %.4f %s\n", done.switches, done.cpuSeconds, counted, deletion, done.threadNames.c_str());
    lilv_world_free (world);
    return 0;
}
