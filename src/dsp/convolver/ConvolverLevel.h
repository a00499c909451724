#pragma once

#include "ConvolverPlan.h"
#include "ConvolverResponse.h"
#include "Fft.h"
#include "InputHistory.h"
#include "SplitSpectra.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/** One level of partitions: its transform, the spectra of the input segments its partitions
    still reach (per input channel, in a ring by segment number; see ConvolverPlan::Level's
    ringLength), and, for
    every level but the head, the job it runs on each segment over the following period (see
    ConvolverPlan). The head's newest spectrum is of the tick so far; ConvolverHead does its work.

    Thread: prepare on any thread but the audio thread; the rest on the audio thread, where it
    allocates nothing, locks nothing and waits on nothing. */
class ConvolverLevel
{
public:
    void prepare (const ConvolverPlan& plan, size_t indexInPlan);
    void clear() noexcept;

    const ConvolverPlan::Level& getPlan() const noexcept { return levelPlan; }
    size_t getIndex() const noexcept { return levelIndex; }

    /** A frame of twice the partition size into a spectrum. */
    void transform (const float* frame, float* real, float* imag) noexcept { fft->forward (frame, real, imag); }

    /** A sum's spectrum, which it overwrites, into twice the partition size of samples. */
    void inverse (SplitSpectra& sum, float* samples) noexcept { fft->inverse (sum.real (0), sum.imag (0), samples); }

    /** The segment's first length samples, transformed into its place in the ring. */
    void transformSegment (InputHistory& inputHistory, int channel, std::int64_t segment, int length) noexcept;

    /** The convolver skipped silence up to this stream position, running no jobs: the segments
        that end there were silent, and the ring's places for them hold older spectra. */
    void skippedTo (std::int64_t position) noexcept { firstHeldSegment = position / levelPlan.partitionSize; }

    int ringIndexOf (std::int64_t segment) const noexcept { return (int) (segment % levelPlan.ringLength); }

    /** sum += the response's partition times the spectrum of this level's segment, as the
        response hears it on that input channel. */
    void accumulate (const ConvolverResponse& response, int channel, int partition, std::int64_t segment, SplitSpectra& sum) noexcept;

    /** The multiply-adds of one bin done since prepare: a partition adds its bins. */
    std::int64_t getBinsMultiplied() const noexcept { return binsMultiplied; }

    /** The bins one partition of this level multiplies. */
    int binsPerPartition() const noexcept { return levelPlan.partitionSize + 1; }

    /** The job's work at the start of this tick for the responses it serves; a sum it completes
        goes through sumSamples (twice the largest partition) to its response's pending output. */
    void runJobTick (std::int64_t tickIndex, std::span<ConvolverResponse> responses, InputHistory& inputHistory, float* sumSamples) noexcept;

    /** For a response entering at stream position now, before the tick firstTickToRun runs: notes
        as owed the sums of every segment whose job began without it and still owes output from
        now on, and returns their bin multiply-adds. */
    std::int64_t owe (ConvolverResponse& response, std::int64_t now, std::int64_t firstTickToRun) noexcept;

    /** Works on the owed sums until it has done binBudget bin multiply-adds (less a part of a
        partition) or none are left, adding the partitions in the order the jobs add them, and
        delivers each sum it completes to the response's pending output from stream position now
        on; returns the bins it did. nextTickToRun is the first tick whose jobs have not run. */
    std::int64_t catchUp (ConvolverResponse& response, std::int64_t binBudget, std::int64_t now, std::int64_t nextTickToRun,
                          InputHistory& inputHistory, float* sumSamples) noexcept;

private:
    void assignSums (std::span<ConvolverResponse> responses) noexcept;
    void runSumSlice (ConvolverResponse& response, int channel, std::int64_t segment, int slice, int numSlices, float* sumSamples) noexcept;
    void addPartitions (ConvolverResponse& response, int channel, std::int64_t segment, int first, int end, SplitSpectra& sum) noexcept;
    void deliverSum (ConvolverResponse& response, int channel, std::int64_t segment, SplitSpectra& sum, float* sumSamples, std::int64_t from) noexcept;

    ConvolverPlan::Level levelPlan; // its partitions and the phases of its job's transforms
    size_t levelIndex = 0;          // its place among the levels, by which responses keep their state for it
    int numChannels = 0;            // input channels
    std::optional<RealFft> fft;     // of twice its partition size
    std::array<SplitSpectra, ConvolverPlan::maxChannels> inputSpectra; // per input channel, a ring of spectra by segment
    std::int64_t firstHeldSegment = 0;                                 // the oldest segment the ring may hold; those before it were silent
    std::int64_t binsMultiplied = 0;                                   // the work counted for getBinsMultiplied
};

// Nothing of the silence before the stream or skipped over. Inline, because the jobs and the head
// call it once per partition.
inline void ConvolverLevel::accumulate (const ConvolverResponse& response, int channel, int partition, std::int64_t segment, SplitSpectra& sum) noexcept
{
    if (segment < firstHeldSegment)
        return;

    binsMultiplied += binsPerPartition();
    const auto& segmentSpectra = inputSpectra[(size_t) channel];
    const auto spectrumIndex = ringIndexOf (segment);
    const auto& responseSpectra = response.getPartitions (levelIndex, channel);
    SplitSpectra::multiplyAdd (sum.real (0), sum.imag (0), responseSpectra.real (partition), responseSpectra.imag (partition),
                               segmentSpectra.real (spectrumIndex), segmentSpectra.imag (spectrumIndex), sum.stride);
}
