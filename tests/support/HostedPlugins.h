#pragma once

// Loads the built bundles the way a host does, through the framework's plug-in hosting. Inline:
// the bundles' paths are definitions of the host-level test programs (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline HostedPlugin loadHosted (std::unique_ptr<juce::AudioPluginFormat> format, const juce::String& identifier)
{
    HostedPlugin hosted;
    hosted.format = std::move (format);

    juce::OwnedArray<juce::PluginDescription> found;
    hosted.format->findAllTypesForFile (found, identifier);
    if (found.size() != 1)
    {
        ADD_FAILURE() << found.size() << " plug-ins found for " << identifier;
        return hosted;
    }

    hosted.description = *found[0];
    juce::String error;
    hosted.instance = hosted.format->createInstanceFromDescription (hosted.description, 48000.0, 256, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return hosted;
}

// The framework's VST3 host takes the bundle on Linux, and on Windows the module file inside it
// (Contents/x86_64-win/<name>.vst3), as Windows hosts of its version find plug-ins.
inline HostedPlugin loadVst3()
{
    const juce::File bundle (MAROVINE_VST3_BUNDLE);
   #if JUCE_WINDOWS
    const auto module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #else
    const auto& module = bundle;
   #endif
    return loadHosted (std::make_unique<juce::VST3PluginFormat>(), module.getFullPathName());
}

#if MAROVINE_LINUX_HOSTS // the LV2 bundle and the Linux hosts' tools
// LV2 hosts find plug-ins by URI on their search path: here, the folder holding the built bundle.
inline HostedPlugin loadLv2()
{
    auto format = std::make_unique<juce::LV2PluginFormat>();
    format->searchPathsForPlugins (juce::FileSearchPath (juce::File (MAROVINE_LV2_BUNDLE).getParentDirectory().getFullPathName()), false);
    return loadHosted (std::move (format), MAROVINE_LV2_URI);
}
#endif
