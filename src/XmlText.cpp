#include "XmlText.h"

std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return nullptr;

    const auto length = (int) std::min (numBytes, (size_t) std::numeric_limits<int>::max());
    if (! juce::CharPointer_UTF8::isValidString (utf8, length))
        return nullptr;

    const auto text = juce::String::fromUTF8 (utf8, length);

    // The framework's parser loops for ever on a processing instruction followed by text inside an
    // element. Our documents carry one only at the very start: the XML declaration.
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    if (body.contains ("<?"))
        return nullptr;

    return juce::parseXML (text);
}
