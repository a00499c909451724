#pragma once

#include "StoredImpulse.h"
#include "dsp/ReverbStage.h"

#include <array>
#include <optional>

/** What the reverb's four spaces play, as one immutable snapshot: the loader (SpaceLoader) makes a
    new one each time anything of it changes and publishes it whole, and the window reads it and is
    told of it. Nothing of what plays is kept anywhere else.

    Thread: any; a snapshot never changes once published. */
struct PlayingSpaces
{
    static constexpr int numSpaces = ReverbStage::numSpaces;

    /** The rate a space's response is prepared at to measure it, and to draw it. */
    static constexpr double measuringRate = 48000.0;

    struct Space
    {
        // The copy the space was last given, as the tree holds it; empty for its built-in response.
        StoredImpulse::Copy source;
        // The copy embedded beyond the budget that source, a reference to the library's copy of its
        // samples, replaced: the tree holds it until the message thread takes the reference.
        std::optional<StoredImpulse::Copy> embeddedBefore;
        // The file's name as shown; empty while the space plays its built-in response.
        juce::String fileName;
        // The user's samples at their rate (no audio for the built-in response) and the shape.
        ReverbStage::UserResponse response;
        // The T30 of the response as shaped, once measured.
        std::optional<double> decaySeconds;
        // Why the copy given plays the built-in response instead; empty when nothing went wrong.
        juce::String problem;
        // The name of the file the copy refers to while neither its path nor the library holds it.
        juce::String missingFile;

        /** Whether the space plays what that copy holds: its source, or the copy source replaced. */
        bool plays (const StoredImpulse::Copy& copy) const { return copy == source || copy == embeddedBefore; }
    };

    std::array<Space, numSpaces> spaces;
    // Counts the snapshots published; responsesVersion is the version that last changed what a
    // space plays (a decay time measured changes only the version).
    int version = 0;
    int responsesVersion = 0;

    ReverbStage::UserResponses responses() const;

    /** The spaces' problems, one a line; empty when nothing went wrong. */
    juce::String problems() const;

    /** What the space plays, shaped and prepared at measuringRate: the user's samples at their
        rate, or (without audio) the space's built-in response. What is measured and drawn. */
    static juce::AudioBuffer<float> preparedForMeasuring (int space, const ReverbStage::UserResponse& response);

    /** The T30 (EnergyDecay::decaySeconds) of a response prepared at measuringRate; 0 for no samples. */
    static double decaySecondsOf (const juce::AudioBuffer<float>& prepared);
};
