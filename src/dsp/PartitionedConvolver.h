#pragma once

#include "ConvolverPlan.h"
#include "Fft.h"
#include "InputHistory.h"
#include "SampleRing.h"
#include "SharedCache.h"
#include "SplitSpectra.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

/** Zero-latency convolution of one or two input channels with several impulse responses at once,
    non-uniformly partitioned. A head of tick-sized partitions is transformed at every call over the
    part of the tick that has arrived, so any call size is answered without delay; larger partitions
    follow, each level's work cut into slices spread evenly over the ticks before its output is
    due, so that every tick costs about the same. One input transform per channel and level serves
    every response; only the responses named in a call are computed. A response that was idle
    hears no input from before the call that names it again: it restarts from silence.

    A response's partition spectra depend only on its samples and the plan (the tick and the
    longest response), so convolvers in one process that run the same samples with the same plan
    share one immutable copy, made by whichever prepares first and freed with its last holder.

    Thread: prepare and reset on any thread but the audio thread, never while process runs;
    process on the audio thread, where it allocates nothing, locks nothing and waits on nothing. */
class PartitionedConvolver
{
public:
    static constexpr int maxChannels = ConvolverPlan::maxChannels;
    static constexpr int maxOutputs = ConvolverPlan::maxOutputs;

    /** A response's samples, shared so that its partitions can be found again by identity. */
    using Samples = std::shared_ptr<const juce::AudioBuffer<float>>;

    struct Output
    {
        int response;
        juce::dsp::AudioBlock<float> block;
    };

    /** Finds or computes the partition spectra and allocates everything process needs. Each
        response has one or two channels (a mono one serves both inputs); maximumBlockSize chooses
        the tick. */
    void prepare (const std::vector<Samples>& responses, int numChannels, int maximumBlockSize);

    /** Silence: forgets all input, every response idle. */
    void reset() noexcept;

    /** Convolves the input (any length, as many channels as prepared) with each named response
        (at most maxOutputs) into its output block (same size as the input); responses not named
        go idle. */
    void process (const juce::dsp::AudioBlock<const float>& input, std::span<const Output> outputs) noexcept;

    /** Whether everything it holds is silence: its input has been silent (see Silence.h) for
        longer than the longest response plus the time its levels take to deliver, so that every
        transform, sum and ring it keeps is zero, and silent input can only give silence. */
    bool holdsNothing() const noexcept { return samplesProcessed - soundEnd >= memorySpan; }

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

    int getTickSize() const noexcept { return tick; }
    int getNumResponses() const noexcept { return (int) responses.size(); }
    int getResponseLength (int response) const noexcept { return responses[(size_t) response].length; }

    /** Whether both convolvers run this response from the same copy of its partition spectra. */
    bool sharesPartitions (const PartitionedConvolver& other, int response) const noexcept;

    /** How many responses' partition spectra the process holds now, shared or not. */
    static int getNumPartitionSetsAlive();

private:
    /** The transform and input spectra of the plan's level of the same index; level 0 is the head. */
    struct Level
    {
        std::optional<RealFft> fft;
        std::array<SplitSpectra, maxChannels> history; // input spectra, one slot per partition
    };

    /** One response's partition spectra for one plan, per level and response channel; only read
        once made. Holds the samples, whose address names them in the table of shared sets. */
    struct Partitions
    {
        Samples samples;
        std::vector<std::array<SplitSpectra, maxChannels>> levels;
    };

    struct ResponseLevel
    {
        int numPartitions = 0;
        int slot = -1; // in the job of the level under way; none when idle at its start
        std::int64_t entryBlock = 0;
        bool entryMasked = false;
    };

    struct Response
    {
        int length = 0;
        int numChannels = 0;
        std::shared_ptr<const Partitions> partitions;
        bool active = false;
        std::int64_t entrySample = 0;
        std::vector<ResponseLevel> levels;
        int workspace = -1; // while named
    };

    /** What a named response computes in. A response restarts from silence when named again, so
        only as many as a call names are needed; a response takes one as it enters and leaves it
        when it goes idle. */
    struct Workspace
    {
        struct Level
        {
            std::array<SplitSpectra, maxChannels> sum;   // the level's output spectrum being built
            std::array<SplitSpectra, maxChannels> entry; // the entry block without its input from before the entry
        };
        std::vector<Level> levels;
        std::array<SampleRing, maxChannels> pending; // output ring: what the levels have already computed
        bool taken = false;
    };

    // The samples' address (unique while their set holds them), the tick and the longest
    // response, which decide the plan.
    using PartitionsKey = std::tuple<const void*, int, int>;
    static SharedCache<PartitionsKey, Partitions>& partitionsTable();

    void prepareResponse (Response& response, const Samples& samples);
    std::shared_ptr<const Partitions> makePartitions (const Samples& samples);
    const SplitSpectra& partitionsOf (const Response& response, size_t level, int channel) const noexcept;
    void enter (Response& response) noexcept;
    void leave (Response& response) noexcept;
    Workspace& workspaceOf (const Response& response) noexcept { return workspaces[(size_t) response.workspace]; }
    void runLevelSlices (std::int64_t tickIndex) noexcept;
    void runHead (int position, int numSamples, std::span<const Output> outputs, size_t outputOffset) noexcept;
    void transformInput (size_t level, int channel, std::int64_t start, int length, std::int64_t heardFrom, float* real, float* imag) noexcept;
    void addToPending (Response& response, int channel, std::int64_t outputStart, const float* samples, int count) noexcept;
    void accumulate (size_t level, Response& response, int channel, int partition, std::int64_t block, SplitSpectra& sum) noexcept;

    ConvolverPlan plan;
    int tick = 0;
    int numInputChannels = 0;
    std::vector<Level> levels;
    std::vector<Response> responses;
    std::array<Workspace, maxOutputs> workspaces;
    InputHistory inputHistory;
    AlignedFloats transformScratch;
    SplitSpectra spectrumScratch;
    std::int64_t samplesProcessed = 0;
    // The end of the last call whose input was not silent, and how long after it the last trace
    // of that input leaves the history, the levels' jobs and the output rings.
    std::int64_t soundEnd = 0;
    std::int64_t memorySpan = 0;
};
