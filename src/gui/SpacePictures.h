#pragma once

#include "state/UserSpaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

/** What a space's response looks like as it will sound (shaped): its source, the waveform of each
    channel and the energy decay curve with the decay time it gives, reduced to a fixed number of
    columns for drawing.

    Thread: any; a plain value. */
struct SpacePicture
{
    static constexpr int numColumns = 480;
    static constexpr double sampleRate = 48000.0; // the rate the picture's response is prepared at

    struct Extent
    {
        float lowest = 0.0f, highest = 0.0f; // relative to the response's peak, -1 to 1
    };

    bool usersFile = false;
    juce::String source;  // "Built-in", or the file's name, rate, channels and length
    int numChannels = 0;
    double seconds = 0.0;      // how long the shaped response lasts
    double decaySeconds = 0.0; // EnergyDecay::decaySeconds, a T30
    std::vector<std::vector<Extent>> waveforms; // per channel, per column
    std::vector<float> decayDb;                 // per column, 0 dB at the start, at most 100 dB down

    /** The picture of that response: a user's samples at their rate (no audio for the embedded
        file at those bytes) with its shape; fileName names a user's file. */
    static SpacePicture of (const ReverbStage::UserResponse& response, const juce::String& fileName, const void* embeddedData, size_t embeddedSize);
};

/** The pictures of the four spaces, kept up to date off the message thread: a shape changed in the
    tree is drawn anew at once, and so is a space once it plays another file. The message thread
    only asks and is told; the decoding, shaping and measuring happen on this object's own thread.

    Thread: message thread, but for the work it hands its thread. */
class SpacePictures : private juce::ValueTree::Listener,
                      private juce::Timer
{
public:
    static constexpr int numSpaces = UserSpaces::numSpaces;

    SpacePictures (juce::AudioProcessorValueTreeState& state, UserSpaces& spaces);
    ~SpacePictures() override;

    /** The latest picture drawn of the space; empty until the first one is. */
    const SpacePicture& get (int space) const { return pictures[(size_t) space]; }

    /** Called on the message thread when a space's picture has changed. */
    std::function<void (int space)> onChange;

    /** Whether a picture is still being drawn. */
    bool isBusy() const { return drawer.getNumJobs() > 0; }

private:
    void request (int space);
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { requestAll(); }
    void requestAll();

    juce::AudioProcessorValueTreeState& valueTreeState;
    UserSpaces& spaces;
    std::array<SpacePicture, numSpaces> pictures;
    // The latest request per space: a drawing that a later request overtook is dropped unused.
    std::array<std::atomic<int>, numSpaces> latestRequests {};
    int seenPlayingChanges = -1;
    juce::ThreadPool drawer { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (SpacePictures)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacePictures)
};
