#pragma once

#include "ChainSettings.h"
#include "ConvolverHandOver.h"
#include "Ramp.h"
#include "SpaceResponses.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <mutex>
#include <optional>
#include <vector>

/** The reverb: the block convolved with the impulse responses of two neighbouring spaces of the
    row room, plate, spring, hall (spaces 0 to 3), crossfaded by Time, and raised by a fixed
    make-up gain. The block leaves fully wet; the blend adds the dry share later. Time glides per
    sample, and where it crosses from one pair to the next inside a block, the block is convolved
    in runs, one per pair. A space that enters the pair sounds as if it had been playing all along:
    a short response is caught up as it enters, at little cost; the spaces beside the pair that
    play long ones are kept ready (SpaceConvolvers), and Time's ramp takes long enough to cross a
    band for one that starts to be kept ready to catch up over the blocks before it is heard
    (shortestCrossingSamples). So a move of Time is a crossfade between steady sounds, and no block
    pays for a long response's whole catch-up. While the stage is switched off, the convolvers keep their
    history but hear nothing, and Time's ramp waits.

    What the spaces play is SpaceResponses'; the convolvers they run on are SpaceConvolvers. New
    user responses are partitioned on the thread that hands them over, into a whole new set of
    convolvers, which ConvolverHandOver gives the audio thread to crossfade to.

    Thread: setImpulseResponse on the message thread before prepare; prepare and jumpTo where the
    host prepares or restores the processor (never while process runs); setUserResponses and
    releaseRetiredConvolvers on any thread but the audio thread, at any time; process, reset and
    skipSilence on the audio thread, where they allocate nothing, free nothing and take no lock. */
class ReverbStage
{
public:
    static constexpr int numSpaces = SpaceResponses::numSpaces;
    static constexpr float reverbMakeUpGainDb = 18.0f;
    // Time below the first edge crossfades spaces 0 and 1, below the second 1 and 2, above it 2 and 3.
    static constexpr std::array<float, 2> timeBandEdges { 0.33f, 0.66f };
    // How long new convolvers take to crossfade in.
    static constexpr double fadeSeconds = Ramp::Crossfade<int>::seconds;

    using UserResponse = SpaceResponses::UserResponse;
    using UserResponses = SpaceResponses::UserResponses;

    /** The first space of the pair Time plays at t, and the second space's share of that pair
        (0 to 1). */
    static int firstSpaceAt (float t) noexcept;
    static float secondShareAt (float t, int first) noexcept;

    /** The fewest samples Time's ramp takes at this rate from entering the middle pair to leaving
        it, and so from a space starting to be kept ready to its being heard. */
    static int shortestCrossingSamples (double sampleRate) noexcept;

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
    void releaseRetiredConvolvers() { handOver.releaseRetired(); }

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
    double getTailSeconds() const noexcept { return responses.getTailSeconds(); }

    /** Samples in the impulse response space 0..3 plays at the prepared rate; 0 before prepare.
        Not while process runs on another thread. */
    int getImpulseResponseLength (int space) const noexcept;

    /** Whether both stages run all four impulse responses from one shared copy of their spectra.
        Not while process runs on another thread. */
    bool sharesImpulseResponsesWith (const ReverbStage& other) const noexcept;

private:
    void build (SpaceConvolvers& convolvers);
    void processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept;

    // Guards the responses and the rate and block size (the processing settings) convolvers are built for; held by prepare and
    // setUserResponses, never by the audio thread.
    std::mutex buildMutex;
    SpaceResponses responses;
    std::optional<juce::dsp::ProcessSpec> preparedSpec;
    ConvolverHandOver handOver;

    Ramp::Linear timeSmoothed;
    std::vector<float> timeValues; // Time at each sample of the block
    // The first space of the pair writes beside the block, the second into it; while fading, the
    // old convolvers' pair writes into the other two. The cross convolver hears the run swapped and
    // writes beside it, before its output is added.
    juce::AudioBuffer<float> firstSpaceOutput, fadingFirstOutput, fadingSecondOutput;
    juce::AudioBuffer<float> swappedInput, crossFirstOutput, crossSecondOutput;
    bool ran = false; // whether the last block went through the stage
};
