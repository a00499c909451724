#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <mutex>

namespace juce
{
class AudioProcessorValueTreeState;
}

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

/** The sentence the plug-in shows and the render tool prints for a block refused whole, in one
    line: "The saved state was not restored: it is truncated". */
juce::String refusalOf (const Contents& contents);

/** What a restore of the stored tree into the state took otherwise than the tree asked, compared
    after the restore, one sentence each (in one line) naming the part: a parameter this version
    does not have (left out), a parameter's value that is no number or not one it takes,
    a space's shape setting that is no number or outside its range (its default, the nearest value
    or the nearest step taken instead). Empty for a tree restored exactly as stored. */
juce::StringArray replacedParts (const juce::ValueTree& stored, const juce::AudioProcessorValueTreeState& state);

/** Replaces the destination's contents with the block of a plug-in whose parameters are the tree's
    and whose preset strip shows presetName, with its modified marker when isDirty. A preset just
    chosen is such a block with isDirty false, which is how hosts' preset files carry it. */
void write (juce::ValueTree tree, const juce::String& presetName, bool isDirty, juce::MemoryBlock& destination);

/** Why the last block a host gave was refused whole (refusalOf), kept for the window until the
    next change: a block taken later, or any change of the state's tree (a preset loaded, a
    parameter's value taken into the tree, a space or its shape changed). A refused block changes
    nothing, so the user would otherwise not learn that the project did not come back.

    Thread: refuse and take on the thread the host restores on (the message thread, though an
    LV2 host may use another), the tree's changes on the tree's thread; get on any (it locks,
    briefly, so never the audio thread); the notifier tells its listeners on the message thread
    whenever the refusal appears or goes. */
class LastRefusal : private juce::ValueTree::Listener
{
public:
    /** Follows the tree, which stays the same object when the host or a preset replaces its
        contents. */
    explicit LastRefusal (juce::ValueTree& stateTree);
    ~LastRefusal() override;

    void refuse (const juce::String& message) { replace (message); }
    void take() { replace ({}); }

    /** The refusal's sentence; empty when the last block was taken or a change followed. */
    juce::String get() const;

    juce::ChangeBroadcaster& getChangeNotifier() noexcept { return changeNotifier; }

private:
    void replace (const juce::String& message);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { take(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { take(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { take(); }
    void valueTreeRedirected (juce::ValueTree&) override { take(); }

    juce::ValueTree& tree;
    mutable std::mutex mutex;
    juce::String refusal; // guarded by the mutex
    juce::ChangeBroadcaster changeNotifier;
};
} // namespace StateBlock
