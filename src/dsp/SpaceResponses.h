#pragma once

#include "ImpulseShape.h"
#include "dsp/convolver/PartitionedConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** What the reverb's four spaces play (room, plate, spring, hall: spaces 0 to 3): each its
    embedded file unless the user has given it a response of their own, shaped as the space's
    choice says and prepared for the host rate. A true-stereo response
    (ImpulseResponse::trueStereoChannels) is cut into its direct terms and its cross terms, which
    SpaceConvolvers play apart. A user's response once prepared is kept, so that a change of
    another space does not prepare it again, and is shared by every instance in the process that
    plays the same samples at the same rate with the same shape, as the embedded files are: it is
    found by a hash of its decoded samples, taken as the response is handed over, so that the
    spectra of its partitions are shared too (ResponsePartitions).

    Thread: any thread but the audio thread, one call at a time (ReverbStage serialises them);
    getTailSeconds on any thread. */
class SpaceResponses
{
public:
    static constexpr int numSpaces = 4;

    /** What the user chose for a space: the decoded samples of their file at the file's own rate,
        or no audio for the space's embedded file, and the shape the space plays either with. */
    struct UserResponse
    {
        std::shared_ptr<const juce::AudioBuffer<float>> audio;
        double sampleRate = 0.0;
        ImpulseShape shape;

        bool operator== (const UserResponse&) const = default;
    };
    using UserResponses = std::array<UserResponse, numSpaces>;

    /** What one space plays: its direct response, and the cross terms of a true-stereo one (null
        for any other). */
    struct SpaceSamples
    {
        PartitionedConvolver::Samples direct, cross;
    };
    using Samples = std::array<SpaceSamples, numSpaces>;

    /** The embedded file space 0..3 plays; its bytes must outlive this. */
    void setFile (int space, const void* fileData, size_t fileSize);

    /** Takes the user's choices; false when they are those it has already. */
    bool setUserResponses (const UserResponses& responses);

    /** What every space plays at this host rate. */
    Samples samplesAt (double hostSampleRate);

    /** How long the longest of the four responses' files lasts as shaped. */
    double getTailSeconds() const noexcept { return tailSeconds.load(); }

private:
    struct File
    {
        const void* data = nullptr;
        size_t size = 0;
        double durationSeconds = 0.0;
    };

    // A user's response prepared for a host rate, shared, and what it was prepared from.
    struct PreparedUserResponse
    {
        UserResponse source;
        double hostSampleRate = 0.0;
        std::shared_ptr<const SpaceSamples> samples;
    };

    SpaceSamples samplesFor (int space, double hostSampleRate);
    void updateTailSeconds();

    std::array<File, numSpaces> files {};
    UserResponses userResponses {};
    std::array<std::uint64_t, numSpaces> userAudioHashes {}; // of each user response's decoded samples
    std::array<PreparedUserResponse, numSpaces> preparedUserResponses {};
    std::atomic<double> tailSeconds { 0.0 };
};
