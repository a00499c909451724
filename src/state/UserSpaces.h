#pragma once

#include "dsp/SignalChain.h"
#include "StoredImpulse.h"
#include "StoredShape.h"
#include "UserImpulseFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <mutex>

/** The user's own impulse responses in the reverb's four spaces, and the shapes the spaces play
    them with. What a space plays is what the parameter state's tree holds: a StoredImpulse child
    with the response's audio, or none for the built-in response, and a StoredShape child, or none
    for the default shape. So a host's project and a user preset carry the responses and shapes
    with them, and a preset without them (every factory preset) brings the built-in spaces back,
    unshaped.

    A file the user loads is read, decoded and encoded for the tree once, on the loader thread,
    which also gives its samples to the reverb; the tree then receives the copy on the message
    thread. A stored copy is decoded only when the tree brings one this class has not played: a
    restored state or preset. Tree changes are applied on the loader thread, or at once on the
    caller's thread when a state is restored (applyState), so that the blocks after a restore
    already sound as restored. The reverb's new convolver is partitioned on the thread that
    applies, never on the audio thread.

    Thread: load, useBuiltIn, setShape and getShape on the message thread; getFileName, getPlaying
    and getProblem on any; loadNow on a thread that may
    wait (tools, tests); applyState on the thread that restores the state (never the audio
    thread). */
class UserSpaces : private juce::ValueTree::Listener
{
public:
    static constexpr int numSpaces = ReverbStage::numSpaces;
    // In space order, as the window and the render tool name them.
    static constexpr std::array<const char*, numSpaces> spaceNames { "room", "plate", "spring", "hall" };

    /** The space's name as a title: "Plate". */
    static juce::String titleOf (int space);

    UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& chain);
    ~UserSpaces() override;

    /** Reads the file on the loader thread and, when it is an impulse response the plug-in takes,
        makes it the space's response; the reverb crossfades to it once it is partitioned. A
        refused file changes nothing. Returns at once; done is called on the message thread with
        the result, which says which rule a refused file broke and why, unless this object has
        gone by then. */
    void load (int space, const juce::File& file, std::function<void (const juce::Result&)> done);

    /** The same on the calling thread, returning once the reverb can take the response. */
    juce::Result loadNow (int space, const juce::File& file);

    /** Makes audio already read from a file the space's response, on the calling thread. */
    void loadNow (int space, UserImpulseFile::Audio audio);

    /** Puts the space back to its built-in response. */
    void useBuiltIn (int space);

    /** Gives the space that shape (its ranges clamp it); the reverb crossfades to the response
        shaped anew once it is built on the loader thread. The default shape leaves no trace in
        the tree. */
    void setShape (int space, const ImpulseShape& shape);

    /** The shape the tree holds for the space. */
    ImpulseShape getShape (int space) const;

    /** The name of the file whose response the space plays; empty while it plays its own. */
    juce::String getFileName (int space) const;

    /** What the space plays: the user's samples at their rate (no audio for the built-in
        response) and the shape, as last handed to the reverb. Any thread; it never waits for a
        change being applied. */
    ReverbStage::UserResponse getPlaying (int space) const;

    /** Counts the changes of what the spaces play, for a reader that looks from time to time. */
    int getNumPlayingChanges() const noexcept { return playingChanges.load(); }

    /** Tells its listeners, on the message thread, that what a space plays or its measured decay
        time has changed. Several changes close together may arrive as one. */
    juce::ChangeBroadcaster& getChangeNotifier() noexcept { return changeNotifier; }

    /** The rate a space's response is prepared at to measure it, and to draw it. */
    static constexpr double measuringRate = 48000.0;

    /** From now on, measures each space's decay time on the loader thread whenever what it plays
        changes, starting with what it plays now. Only a window asks: an instance nobody looks at
        measures nothing. */
    void startMeasuringDecay();

    /** The T30 (EnergyDecay::decaySeconds) of what the space plays, shaped, prepared at
        measuringRate; 0 until measured. Any thread. */
    double getDecaySeconds (int space) const noexcept { return decaySeconds[(size_t) space].load(); }

    /** What the space plays, shaped and prepared at measuringRate: the user's samples at their
        rate, or (without audio) the space's built-in response. What is measured and drawn. */
    static juce::AudioBuffer<float> preparedForMeasuring (int space, const ReverbStage::UserResponse& response);

    /** The T30 of a response prepared at measuringRate; 0 for no samples. */
    static double decaySecondsOf (const juce::AudioBuffer<float>& prepared);

    /** What went wrong with the copies the last restored state or preset held, for the user; empty
        when nothing did. */
    juce::String getProblem() const;

    /** Gives the reverb what the tree holds now, before returning. */
    void applyState();

    /** Whether a load or a change of the tree is still on its way to the reverb. */
    bool isBusy() const { return loader.getNumJobs() > 0; }

private:
    // What the tree holds for the spaces.
    struct Choices
    {
        std::array<StoredImpulse::Copy, numSpaces> copies;
        std::array<ImpulseShape, numSpaces> shapes;
        bool operator== (const Choices&) const = default;
    };
    using Loaded = std::variant<StoredImpulse::Copy, UserImpulseFile::Refusal>;

    Loaded play (int space, UserImpulseFile::Result read);
    void store (int space, const StoredImpulse::Copy& copy);
    static juce::Result resultOf (const Loaded& loaded);
    Choices readTree() const;
    void apply (const Choices& choices);
    void applyLater();
    void playingChanged();
    void measureLater();
    juce::ValueTree findChild (const juce::Identifier& type, int space) const;
    juce::ValueTree findCopy (int space) const { return findChild (StoredImpulse::type, space); }
    juce::ValueTree findShape (int space) const { return findChild (StoredShape::type, space); }
    static bool isSpaceChild (const juce::ValueTree& child);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { applyLater(); }

    juce::AudioProcessorValueTreeState& valueTreeState;
    SignalChain& chain;

    // Held while responses are handed to the chain, so that appliers take turns; applied is what
    // the spaces play, as the tree holds it.
    std::mutex applyMutex;
    Choices applied;
    ReverbStage::UserResponses responses {};

    // What the spaces play and what went wrong, read by the window; held only to copy these.
    mutable std::mutex shownMutex;
    std::array<juce::String, numSpaces> playing;
    ReverbStage::UserResponses shownResponses {};
    juce::String problem;
    std::atomic<int> playingChanges { 0 };
    juce::ChangeBroadcaster changeNotifier;

    // The decay times, and what they were measured of; the latter on the loader thread only.
    std::atomic<bool> measuringDecay { false };
    std::array<std::atomic<double>, numSpaces> decaySeconds {};
    ReverbStage::UserResponses measured {};

    // Counts the window's choices per space, so that a load finishing after a later choice for
    // its space leaves the tree to that choice. Message thread only.
    std::array<int, numSpaces> latestRequests {};

    // The tree as last seen on the thread that changed it, for the loader thread to apply.
    std::mutex pendingMutex;
    Choices pending;
    std::atomic<bool> applyQueued { false };
    // Loads and tree changes, one after the other in the order they came.
    juce::ThreadPool loader { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserSpaces)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSpaces)
};
