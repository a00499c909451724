// Every test process runs with HOME in a fresh temporary folder, so nothing a test does (preset
// folders, impulse-response files) reaches the real user's documents.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryHome.h"

#include <filesystem>

int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
