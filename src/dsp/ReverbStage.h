#pragma once

#include "ChainSettings.h"
#include "dsp/convolver/PartitionedConvolver.h"
#include "Ramp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

/** The reverb: the block convolved with the impulse responses of two neighbouring spaces of the
    row room, plate, spring, hall (spaces 0 to 3), crossfaded by Time, and raised by a fixed
    make-up gain. The block leaves fully wet; the blend adds the dry share later. Time glides per
    sample, and where it crosses from one pair to the next inside a block, the block is convolved
    in runs, one per pair. A space that enters the pair sounds as if it had been playing all along
    (the convolver catches it up), so a move of Time is a crossfade between steady sounds. While the
    stage is switched off, the convolver keeps its history but hears nothing, and Time's ramp waits.

    One convolver runs the four spaces' responses, space i as its response i. Each space plays its
    embedded file unless the user has given it a response of their own. New user responses are
    partitioned on the thread that hands them over, into a whole new convolver; the audio thread
    takes it at its next block and crossfades from the old one to it over fadeSeconds, then leaves
    the old one for releaseRetiredConvolver to free.

    Thread: setImpulseResponse on the message thread before prepare; prepare and jumpTo where the
    host prepares or restores the processor (never while process runs); setUserResponses and
    releaseRetiredConvolver on any thread but the audio thread, at any time; process, reset and
    skipSilence on the audio thread, where they allocate nothing, free nothing and take no lock. */
class ReverbStage
{
public:
    static constexpr int numSpaces = 4;
    static constexpr float reverbMakeUpGainDb = 18.0f;
    // Time below the first edge crossfades spaces 0 and 1, below the second 1 and 2, above it 2 and 3.
    static constexpr std::array<float, 2> timeBandEdges { 0.33f, 0.66f };
    // Long enough to hide the step of a new convolver entering mid-sound, short enough to feel immediate.
    static constexpr double fadeSeconds = 0.05;

    /** A response of the user's: the file's decoded samples at the file's own rate. No audio
        means the space's embedded file. */
    struct UserResponse
    {
        std::shared_ptr<const juce::AudioBuffer<float>> audio;
        double sampleRate = 0.0;

        bool operator== (const UserResponse&) const = default;
    };
    using UserResponses = std::array<UserResponse, numSpaces>;

    ReverbStage();
    ~ReverbStage();

    /** The embedded file space 0..3 plays; its bytes must outlive the stage. */
    void setImpulseResponse (int space, const void* fileData, size_t fileSize);

    /** Decodes the files for this rate and partitions them, or takes what another stage in the
        process already made of them: the spaces sound as soon as this returns. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Gives each space the user's response, or its embedded file where the audio is null. Once
        prepared, this builds the new convolver here (it takes as long as partitioning the new
        responses) and the audio thread crossfades to them at its next block; before that, prepare
        takes them. Calls from several threads are served one after the other. */
    void setUserResponses (const UserResponses& responses);

    /** Frees the convolver the audio thread has finished crossfading from. */
    void releaseRetiredConvolver();

    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the stage did not run in the last block, or the Time crossfade has reached its
        setting, no convolver is waiting or fading, and the convolver holds nothing but silence
        (PartitionedConvolver::holdsNothing). */
    bool isSettled() const noexcept;

    /** Stands for process over numSamples of silent input with the settings of the last block,
        once settled: the convolver keeps time without computing. */
    void skipSilence (int numSamples) noexcept;

    /** How long the longest of the four responses' files lasts: what the stage can ring on after
        a sound. */
    double getTailSeconds() const noexcept { return tailSeconds.load(); }

    /** Samples in the impulse response space 0..3 plays at the prepared rate; 0 before prepare.
        Not while process runs on another thread. */
    int getImpulseResponseLength (int space) const noexcept;

    /** Whether both stages run all four impulse responses from one shared copy of their spectra.
        Not while process runs on another thread. */
    bool sharesImpulseResponsesWith (const ReverbStage& other) const noexcept;

private:
    struct File
    {
        const void* data = nullptr;
        size_t size = 0;
        double durationSeconds = 0.0;
    };

    // A user response prepared for the host rate, kept so that rebuilding the convolver for another
    // space's change does not prepare this one again.
    struct PreparedUserResponse
    {
        UserResponse source;
        double hostSampleRate = 0.0;
        PartitionedConvolver::Samples samples;
    };

    PartitionedConvolver::Samples samplesFor (int space);
    std::vector<PartitionedConvolver::Samples> currentResponses();
    void updateTailSeconds();
    void takeIncomingConvolver() noexcept;
    void processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept;
    void retireFadingConvolver() noexcept;
    void discardWaitingConvolvers();

    // Guards everything convolvers are built from; held by prepare and setUserResponses, never by the
    // audio thread.
    std::mutex buildMutex;
    std::array<File, numSpaces> files {};
    UserResponses userResponses {};
    std::array<PreparedUserResponse, numSpaces> preparedUserResponses {};
    std::optional<juce::dsp::ProcessSpec> preparedSpec;
    std::atomic<double> tailSeconds { 0.0 };

    // The convolver that sounds, and the one it is crossfading from. Only the audio thread touches them
    // while it runs.
    std::unique_ptr<PartitionedConvolver> convolver;
    std::unique_ptr<PartitionedConvolver> fadingConvolver;
    int fadePosition = 0; // samples of the crossfade done
    int fadeLength = 1;   // samples the crossfade takes at the prepared rate
    // The hand-overs: a new convolver built for the audio thread to take, and the one it has finished
    // fading from, for another thread to free. Each is owned by whoever holds the pointer.
    std::atomic<PartitionedConvolver*> incomingConvolver { nullptr };
    std::atomic<PartitionedConvolver*> retiredConvolver { nullptr };

    Ramp::Linear timeSmoothed;
    std::vector<float> timeValues; // Time at each sample of the block
    // The first space of the pair writes beside the block, the second into it; while fading, the
    // old convolver's pair writes into the other two.
    juce::AudioBuffer<float> firstSpaceOutput, fadingFirstOutput, fadingSecondOutput;
    bool ran = false; // whether the last block went through the stage
};
