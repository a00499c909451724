#include "StateBlock.h"

#include "Parameters.h"
#include "XmlText.h"

namespace StateBlock
{
Contents read (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || numBytes < headerSize || ! std::equal (std::begin (magic), std::end (magic), bytes))
        return { nullptr, "not a saved plug-in state (no " + juce::String (magic, sizeof (magic)) + " header)" };

    const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + sizeof (magic));
    const auto available = numBytes - headerSize;
    if (storedLength == 0 || storedLength > (size_t) std::numeric_limits<int>::max())
        return { nullptr, "damaged (its stored text length is impossible)" };

    auto parsed = parseXmlText (bytes + headerSize, std::min (storedLength, available));
    if (storedLength > available)
        return { std::move (parsed.element), "truncated" };
    if (parsed.element == nullptr || parsed.problem.isNotEmpty())
        return { std::move (parsed.element), "damaged (its XML does not parse: " + parsed.problem + ")" };
    return { std::move (parsed.element), {} };
}

juce::String refusalOf (const Contents& contents)
{
    return "The saved state was not restored: it is " + contents.problem;
}

void write (juce::ValueTree tree, const juce::String& presetName, bool isDirty, juce::MemoryBlock& destination)
{
    destination.reset();
    tree.setProperty (Names::Preset, presetName, nullptr);
    tree.setProperty (Names::Dirty, isDirty ? 1 : 0, nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    const auto textBytes = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (destination, false);
    out.write (magic, sizeof (magic));
    out.writeInt ((int) textBytes);
    out.write (text.toRawUTF8(), textBytes);
    out.writeByte (0);
}
} // namespace StateBlock

namespace StateBlock
{
LastRefusal::LastRefusal (juce::ValueTree& stateTree)
    : tree (stateTree)
{
    tree.addListener (this);
}

LastRefusal::~LastRefusal()
{
    tree.removeListener (this);
}

juce::String LastRefusal::get() const
{
    const std::scoped_lock lock (mutex);
    return refusal;
}

void LastRefusal::replace (const juce::String& message)
{
    {
        const std::scoped_lock lock (mutex);
        if (refusal == message)
            return;
        refusal = message;
    }
    changeNotifier.sendChangeMessage();
}
} // namespace StateBlock
