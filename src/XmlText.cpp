#include "XmlText.h"

std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return nullptr;

    const auto length = (int) std::min (numBytes, (size_t) std::numeric_limits<int>::max());
    if (! juce::CharPointer_UTF8::isValidString (utf8, length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (utf8, length));
}
