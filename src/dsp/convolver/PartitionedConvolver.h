#pragma once

#include "ConvolverHead.h"
#include "ConvolverLevel.h"
#include "ConvolverPlan.h"
#include "ConvolverResponse.h"
#include "InputHistory.h"
#include "ResponsePartitions.h"
#include "ResponseWorkspace.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <span>
#include <vector>

/** Zero-latency convolution of one or two input channels with several impulse responses at once,
    non-uniformly partitioned. A head of tick-sized partitions is transformed at every call over the
    part of the tick that has arrived, so any call size is answered without delay; larger partitions
    follow, each level's work cut into slices spread evenly over the ticks before its output is
    due, so that every tick costs about the same. One input transform per channel and level serves
    every response; only the responses a call hears or keeps ready are computed. A response that
    enters sounds as if it had never stopped: it is caught up on every job that ran without it and
    still owes output (from the spectra of the input the levels keep), about two passes of its
    multiply-adds. One that is heard as it enters is caught up at once, in that call; one that is
    first only kept ready is caught up in even slices at the starts of the ticks that follow, so
    that no tick pays for the whole (ConvolverPlan::getCatchUpSlices), and once caught up it
    computes as a heard one does, so that hearing it later costs nothing more. Heard before its
    last slice, it is caught up at once then.

    The classes it is made of: ConvolverPlan cuts the responses into levels and schedules each
    level's work; InputHistory keeps the input; ConvolverLevel holds a level's input spectra and
    runs its jobs; ConvolverHead answers each call; ConvolverResponse is a response as it runs,
    with its shared ResponsePartitions and, while named, a ResponseWorkspace.

    Thread: prepare and reset on any thread but the audio thread, never while process runs;
    process on the audio thread, where it allocates nothing, locks nothing and waits on nothing. */
class PartitionedConvolver
{
public:
    static constexpr int maxChannels = ConvolverPlan::maxChannels;
    static constexpr int maxOutputs = ConvolverPlan::maxOutputs;
    static constexpr int maxActive = ConvolverPlan::maxActive;

    /** A response's samples, shared so that its partitions can be found again by identity. */
    using Samples = ResponsePartitions::Samples;

    struct Output
    {
        int response;
        juce::dsp::AudioBlock<float> block;
    };

    /** Finds or computes the partition spectra and allocates everything process needs. Each
        response has one or two channels (a mono one serves both inputs); maximumBlockSize chooses
        the tick; catchUpSamples says how soon after a response starts to be kept ready it may be
        heard, and so over how many ticks its catch-up is spread (0: at once). */
    void prepare (const std::vector<Samples>& responses, int numChannels, int maximumBlockSize, int catchUpSamples = 0);

    /** Silence: forgets all input, every response idle. */
    void reset() noexcept;

    /** Convolves the input (any length, as many channels as prepared) with each response heard
        (at most maxOutputs) into its output block (same size as the input), and keeps the
        responses in keptReady computed without output (with those heard, at most maxActive):
        both are named in the call, and responses not named go idle. The caller says whether the input is
        silent: whatever it counts as silence (zeros, and denormals where they are flushed) gives
        silence here too. */
    void process (const juce::dsp::AudioBlock<const float>& input, bool inputIsSilent, std::span<const Output> outputs,
                  std::span<const int> keptReady = {}) noexcept;

    /** Whether everything it holds is silence: its input has been called silent for
        longer than the longest response plus the time its levels take to deliver, so that every
        transform, sum and ring it keeps is zero, and silent input can only give silence; and no
        response is still catching up. */
    bool holdsNothing() const noexcept;

    /** Whether the response is computed and has caught up on everything done before it entered. */
    bool isCaughtUp (int response) const noexcept;

    /** The multiply-adds of one frequency bin done since prepare, over every level: most of its
        work, for counting what a call did. */
    std::int64_t getBinsMultiplied() const noexcept;

    /** Stands for process with numSamples of silent input and the responses named in the last
        call, when it holds nothing: only the clock moves, so that the partitions stay where they
        would have been and the next sound is answered exactly as without the skip. */
    void skipSilence (int numSamples) noexcept;

    /** How the responses are cut: partitions of size samples, count of them from offset on. */
    struct Partitioning
    {
        int size, offset, count;
    };
    std::vector<Partitioning> getPartitioning() const;

    /** The planned cost of the transforms the larger levels run at each tick of their longest
        period, with every response active, in units of one multiply-add of a sample: the
        transforms are spread so that no tick carries much more than the largest one. */
    std::vector<double> getPlannedTransformLoad() const { return plan.transformLoad(); }

    /** The cost the plan counts for one transform of a level of partitions of this size. */
    static double transformCost (int partitionSize) noexcept { return ConvolverPlan::transformCost (partitionSize); }

    int getTickSize() const noexcept { return plan.getTick(); }
    int getCatchUpSlices() const noexcept { return plan.getCatchUpSlices(); }
    int getNumResponses() const noexcept { return (int) responses.size(); }
    int getResponseLength (int response) const noexcept { return responses[(size_t) response].getLength(); }

    /** Whether both convolvers run this response from the same copy of its partition spectra. */
    bool sharesPartitions (const PartitionedConvolver& other, int response) const noexcept;

    /** How many responses' partition spectra the process holds now, shared or not. */
    static int getNumPartitionSetsAlive() { return ResponsePartitions::getNumAlive(); }

private:
    void leaveAndEnter (std::span<const Output> outputs, std::span<const int> keptReady) noexcept;
    void enter (ConvolverResponse& response, ResponseWorkspace& workspace, bool heard) noexcept;
    void catchUp (ConvolverResponse& response, std::int64_t binBudget, std::int64_t nextTickToRun) noexcept;
    void runLevelJobs (std::int64_t tickIndex) noexcept;
    void runHead (int partLength, std::span<const Output> outputs, std::span<const int> keptReady, size_t outputStart) noexcept;

    ConvolverPlan plan;                        // the levels and the ticks of their work
    InputHistory inputHistory;                 // the input's last samples
    std::vector<ConvolverLevel> levels;        // the head, then the larger levels
    ConvolverHead head;                        // the head's work at every call
    std::vector<ConvolverResponse> responses;  // in the order prepare gave them
    // One per response a call may name; a vector, so that the responses' pointers to them survive
    // a move of the convolver.
    std::vector<ResponseWorkspace> workspaces;
    AlignedFloats sumSamples;                  // a level's completed sum, inverse transformed, on its way to the pending output
    juce::AudioBuffer<float> unheardOutput;    // where the responses kept ready put out a tick's part, unheard
    std::int64_t samplesProcessed = 0;         // the clock: input samples taken or skipped since reset
    // The end of the last call whose input was not silent, and how long after it the last trace
    // of that input leaves the input history, the levels' jobs and the output rings.
    std::int64_t soundEnd = 0;
    std::int64_t memorySpan = 0;
};
