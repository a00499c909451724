#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The block a host stores in its project for each instance: "VC2!", the length of the text that
    follows (32-bit little-endian), the state tree as UTF-8 XML text, then a zero byte. The plug-in's
    state restore and the render tool's state files both read it here, and only here.

    Thread: any. */
namespace StateBlock
{
/** The bytes every block starts with. */
inline constexpr char magic[] = { 'V', 'C', '2', '!' };

/** The magic, then the length of the text that follows. */
inline constexpr size_t headerSize = sizeof (magic) + sizeof (juce::uint32);

/** What a block holds, and what is wrong with it. */
struct Contents
{
    /** Null when the block holds no document: no "VC2!" header, no text, or text that is not a
        document or not strict UTF-8. */
    std::unique_ptr<juce::XmlElement> xml;
    /** Empty for a whole, well-formed block. A block whose stored length runs past its end is read
        as far as its bytes go, and then carries a problem as well as its document. */
    juce::String problem;
};

Contents read (const void* data, size_t numBytes);

/** Replaces the destination's contents with the block of a plug-in whose parameters are the tree's
    and whose preset strip shows presetName, with its modified marker when isDirty. A preset just
    chosen is such a block with isDirty false, which is how hosts' preset files carry it. */
void write (juce::ValueTree tree, const juce::String& presetName, bool isDirty, juce::MemoryBlock& destination);
} // namespace StateBlock
