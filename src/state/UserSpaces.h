#pragma once

#include "PlayingSpaces.h"
#include "SpaceLoader.h"
#include "StoredImpulse.h"
#include "StoredShape.h"
#include "UserImpulseFile.h"
#include "dsp/SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

/** The user's own impulse responses in the reverb's four spaces, and the shapes the spaces play
    them with: the state's side of them. What a space is to play is what the parameter state's
    tree holds: a StoredImpulse child with the response's audio, or none for the built-in response,
    and a StoredShape child, or none for the default shape. So a host's project and a user preset
    carry the responses and shapes with them, and a preset without them (every factory preset)
    brings the built-in spaces back, unshaped.

    This class turns the tree into choices and choices into the tree; the loader (SpaceLoader)
    makes them sound, on its own thread, and publishes what plays as one snapshot (PlayingSpaces),
    which getPlayingSpaces and the readers below read and the change notifier tells of. A file the
    user loads is read and decoded once, on a thread of its own, and encoded for the tree on the
    loader's thread; the tree then receives the copy. A restored state returns at once: the loader
    decodes its copies, and the spaces play what they played until then, crossfading when the new
    responses are ready.
    A restored copy embedded beyond the budget without a file behind it (as the previous release
    embedded every copy) goes into the user's library once the loader has decoded it, and the tree
    then refers to it instead, on the message thread, as to a large file the user loads; where the
    library cannot keep it, it stays embedded.

    Thread: the tree's side (load, useBuiltIn, setShape, getShape, restoreState, applyState and
    the tree's changes) on the thread that owns the tree: the message thread, or the host's thread
    while it restores a state; loadNow on a thread that may wait (tools, tests); the readers of
    what plays on any; waitUntilRestored on any, a non-realtime audio thread too. */
class UserSpaces : private juce::ValueTree::Listener,
                   private juce::AsyncUpdater
{
public:
    static constexpr int numSpaces = PlayingSpaces::numSpaces;
    // In space order, as the window and the render tool name them.
    static constexpr std::array<const char*, numSpaces> spaceNames { "room", "plate", "spring", "hall" };

    /** The space's name as a title: "Plate". */
    static juce::String titleOf (int space);

    UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& chain);
    ~UserSpaces() override;

    /** Reads the file on a thread of its own (SpaceLoader::load) and, when it is an impulse
        response the plug-in takes, makes it the space's response; the reverb crossfades to it
        once it is partitioned. A refused file changes nothing, and a later choice for the space
        (another load, the built-in response, a restored state) wins over it. Returns at once;
        done is called on the message thread with the result, which says which rule a refused
        file broke and why, unless this object has gone by then. */
    void load (int space, const juce::File& file, std::function<void (const juce::Result&)> done);

    /** The same, returning once the reverb can take the response. */
    juce::Result loadNow (int space, const juce::File& file);

    /** Makes audio already read from a file the space's response, returning once the reverb can
        take it. */
    void loadNow (int space, UserImpulseFile::Audio audio);

    /** Puts the space back to its built-in response. */
    void useBuiltIn (int space);

    /** Gives the space that shape (its ranges clamp it); the reverb crossfades to the response
        shaped anew once it is built on the loader thread. The default shape leaves no trace in
        the tree. */
    void setShape (int space, const ImpulseShape& shape);

    /** The shape the tree holds for the space. */
    ImpulseShape getShape (int space) const;

    /** After the host has replaced the tree: the restored choices win over any load still on its
        way, and the loader makes them sound. Returns at once. */
    void restoreState();

    /** Returns once the spaces play what the last restoreState brought (at once when they do). */
    void waitUntilRestored() const noexcept { loader.waitUntilApplied (restoredTicket.load()); }

    /** Gives the reverb what the tree holds now, returning once it has it. */
    void applyState();

    /** What the spaces play, as last published. Any thread. */
    std::shared_ptr<const PlayingSpaces> getPlayingSpaces() const noexcept { return loader.getPlaying(); }

    /** The name of the file whose response the space plays; empty while it plays its own. */
    juce::String getFileName (int space) const { return getPlayingSpaces()->spaces[(size_t) space].fileName; }

    /** What the space plays: the user's samples at their rate (no audio for the built-in
        response) and the shape, as last handed to the reverb. */
    ReverbStage::UserResponse getPlaying (int space) const { return getPlayingSpaces()->spaces[(size_t) space].response; }

    /** What went wrong with the copies the spaces were given, for the user; empty when nothing did. */
    juce::String getProblem() const { return getPlayingSpaces()->problems(); }

    /** The version of the snapshot that last changed what a space plays, for a reader that looks
        from time to time. */
    int getNumPlayingChanges() const noexcept { return getPlayingSpaces()->responsesVersion; }

    /** Tells its listeners, on the message thread, that what a space plays or its measured decay
        time has changed. Several changes close together may arrive as one. */
    juce::ChangeBroadcaster& getChangeNotifier() noexcept { return changeNotifier; }

    static constexpr double measuringRate = PlayingSpaces::measuringRate;

    /** From now on, measures each space's decay time on the loader thread whenever what it plays
        changes, starting with what it plays now. Only a window asks: an instance nobody looks at
        measures nothing. */
    void startMeasuringDecay() { loader.startMeasuring(); }

    /** The T30 of what the space plays, shaped, prepared at measuringRate; 0 until measured. */
    double getDecaySeconds (int space) const { return getPlayingSpaces()->spaces[(size_t) space].decaySeconds.value_or (0.0); }

    /** PlayingSpaces::preparedForMeasuring and decaySecondsOf: what is measured and drawn. */
    static juce::AudioBuffer<float> preparedForMeasuring (int space, const ReverbStage::UserResponse& response)
    {
        return PlayingSpaces::preparedForMeasuring (space, response);
    }
    static double decaySecondsOf (const juce::AudioBuffer<float>& prepared) { return PlayingSpaces::decaySecondsOf (prepared); }

    /** Whether a load, a change of the tree or a measurement is still on its way. */
    bool isBusy() const { return loader.isBusy(); }

    /** Given each change of the tree that keeps every setting and only changes how one is stored
        (a copy moving into the library), to make it: so that an undo history can take it for no
        step of the user's. Without one, the change is made as it comes. Message thread. */
    using StoredFormChange = std::function<void (const std::function<void()>& change)>;
    void setStoredFormChangeMaker (StoredFormChange maker) { storedFormChangeMaker = std::move (maker); }

private:
    void store (int space, const StoredImpulse::Copy& copy);
    void referToLibrary (const SpaceLoader::KeptInLibrary& kept);
    static juce::Result resultOf (const SpaceLoader::Loaded& loaded);
    SpaceLoader::Choices readTree() const;
    void chooseTree() { loader.choose (readTree()); }
    juce::ValueTree findChild (const juce::Identifier& type, int space) const;
    juce::ValueTree findCopy (int space) const { return findChild (StoredImpulse::type, space); }
    juce::ValueTree findShape (int space) const { return findChild (StoredShape::type, space); }
    static bool isSpaceChild (const juce::ValueTree& child);

    void handleAsyncUpdate() override { loader.deliverReplies(); }
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { chooseTree(); }

    juce::AudioProcessorValueTreeState& valueTreeState;

    // Counts the choices per space, so that a load finishing after a later choice for its space
    // leaves the tree to that choice. The tree's thread only.
    std::array<int, numSpaces> latestRequests {};
    // While store changes a child, which the loader is given once it is whole. The tree's thread only.
    bool storing = false;
    // The loader's ticket for the last restored state, which a non-realtime block waits for.
    std::atomic<SpaceLoader::Ticket> restoredTicket { 0 };

    StoredFormChange storedFormChangeMaker;
    juce::ChangeBroadcaster changeNotifier;
    // Last: its thread stops before anything it calls goes.
    SpaceLoader loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSpaces)
};
