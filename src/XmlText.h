#pragma once

#include <juce_core/juce_core.h>

/** Parses UTF-8 text from outside (a host's state block, a user's preset file) as an XML document.
    The text ends at its first zero byte or after numBytes, whichever comes first. Text that is not
    valid UTF-8, or that holds a processing instruction after the XML declaration, is refused
    before the framework's parser sees it: that parser can step past the end of a malformed
    multi-byte sequence, and can loop for ever on a misplaced processing instruction. Returns null
    for anything that is not a document.

    Thread: any. */
std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes);
