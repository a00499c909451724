#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(_WIN32)
 #include <random>
#endif

/** Points the user's folders at a new empty folder, so a test, fuzzer or benchmark process never
    writes into the real user's documents: HOME on Linux, the profile folder (USERPROFILE, from
    which Windows finds the documents folder) on Windows. The folder is named as a user whose name
    is not plain ASCII would have it, so that every path the plug-in makes there is too. Returns the
    folder; the caller removes it when done. */
inline std::filesystem::path useTemporaryHome()
{
#if defined(_WIN32)
    std::random_device random;
    std::filesystem::path folder;
    do
        folder = std::filesystem::temp_directory_path() / (L"marovine-home-Zo\u00eb-" + std::to_wstring (random()));
    while (! std::filesystem::create_directory (folder));
    if (_wputenv_s (L"USERPROFILE", folder.c_str()) != 0 || _wputenv_s (L"HOME", folder.c_str()) != 0)
        std::abort();
#else
    auto folder = (std::filesystem::temp_directory_path() / "marovine-home-Zo\u00eb-XXXXXX").string();
    if (mkdtemp (folder.data()) == nullptr)
        std::abort();
    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    unsetenv ("XDG_CONFIG_HOME");
#endif
    return folder;
}
