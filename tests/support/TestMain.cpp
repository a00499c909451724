// Every test process runs with its user's folders in a fresh temporary folder, so nothing a test does
// (preset folders, impulse-response files) reaches the real user's documents. Where the documents
// folder does not follow (a Windows that keeps it elsewhere), the tests refuse to run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryHome.h"

#include <filesystem>
#include <iostream>

#if JUCE_LINUX
 #include <dlfcn.h>

namespace
{
// Hosts install an X error handler, and the framework leaves that to them inside a plug-in. Without
// one, Xlib ends the process on the first error, such as a window property that a bare virtual X
// server (no window manager) has never defined. The tests stand in for the host here.
void tolerateXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });
}
} // namespace
#endif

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
           #if JUCE_LINUX
            tolerateXErrors();
           #endif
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
