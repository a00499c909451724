#include "FileWriting.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif

namespace
{
// Renames the finished temporary file over the target in one step. On Windows the framework uses
// ReplaceFile, which goes through a backup file of its own and, with another instance replacing or
// reading the same target at that moment, can leave that file behind in the user's folder; a
// rename that replaces the target leaves nothing. Another instance may hold the target open for a
// moment, so a refused rename is tried again a few times, as the framework does.
bool renameOverTarget (const juce::TemporaryFile& temporary)
{
   #if JUCE_WINDOWS
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (MoveFileExW (temporary.getFile().getFullPathName().toWideCharPointer(),
                         temporary.getTargetFile().getFullPathName().toWideCharPointer(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        juce::Thread::sleep (100);
    }
    return false;
   #else
    return temporary.overwriteTargetFileWithTemporary();
   #endif
}
} // namespace

bool writeFileAtomically (const juce::File& file, const void* data, size_t numBytes)
{
    const auto folder = file.getParentDirectory();
    if (file.isDirectory() || ! folder.isDirectory())
        return false;

    // Our own short temporary name: it stays valid however long the target's name is.
    const juce::TemporaryFile temporary {
        file, folder.getNonexistentChildFile (".saving-" + juce::String::toHexString (juce::Random().nextInt()), ".tmp", false)
    };

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        if (numBytes > 0)
            out.write (data, numBytes);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A full disk can cut a buffered write short without leaving an error in the stream.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return renameOverTarget (temporary);
}

std::filesystem::path toFilesystemPath (const juce::File& file)
{
    const auto utf8 = file.getFullPathName().toStdString();
    return std::u8string (utf8.begin(), utf8.end());
}
