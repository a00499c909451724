#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
 #include <linux/fs.h>
 #include <sys/ioctl.h>
#endif

/** Makes a folder refuse new, removed and renamed entries while it lives, as a read-only folder
    does. Root ignores permissions, so for root the folder gets the immutable attribute instead
    (Linux; the file system must support it). Windows ignores a folder's read-only mark, so there the
    folder stays as it is. holds() says whether the folder really refuses. */
class UnchangeableFolder
{
public:
    explicit UnchangeableFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
       #if ! JUCE_WINDOWS
        const auto path = folder.getFullPathName().toRawUTF8();
        struct stat info {};
        if (stat (path, &info) != 0)
            return;

        savedMode = info.st_mode & 07777;
        if (geteuid() != 0)
            chmod (path, savedMode & ~(mode_t) 0222);
        else
            setImmutable (true);
       #endif
    }

    ~UnchangeableFolder()
    {
       #if ! JUCE_WINDOWS
        if (geteuid() == 0)
            setImmutable (false);
        else
            chmod (folder.getFullPathName().toRawUTF8(), savedMode);
       #endif
    }

    bool holds() const
    {
        const auto probe = folder.getNonexistentChildFile ("probe", ".tmp", false);
        if (! probe.create())
            return true;
        probe.deleteFile();
        return false;
    }

    UnchangeableFolder (const UnchangeableFolder&) = delete;
    UnchangeableFolder& operator= (const UnchangeableFolder&) = delete;

private:
    void setImmutable (bool immutable) const
    {
       #if JUCE_LINUX
        const auto descriptor = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (descriptor < 0)
            return;

        int flags = 0;
        if (ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ioctl (descriptor, FS_IOC_SETFLAGS, &flags);
        }
        close (descriptor);
       #else
        juce::ignoreUnused (immutable);
       #endif
    }

    const juce::File folder;
   #if ! JUCE_WINDOWS
    mode_t savedMode = 0755;
   #endif
};
