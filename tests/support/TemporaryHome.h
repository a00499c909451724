#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(_WIN32)
 #include <random>
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif

/** Points the user's folders at a new empty folder, so a test, fuzzer or benchmark process never
    writes into the real user's documents. Returns the folder; the caller removes it when done.

    On Linux that is HOME. Windows finds the documents folder in the user's registry, which a process
    cannot redirect for itself alone: the folder is changed there, so this runs only in a profile made
    to be thrown away (a fresh Wine prefix, which scripts/test-windows.sh marks by setting
    MAROVINE_DISPOSABLE_PROFILE=1), one process at a time, and ends the process anywhere else.

    The folder is named as a user whose name is not plain ASCII would have it, so that every path the
    plug-in makes there is too. */
inline std::filesystem::path useTemporaryHome()
{
    // On stdout too, where ctest shows what a test program said when it could not list its tests.
    const auto refuse = [] (const char* reason)
    {
        std::fputs (reason, stdout);
        std::fputs (reason, stderr);
        std::exit (1);
    };
#if defined(_WIN32)
    const auto* disposable = std::getenv ("MAROVINE_DISPOSABLE_PROFILE");
    if (disposable == nullptr || std::string (disposable) != "1")
        refuse ("This program moves the user's documents folder, so it runs only in a profile made to be thrown away "
                "(set MAROVINE_DISPOSABLE_PROFILE=1 there, as scripts/test-windows.sh does in its own Wine prefix).\n");

    std::random_device random;
    std::filesystem::path folder;
    do
        folder = std::filesystem::temp_directory_path() / (L"marovine-home-Zo\u00eb-" + std::to_wstring (random()));
    while (! std::filesystem::create_directory (folder));

    const auto documents = (folder / L"Documents").wstring();
    std::filesystem::create_directory (documents);
    const auto bytes = (DWORD) ((documents.size() + 1) * sizeof (wchar_t));
    if (RegSetKeyValueW (HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                         L"Personal", REG_SZ, documents.c_str(), bytes) != ERROR_SUCCESS
        || _wputenv_s (L"USERPROFILE", folder.c_str()) != 0 || _wputenv_s (L"HOME", folder.c_str()) != 0)
        refuse ("Could not move the profile's documents folder into a temporary folder.\n");
#else
    auto folder = (std::filesystem::temp_directory_path() / "marovine-home-Zo\u00eb-XXXXXX").string();
    if (mkdtemp (folder.data()) == nullptr)
        refuse ("Could not make a temporary folder.\n");
    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    unsetenv ("XDG_CONFIG_HOME");
#endif
    return folder;
}
