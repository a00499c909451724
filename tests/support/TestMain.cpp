// Every test process runs with its user's folders in a fresh temporary folder, so nothing a test does
// (preset folders, impulse-response files) reaches the real user's documents. Where the documents
// folder does not follow (a Windows that keeps it elsewhere), the tests refuse to run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "../../tools/support/XErrors.h"
#include "TemporaryHome.h"

#include <filesystem>
#include <iostream>


int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        // Compared as files, not as texts: the system may spell the same folder another way (a short
        // name, another case).
        const auto documentsParent = documents.getParentDirectory().getFullPathName().toStdString();
        std::error_code error;
        if (std::filesystem::equivalent (std::u8string (documentsParent.begin(), documentsParent.end()), home, error))
        {
            tolerateXErrors();
            result = RUN_ALL_TESTS();
        }
        else
        {
            // On stdout too, where ctest shows what a program said when it could not list its tests.
            const auto homeUtf8 = home.u8string();
            const auto refusal = "The documents folder " + documents.getFullPathName() + " is not inside the temporary folder "
                                 + juce::String::fromUTF8 (reinterpret_cast<const char*> (homeUtf8.data()), (int) homeUtf8.size())
                                 + ": the tests would write into the real user's documents, so none runs.";
            std::cout << refusal << std::endl;
            std::cerr << refusal << std::endl;
        }
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
