#include "FileWriting.h"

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

    return temporary.overwriteTargetFileWithTemporary();
}
