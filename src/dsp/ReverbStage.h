#pragma once

#include "ChainSettings.h"
#include "ImpulseShape.h"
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
    stage is switched off, the convolvers keep their history but hear nothing, and Time's ramp waits.

    One convolver runs the four spaces' responses, space i as its response i. Each space plays its
    embedded file unless the user has given it a response of their own. A true-stereo response
    (ImpulseResponse::trueStereoChannels) plays its direct terms there and its cross terms in a
    second convolver, which hears the input with its channels swapped; it exists only while a space
    plays such a response. New user responses are partitioned on the thread that hands them over,
    into a whole new pair of convolvers; the audio thread takes it at its next block and crossfades
    from the old pair to it over fadeSeconds, then leaves the old pair for releaseRetiredConvolvers
    to free.

    Thread: setImpulseResponse on the message thread before prepare; prepare and jumpTo where the
    host prepares or restores the processor (never while process runs); setUserResponses and
    releaseRetiredConvolvers on any thread but the audio thread, at any time; process, reset and
    skipSilence on the audio thread, where they allocate nothing, free nothing and take no lock. */
class ReverbStage
{
public:
    static constexpr int numSpaces = 4;
    static constexpr float reverbMakeUpGainDb = 18.0f;
    // Time below the first edge crossfades spaces 0 and 1, below the second 1 and 2, above it 2 and 3.
    static constexpr std::array<float, 2> timeBandEdges { 0.33f, 0.66f };
    // Long enough to hide the step of new convolvers entering mid-sound, short enough to feel immediate.
    static constexpr double fadeSeconds = 0.05;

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

    /** The first space of the pair Time plays at t, and the second space's share of that pair
        (0 to 1). */
    static int firstSpaceAt (float t) noexcept;
    static float secondShareAt (float t, int first) noexcept;

    ReverbStage();
    ~ReverbStage();

    /** The embedded file space 0..3 plays; its bytes must outlive the stage. */
    void setImpulseResponse (int space, const void* fileData, size_t fileSize);

    /** Decodes the files for this rate and partitions them, or takes what another stage in the
        process already made of them: the spaces sound as soon as this returns. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Gives each space the user's response, or its embedded file where the audio is null, each
        shaped as its choice says. Once
        prepared, this builds the new convolvers here (it takes as long as partitioning the new
        responses) and the audio thread crossfades to them at its next block; before that, prepare
        takes them. Calls from several threads are served one after the other. */
    void setUserResponses (const UserResponses& responses);

    /** Frees the convolvers the audio thread has finished crossfading from. */
    void releaseRetiredConvolvers();

    void jumpTo (const ChainSettings& settings) noexcept;
    void process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void reset() noexcept;

    /** Whether the stage did not run in the last block, or the Time crossfade has reached its
        setting, no convolvers are waiting or fading, and the convolvers hold nothing but silence
        (PartitionedConvolver::holdsNothing). */
    bool isSettled() const noexcept;

    /** Stands for process over numSamples of silent input with the settings of the last block,
        once settled: the convolvers keep time without computing. */
    void skipSilence (int numSamples) noexcept;

    /** How long the longest of the four responses' files lasts as shaped: what the stage can ring
        on after a sound. */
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

    // What one space plays: its direct response, and the cross terms of a true-stereo one (null for
    // any other).
    struct SpaceSamples
    {
        PartitionedConvolver::Samples direct, cross;
    };

    // A user response prepared for the host rate, kept so that rebuilding the convolvers for another
    // space's change does not prepare this one again.
    struct PreparedUserResponse
    {
        UserResponse source;
        double hostSampleRate = 0.0;
        SpaceSamples samples;
    };

    // The convolvers one set of responses runs on; cross is null while no space plays a
    // true-stereo response.
    struct Convolvers
    {
        PartitionedConvolver direct;
        std::unique_ptr<PartitionedConvolver> cross;

        void reset() noexcept
        {
            direct.reset();
            if (cross != nullptr)
                cross->reset();
        }
        bool holdsNothing() const noexcept { return direct.holdsNothing() && (cross == nullptr || cross->holdsNothing()); }
        void skipSilence (int numSamples) noexcept
        {
            direct.skipSilence (numSamples);
            if (cross != nullptr)
                cross->skipSilence (numSamples);
        }
    };

    static int shortestCrossingSamples (double sampleRate) noexcept;
    SpaceSamples samplesFor (int space);
    void prepareConvolvers (Convolvers& convolvers);
    void runPair (Convolvers& convolvers, const juce::dsp::AudioBlock<float>& run, bool runIsSilent, int first,
                  const juce::dsp::AudioBlock<float>& firstOutput, const juce::dsp::AudioBlock<float>& secondOutput) noexcept;
    void updateTailSeconds();
    void takeIncomingConvolvers() noexcept;
    void processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept;
    void retireFadingConvolvers() noexcept;
    void discardWaitingConvolvers();

    // Guards everything convolvers are built from; held by prepare and setUserResponses, never by the
    // audio thread.
    std::mutex buildMutex;
    std::array<File, numSpaces> files {};
    UserResponses userResponses {};
    std::array<PreparedUserResponse, numSpaces> preparedUserResponses {};
    std::optional<juce::dsp::ProcessSpec> preparedSpec;
    std::atomic<double> tailSeconds { 0.0 };

    // The convolvers that sound, and those they are crossfading from. Only the audio thread touches
    // them while it runs.
    std::unique_ptr<Convolvers> convolvers;
    std::unique_ptr<Convolvers> fadingConvolvers;
    int fadePosition = 0; // samples of the crossfade done
    int fadeLength = 1;   // samples the crossfade takes at the prepared rate
    // The hand-overs: new convolvers built for the audio thread to take, and those it has finished
    // fading from, for another thread to free. Each is owned by whoever holds the pointer.
    std::atomic<Convolvers*> incomingConvolvers { nullptr };
    std::atomic<Convolvers*> retiredConvolvers { nullptr };

    Ramp::Linear timeSmoothed;
    std::vector<float> timeValues; // Time at each sample of the block
    // The first space of the pair writes beside the block, the second into it; while fading, the
    // old convolvers' pair writes into the other two. The cross convolver hears the run swapped and
    // writes beside it, before its output is added.
    juce::AudioBuffer<float> firstSpaceOutput, fadingFirstOutput, fadingSecondOutput;
    juce::AudioBuffer<float> swappedInput, crossFirstOutput, crossSecondOutput;
    bool ran = false; // whether the last block went through the stage
};
