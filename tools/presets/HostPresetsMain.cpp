// marovine-host-presets [--vst3 FOLDER] [--lv2 BUNDLE]
//
// Puts the factory presets where hosts list presets in their own menus: one Steinberg preset file
// per preset into FOLDER, and the LV2 presets into the built LV2 BUNDLE (its presets.ttl and its
// manifest). The build runs it after linking each format.
#include "CommandLine.h"
#include "HostPresets.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "marovine-host-presets: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto arguments = marovine::tools::commandLineArguments (argc, argv);
    const auto usage = "usage: marovine-host-presets [--vst3 FOLDER] [--lv2 BUNDLE]";
    if (arguments.isEmpty() || arguments.size() % 2 != 0)
        return fail (usage);

    const auto presets = marovine::tools::factoryHostPresets();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < arguments.size(); i += 2)
    {
        const auto target = cwd.getChildFile (arguments[i + 1]);
        juce::String error;

        if (arguments[i] == "--vst3")
            error = marovine::tools::writeVst3Presets (presets, target);
        else if (arguments[i] == "--lv2")
            error = marovine::tools::writeLv2Presets (presets, target);
        else
            return fail (usage);

        if (error.isNotEmpty())
            return fail (error);

        std::cout << "wrote " << presets.size() << " presets into " << target.getFullPathName() << std::endl;
    }
    return 0;
}
