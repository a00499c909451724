#pragma once

#include <juce_core/juce_core.h>

/** True when the bytes are well-formed UTF-8 in the strict sense: every sequence complete, in its
    shortest form, no surrogate halves, nothing above U+10FFFF. The framework's own check lets
    overlong forms through, and its strings then miscount their length, so outside bytes pass this
    test before any framework string is built from them.

    Thread: any. */
bool isStrictUtf8 (const char* bytes, size_t numBytes);

/** An XML document read from outside text, and what was wrong with the text. */
struct ParsedXml
{
    /** Null when the text is no document at all. */
    std::unique_ptr<juce::XmlElement> element;
    /** Empty when the text is a complete, well-formed document. When the element is not null, the
        document was cut short or damaged after its start: the element holds what was read. */
    juce::String problem;
};

/** Parses UTF-8 text from outside (a host's state block, a user's preset file) as an XML document.
    The text ends at its first zero byte or after numBytes, whichever comes first. Text that is not
    strict UTF-8 (see isStrictUtf8), that holds a character reference XML does not allow, or that
    holds a processing instruction after the XML declaration, is refused before the framework's
    parser sees it: that parser can step past the end of a malformed multi-byte sequence or of a
    reference cut short, and can loop for ever on a misplaced processing instruction.

    Thread: any. */
ParsedXml parseXmlText (const char* utf8, size_t numBytes);
