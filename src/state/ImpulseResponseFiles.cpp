#include "ImpulseResponseFiles.h"

#include "FileWriting.h"
#include "PresetManager.h"

namespace ImpulseResponseFiles
{
EmbeddedResource writeUserCopy (const juce::String& fileName)
{
    // Another instance may be reading or rewriting the same file right now: replace it whole.
    const auto resource = findResourceByFileName (fileName);
    const auto file = PresetManager::userDirectory.getChildFile (fileName);
    if (resource && file.getParentDirectory().createDirectory())
        writeFileAtomically (file, resource.data, (size_t) resource.size);
    return resource;
}
} // namespace ImpulseResponseFiles
