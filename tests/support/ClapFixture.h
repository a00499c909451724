#pragma once

// What the programs that host the built CLAP share (tests/ClapHostTest.cpp, the window's
// tests/window/ClapWindowTest.cpp): the file loaded once per test, instances of the plug-in, and
// its parameters found by the names hosts show. The file's path is a definition of those programs
// (cmake/Clap.cmake), empty in the sanitizers' builds, whose runs leave the file to the plain build.
#include "support/ClapHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

inline const juce::File& clapFile()
{
    static const juce::File file (MAROVINE_CLAP_FILE);
    return file;
}

/** Loads the built file for each test, and makes instances of its plug-in.

    Thread: the test's, the host's main thread. */
class ClapFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::strlen (MAROVINE_CLAP_FILE) == 0)
            GTEST_SKIP() << "the sanitizers' builds leave the CLAP file to the plain build's run";
        library = std::make_unique<ClapLibrary> (clapFile());
        ASSERT_TRUE (library->isLoaded()) << "could not load " << clapFile().getFullPathName();
    }

    std::unique_ptr<ClapInstance> makeInstance() const
    {
        auto instance = std::make_unique<ClapInstance> (*library, marovineClapId);
        EXPECT_TRUE (instance->isCreated());
        return instance;
    }

    std::unique_ptr<ClapLibrary> library;
};

inline const clap_plugin_params_t& paramsOf (const ClapInstance& instance)
{
    return *instance.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
}

/** The plug-in's number for a parameter, found by its name as a host shows it. */
inline clap_id parameterNamed (const ClapInstance& instance, const char* name)
{
    const auto& params = paramsOf (instance);
    for (uint32_t index = 0; index < params.count (instance.plugin); ++index)
    {
        clap_param_info_t info {};
        if (params.get_info (instance.plugin, index, &info) && std::strcmp (info.name, name) == 0)
            return info.id;
    }
    ADD_FAILURE() << "no parameter named " << name;
    return CLAP_INVALID_ID;
}

/** A parameter's plain value, as the host reads it. */
inline double valueOf (const ClapInstance& instance, const char* name)
{
    double value = std::nan ("");
    paramsOf (instance).get_value (instance.plugin, parameterNamed (instance, name), &value);
    return value;
}
