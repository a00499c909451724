#pragma once

#include "state/UserSpaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

/** What a space's response looks like as it will sound (shaped): what it was made from, the
    waveform of each channel and the energy decay curve with the decay time it gives, reduced to a
    fixed number of columns for drawing.

    Thread: any; a plain value. */
struct SpacePicture
{
    static constexpr int numColumns = 480;
    // Prepared as the spaces' decay times are measured, so that the two agree.
    static constexpr double sampleRate = UserSpaces::measuringRate;

    struct Extent
    {
        float lowest = 0.0f, highest = 0.0f; // relative to the response's peak, -1 to 1
    };

    bool usersFile = false;
    juce::String fileName; // empty for the built-in response
    juce::String rate;     // the file's sample rate, "44.1 kHz"; empty for the built-in response
    juce::String channels; // "mono", "stereo", "true stereo"
    int numChannels = 0;
    double seconds = 0.0;      // how long the shaped response lasts
    double decaySeconds = 0.0; // EnergyDecay::decaySeconds, a T30
    std::vector<std::vector<Extent>> waveforms; // per channel, per column
    std::vector<float> decayDb;                 // per column, 0 dB at the start, at most 100 dB down

    /** The picture of what the space plays: a user's samples at their rate (no audio for its
        built-in response) with its shape; fileName names a user's file. */
    static SpacePicture of (int space, const ReverbStage::UserResponse& response, const juce::String& fileName);
};

/** The pictures of the four spaces for the window's view of them, which makes this object when
    it opens and destroys it when it closes: no picture is drawn while nobody looks. From its
    making on, a space is drawn anew as soon as its shape changes in the tree or it plays another
    file (UserSpaces' change notification). The message thread only asks and is told; the
    decoding, shaping and measuring happen on this object's own thread.

    Thread: made, read and destroyed on the message thread; the drawing on its own thread. The
    tree's listener is called on whichever thread changes the tree (a host restores a state on
    its own): there it only marks the space and posts to the message thread. */
class SpacePictures : private juce::ValueTree::Listener,
                      private juce::ChangeListener,
                      private juce::AsyncUpdater
{
public:
    static constexpr int numSpaces = UserSpaces::numSpaces;

    SpacePictures (juce::AudioProcessorValueTreeState& state, UserSpaces& spaces);
    ~SpacePictures() override;

    /** The latest picture drawn of the space; empty until the first one is. */
    const SpacePicture& get (int space) const { return pictures[(size_t) space]; }

    /** Called on the message thread when a space's picture has changed. */
    std::function<void (int space)> onChange;

    /** Whether a picture asked for has not arrived yet. */
    bool isBusy() const { return undelivered.load() > 0 || isUpdatePending(); }

    /** How many pictures every maker in this process has drawn so far. */
    static int getNumDrawings() noexcept { return drawings.load(); }

private:
    void request (int space);
    void requestLater (int space);
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    UserSpaces& spaces;
    std::array<SpacePicture, numSpaces> pictures;
    // The spaces to draw anew, marked on any thread and taken on the message thread.
    std::array<std::atomic<bool>, numSpaces> wanted {};
    // The latest request per space: a drawing that a later request overtook is dropped unused.
    std::array<std::atomic<int>, numSpaces> latestRequests {};
    // Drawings asked for whose picture has not been handed over or dropped yet.
    std::atomic<int> undelivered { 0 };
    int seenPlayingChanges = -1;
    juce::ThreadPool drawer { 1 };

    inline static std::atomic<int> drawings { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (SpacePictures)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacePictures)
};
