/*
 * Walks the whole BinaryData name list and compares original file names, so the cost of a lookup
 * grows with the number of embedded files.
 */
#include "ResourceCatalogue.h"

#include <BinaryData.h>

EmbeddedResource findResourceByFileName (const juce::String& fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* identifier = BinaryData::namedResourceList[i];
        const auto* original = BinaryData::getNamedResourceOriginalFilename (identifier);

        // A null original name is compared as empty text.
        if (juce::String::fromUTF8 (original != nullptr ? original : "").equalsIgnoreCase (fileName))
        {
            EmbeddedResource resource;
            resource.data = BinaryData::getNamedResource (identifier, resource.size);
            return resource;
        }
    }

    return {};
}
