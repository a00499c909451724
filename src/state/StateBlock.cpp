/*
 * Packs a state tree into the byte block a host stores, unpacks such a block into XML, and words
 * what a restore could not take as asked. Reading checks the header, then the stored length, then
 * the text, and returns a problem that can become the refusal sentence. Comparing parts needs the
 * restore to have run already, because it sets the stored tree against the values the live state
 * now holds. A refusal is kept under a mutex, and a change of the followed tree clears it.
 */
#include "StateBlock.h"

#include "Parameters.h"
#include "StoredShape.h"
#include "TypedValue.h"
#include "UserSpaces.h"
#include "XmlText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <set>

namespace StateBlock
{
Contents read (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    // Null and size are tested first, so the comparison never reads past a short block.
    if (bytes == nullptr || numBytes < headerSize || ! std::equal (std::begin (magic), std::end (magic), bytes))
        return { nullptr, "not a saved plug-in state (no " + juce::String (magic, sizeof (magic)) + " header)" };

    const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + sizeof (magic));
    const auto available = numBytes - headerSize;
    if (storedLength == 0 || storedLength > (size_t) std::numeric_limits<int>::max())
        return { nullptr, "damaged (its stored text length is impossible)" };

    // Parses no further than the bytes present: a 100-byte block that states 200 bytes of text has
    // 92 after its 8-byte header, and those 92 are parsed.
    auto parsed = parseXmlText (bytes + headerSize, std::min (storedLength, available));
    // Tested before the parse problem, since text cut short usually fails to parse too and would
    // otherwise be reported as damaged.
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

namespace
{
// What the parameter holds, compared with what its stored text asked; empty when they agree.
juce::String replacedValue (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& state)
{
    const auto id = stored.getProperty (Names::Id).toString();
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return "The state's parameter \"" + id + "\" is not one of this version's: it was left out.";

    // Without a value the state asks nothing of it (the plug-in's own states leave Bypass so), and
    // it takes its default.
    if (! stored.hasProperty (Names::Value))
        return {};

    const auto taken = parameter->getCurrentValueAsText();
    const auto text = stored.getProperty (Names::Value).toString();
    const auto reading = TypedValue::readNumber (text);
    if (! reading.value.has_value())
        return "The state's " + id + " of \"" + text + "\" is no number: " + taken + " was taken instead.";

    // Within a hair of the range, as the way through the host's 0 to 1 and back can move a value.
    const auto& range = parameter->getNormalisableRange();
    // Scales with the parameter's range: one from 0 to 100 may differ by 0.001 before a sentence
    // is due.
    const auto tolerance = 1.0e-5 * (double) (range.end - range.start);
    if (std::abs (*reading.value - (double) state.getRawParameterValue (id)->load()) > tolerance)
        return "The state's " + id + " of " + text + " is not a value it takes (" + juce::String (range.start) + " to "
             + juce::String (range.end) + "): " + taken + " was taken instead.";
    return {};
}

// What the space's shape holds, compared with what the stored child asked, one sentence per key.
juce::StringArray replacedShape (int space, const juce::ValueTree& stored, const ImpulseShape& taken)
{
    juce::StringArray sentences;
    const juce::String spaceName (UserSpaces::spaceNames[(size_t) space]);
    for (const auto& key : StoredShape::keys)
    {
        // A key the stored child lacks asked for nothing, so there is nothing to compare.
        if (! stored.hasProperty (key.name))
            continue;
        const auto text = stored.getProperty (key.name).toString();
        // A key without a number description is a switch; it can be unreadable but never out of
        // range, hence the second test below.
        const auto reading = key.number != nullptr ? TypedValue::readNumber (text) : TypedValue::readSwitch (text);
        const auto takenText = StoredShape::textOf (key, StoredShape::valueOf (key, taken));
        const auto start = "The state's shape of the " + spaceName + " has a " + key.name + " of \"" + text + "\", ";
        if (! reading.value.has_value())
            sentences.add (start + "which is not one it reads: " + takenText + " was taken instead.");
        else if ((float) *reading.value != StoredShape::valueOf (key, taken) && key.number != nullptr)
            sentences.add (start + "outside " + StoredShape::rangeText (key) + ": " + takenText + " was taken instead.");
    }
    return sentences;
}
} // namespace

juce::StringArray replacedParts (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& state)
{
    constexpr auto numSpaces = UserSpaces::numSpaces;
    juce::StringArray sentences;
    std::set<int> spacesWithShapes;
    for (const auto& child : stored)
    {
        if (child.hasType (Names::Param))
            if (const auto sentence = replacedValue (child, state); sentence.isNotEmpty())
                sentences.add (sentence);

        // The first shape of a space is the one restored.
        if (const auto space = StoredShape::spaceOf (child, numSpaces); space.has_value() && spacesWithShapes.insert (*space).second)
        {
            // Keeps the default shape when the restored state has none for this space.
            ImpulseShape taken;
            for (const auto& restored : state.state)
                if (StoredShape::spaceOf (restored, numSpaces) == space)
                    taken = StoredShape::shapeOf (restored);
            sentences.addArray (replacedShape (*space, child, taken));
        }
    }
    return sentences;
}

void write (juce::ValueTree tree, const juce::String& presetName, bool isDirty, juce::MemoryBlock& destination)
{
    destination.reset();
    // A ValueTree is a handle to shared data, so both properties are also set on the caller's
    // tree, outside any undo history.
    tree.setProperty (Names::Preset, presetName, nullptr);
    tree.setProperty (Names::Dirty, isDirty ? 1 : 0, nullptr);

    const auto xml = tree.createXml();
    // The destination was reset above, so a tree that yields no XML leaves it empty.
    if (xml == nullptr)
        return;

    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    // Counts bytes, not characters ("é" takes two), and leaves out the closing zero: 50 bytes of
    // text make a block of 4 + 4 + 50 + 1 = 59.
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
// Keeps a reference to the tree, which must therefore outlive this object.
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
        // Tree changes arrive often and mostly find the refusal already empty; returning here
        // spares listeners a message for each.
        if (refusal == message)
            return;
        refusal = message;
    }
    // Sent after the lock's scope has closed, so the mutex is not held while listeners are
    // notified.
    changeNotifier.sendChangeMessage();
}
} // namespace StateBlock
