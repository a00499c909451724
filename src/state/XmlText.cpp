#include "XmlText.h"

#include <charconv>
#include <string_view>

namespace
{
// What UTF-8 may encode and a numeric reference may name: no surrogate halves, nothing above U+10FFFF.
bool isUnicodeScalarValue (juce::uint32 codePoint)
{
    return codePoint <= 0x10ffff && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
}

// XML allows the five named references and numeric ones of a Unicode scalar value, each closed by
// ';'. The framework's parser reads past the end of the text on a reference cut short ("&#x2" at
// the very end), so anything else is refused before it parses.
bool hasOnlyWellFormedReferences (std::string_view text)
{
    constexpr size_t longestReference = 8; // "#x10FFFF", "#1114111"

    for (auto at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
    {
        const auto rest = text.substr (at + 1);
        const auto end = rest.find (';');
        if (end == std::string_view::npos || end > longestReference)
            return false;

        const auto name = rest.substr (0, end);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;

        if (name.size() < 2 || name[0] != '#')
            return false;

        const auto hexadecimal = name[1] == 'x';
        const auto digits = name.substr (hexadecimal ? 2 : 1);
        juce::uint32 codePoint = 0;
        const auto [last, error] = std::from_chars (digits.data(), digits.data() + digits.size(), codePoint, hexadecimal ? 16 : 10);
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size())
            return false;
        if (codePoint == 0 || ! isUnicodeScalarValue (codePoint))
            return false;
    }
    return true;
}
} // namespace

bool isStrictUtf8 (const char* bytes, size_t numBytes)
{
    const auto* next = reinterpret_cast<const unsigned char*> (bytes);
    const auto* const end = next + numBytes;

    while (next < end)
    {
        const auto lead = *next;
        if (lead < 0x80)
        {
            ++next;
            continue;
        }

        // The lead byte gives the sequence's length and the smallest code point that needs it.
        int continuationBytes = 0;
        juce::uint32 smallest = 0, codePoint = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            continuationBytes = 1;
            smallest = 0x80;
            codePoint = lead & 0x1fu;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            continuationBytes = 2;
            smallest = 0x800;
            codePoint = lead & 0x0fu;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            continuationBytes = 3;
            smallest = 0x10000;
            codePoint = lead & 0x07u;
        }
        else
        {
            return false;
        }

        if (end - next <= continuationBytes)
            return false;

        for (int i = 1; i <= continuationBytes; ++i)
        {
            if ((next[i] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next[i] & 0x3fu);
        }

        if (codePoint < smallest || ! isUnicodeScalarValue (codePoint))
            return false;

        next += continuationBytes + 1;
    }

    return true;
}

ParsedXml parseXmlText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return { nullptr, "no text" };

    const auto length = (size_t) (std::find (utf8, utf8 + numBytes, '\0') - utf8);
    if (length == 0)
        return { nullptr, "no text" };
    if (length > (size_t) std::numeric_limits<int>::max())
        return { nullptr, "text too long" };
    if (! isStrictUtf8 (utf8, length))
        return { nullptr, "text is not valid UTF-8" };
    if (! hasOnlyWellFormedReferences ({ utf8, length }))
        return { nullptr, "a character reference that XML does not allow" };

    const auto text = juce::String::fromUTF8 (utf8, (int) length);

    // The framework's parser loops for ever on a processing instruction followed by text inside an
    // element. Our documents carry one only at the very start: the XML declaration.
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    if (body.contains ("<?"))
        return { nullptr, "processing instruction inside the document" };

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr)
        return { nullptr, document.getLastParseError().isEmpty() ? juce::String ("not an XML document") : document.getLastParseError() };
    return { std::move (element), document.getLastParseError() };
}
