#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

/** Points HOME at a new empty folder, so a test, fuzzer or benchmark process never writes into the
    real user's documents. Returns the folder; the caller removes it when done. */
inline std::filesystem::path useTemporaryHome()
{
    auto folder = (std::filesystem::temp_directory_path() / "marovine-home-XXXXXX").string();
    if (mkdtemp (folder.data()) == nullptr)
        std::abort();
    setenv ("HOME", folder.c_str(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    unsetenv ("XDG_CONFIG_HOME");
    return folder;
}
