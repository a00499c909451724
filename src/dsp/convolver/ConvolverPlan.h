#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

/** Where the convolver cuts its responses and on which tick it does each piece of work: pure
    arithmetic on the host's largest block, the input channels and the responses' lengths.

    The input is taken in ticks. Level 0, the head, has partitions of one tick and works at every
    call. Every larger level has partitions of `period` ticks and cuts the input into segments of
    that size; the job for segment s runs over the period after the segment is complete, from
    tick (s + 1) * period on, its phase being the tick's place in that period. At the start of
    set phases it transforms the segment, one input channel at a time, and completes each of its
    sums (one per response it serves and channel) with an inverse transform; between a channel's
    transform and a sum's completion it multiplies and adds an even slice of the sum's partitions
    at every tick. The level's output for segment s is due at sample s * size + offset, which
    offset >= 2 * size - tick puts at or after the start of the job's last tick. All periods start
    together, so each level's phases are shifted against the smaller levels' to keep its
    transforms off their busiest ticks.

    A response that enters catches up on what the jobs that ran without it still owe it, so that
    it sounds as if it had been named all along: at once when it is heard as it enters, or in even
    slices at the starts of the catch-up's ticks when it is only kept ready (see
    PartitionedConvolver). For that each level keeps the input spectra of a few segments more than
    its partitions reach, enough for the slices' span.

    A worked example, printed from this planner: tick 256 (host blocks of 256 samples), stereo
    input, one response of 100000 samples (2.1 s at 48 kHz).

        level  partition size  count  covers samples    input transformed at   sum completed at
        0      256             3          0 ..    767   every call             every call
        1      512             6        768 ..   3839   phases 0, 0 of 2       phases 1, 1
        2      2048            6       3840 ..  16127   phases 0, 2 of 8       phases 4, 6
        3      8192            11     16128 .. 106239   phases 1, 9 of 32      phases 17, 25

    Level 2's job for segment s (samples 2048 s to 2048 s + 2047) runs in ticks 8 s + 8 to
    8 s + 15. It transforms the left input at the job's tick 0 and the right at tick 2, adds the
    left sum's six partitions over ticks 0 to 4 and the right sum's over ticks 2 to 6, and
    completes them at ticks 4 and 6; their output is due from sample 2048 s + 3840 on, the start
    of tick 8 s + 15. Level 3's four transforms fall on odd ticks, where level 2 transforms
    nothing: the heaviest tick carries one transform of 8192 and level 1's two of 512. A second
    response reaching a level adds a sum, and so two more inverse transforms, to its jobs.

    Thread: any; made in prepare, read only after. */
class ConvolverPlan
{
public:
    static constexpr int maxChannels = 2;
    // A call hears at most the two responses a crossfade joins.
    static constexpr int maxOutputs = 2;
    // and computes at most four: those two and two more kept ready to enter, so a job serves at most four.
    static constexpr int maxActive = 4;

    /** Partitions of one size covering one span of every response, and when its job works. */
    struct Level
    {
        int partitionSize = 0; // samples, and so the length of the input segments its jobs work on
        int period = 0;        // ticks per partition: one job's length
        int offset = 0;        // the first response sample the level covers
        int numPartitions = 0; // enough for the longest response
        // Input spectra kept: the partitions' and, for a response that enters, those of the
        // segments whose jobs ran without it and still owe it output.
        int ringLength = 0;
        int sumsPerJob = 0;    // the responses one job serves: those reaching the level, at most as many as a call computes
        // The phases at which a job transforms each input channel's segment, and completes each
        // of its sums for each channel.
        std::array<int, maxChannels> inputTransformPhase {};
        std::array<std::array<int, maxChannels>, maxActive> inverseTransformPhase {};

        /** How many of this level's partitions a response of this length fills, at least partly. */
        int numPartitionsCovering (int responseLength) const noexcept;
        bool isHead() const noexcept { return offset == 0; }
    };

    ConvolverPlan() = default;
    /** catchUpSamples: how soon after it enters a response kept ready may be heard, and so the span
        its catch-up is spread over (0: it is caught up at once). */
    ConvolverPlan (int maximumBlockSize, int numChannels, std::span<const int> responseLengths, int catchUpSamples);

    int getTick() const noexcept { return tick; }
    /** The ticks a response kept ready catches up over: those that start within catchUpSamples of
        its entry, 0 when it must be caught up at once. */
    int getCatchUpSlices() const noexcept { return catchUpSlices; }
    int getNumChannels() const noexcept { return numChannels; }
    int getLongestResponse() const noexcept { return longestResponse; }
    const std::vector<Level>& getLevels() const noexcept { return levels; }

    /** Samples of input the rings keep: a power of two, enough for the largest partition and the
        tick being read. */
    int inputRingLength() const noexcept;

    /** Samples of each response's pending output: a power of two, as far ahead of the tick being
        read as the levels write. */
    int outputRingLength() const noexcept;

    /** How long after the last sound a trace of it may remain in the input ring, a level's input
        spectra, a job or an output ring. */
    std::int64_t memorySpan() const noexcept;

    /** The planned cost of the larger levels' transforms at each tick of the largest level's period,
        with every sum served, in multiply-adds of a sample. */
    std::vector<double> transformLoad() const { return transformLoad (levels.size()); }

    /** The cost the plan counts for one transform of a level of partitions of this size. */
    static double transformCost (int partitionSize) noexcept;

private:
    void cutIntoLevels();
    int numTransformsPerJob (const Level& level) const noexcept;
    int latestShift (const Level& level) const noexcept;
    void setTransformPhases (Level& level, int shift) const noexcept;
    std::vector<double> transformLoad (size_t numLevels) const;
    void scheduleTransforms();

    int tick = 0;            // samples per tick: the head's partition, the unit of every period
    int numChannels = 0;     // input channels
    int longestResponse = 0; // samples; at least 1
    int catchUpSlices = 0;   // ticks a response kept ready catches up over
    std::vector<Level> levels; // the head, then ever larger partitions
};
