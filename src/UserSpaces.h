#pragma once

#include "dsp/SignalChain.h"
#include "state/UserImpulseFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <mutex>

/** The user's own impulse responses in the reverb's four spaces. What a space plays is what the
    parameter state's tree holds: a StoredImpulse child with the response's audio, or none for the
    built-in response. So a host's project and a user preset carry the responses with them, and a
    preset without them (every factory preset) brings the built-in spaces back.

    This class follows the tree and gives the chain's reverb the decoded responses: from its own
    background thread when the tree changes, or on the caller's thread at once when a state is
    restored (applyState), so that the blocks after a restore already sound as restored. The
    reverb's new engines are partitioned on that thread, never on the audio thread.

    Thread: load, useBuiltIn and getFileName on the message thread; applyState on the thread that
    restores the state (never the audio thread). */
class UserSpaces : private juce::ValueTree::Listener,
                   private juce::Timer
{
public:
    static constexpr int numSpaces = ReverbStage::numEngines;
    // In engine order, as the window and the render tool name them.
    static constexpr std::array<const char*, numSpaces> spaceNames { "room", "plate", "spring", "hall" };

    UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& chain);
    ~UserSpaces() override;

    /** Reads the file and, when it is an impulse response the plug-in takes, makes it the space's
        response; the reverb crossfades to it once it is partitioned. A refused file changes
        nothing, and the result says which rule it broke and why. */
    juce::Result load (int space, const juce::File& file);

    /** Makes audio read from a file the space's response. */
    void load (int space, const UserImpulseFile::Audio& audio);

    /** Puts the space back to its built-in response. */
    void useBuiltIn (int space);

    /** The name of the file whose response the space plays; empty while it plays its own. */
    juce::String getFileName (int space) const;

    /** What went wrong with the copies the last restored state or preset held, for the user; empty
        when nothing did. */
    juce::String getProblem() const;

    /** Gives the reverb what the tree holds now, before returning. */
    void applyState();

private:
    // What the tree holds for a space: the copy's file name and audio text, both empty for none.
    struct Copy
    {
        juce::String fileName, audioText;
        bool operator== (const Copy&) const = default;
    };
    using Copies = std::array<Copy, numSpaces>;

    Copies readTree() const;
    void apply (const Copies& copies);
    void applyLater();
    juce::ValueTree findCopy (int space) const;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { applyLater(); }
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    SignalChain& chain;

    // Held while copies are decoded and handed to the chain, so that appliers take turns.
    std::mutex applyMutex;
    Copies applied;
    ReverbStage::UserResponses responses {};

    // What the spaces play and what went wrong, read by the window.
    mutable std::mutex shownMutex;
    std::array<juce::String, numSpaces> playing;
    juce::String problem;

    // The tree as last seen on the thread that changed it, for the background thread to apply.
    std::mutex pendingMutex;
    Copies pending;
    std::atomic<bool> applyQueued { false };
    juce::ThreadPool background { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSpaces)
};
