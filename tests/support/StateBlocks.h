#pragma once

#include "state/StateBlock.h"

#include <string_view>

/** State blocks as a host would hand them back, any text under any stored length, including the
    damaged ones the plug-in's own writer never makes: the header from the state block's definition,
    the bytes, then the closing zero byte. */
inline juce::MemoryBlock blockWithBytes (std::string_view bytes, juce::uint32 storedLength)
{
    juce::MemoryOutputStream out;
    out.write (StateBlock::magic, sizeof (StateBlock::magic));
    out.writeInt ((int) storedLength);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock blockWithText (const juce::String& text, juce::uint32 storedLength)
{
    return blockWithBytes ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, storedLength);
}

/** A block whose stored length is its text's. */
inline juce::MemoryBlock blockWithText (const juce::String& text)
{
    return blockWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
}
