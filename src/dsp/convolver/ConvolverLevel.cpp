#include "ConvolverLevel.h"

#include <algorithm>
#include <cmath>

namespace
{
int orderOf (int powerOfTwo) { return juce::roundToInt (std::log2 (powerOfTwo)); }
int divideRoundingUp (int value, int divisor) { return (value + divisor - 1) / divisor; }
} // namespace

void ConvolverLevel::prepare (const ConvolverPlan& plan, size_t indexInPlan)
{
    levelPlan = plan.getLevels()[indexInPlan];
    levelIndex = indexInPlan;
    numChannels = plan.getNumChannels();
    binsMultiplied = 0;
    fft.emplace (orderOf (2 * levelPlan.partitionSize));
    for (int channel = 0; channel < numChannels; ++channel)
        inputSpectra[(size_t) channel].allocate (levelPlan.partitionSize + 1, levelPlan.ringLength);
}

void ConvolverLevel::clear() noexcept
{
    for (auto& spectra : inputSpectra)
        spectra.clear();
    firstHeldSegment = 0;
}

void ConvolverLevel::transformSegment (InputHistory& inputHistory, int channel, std::int64_t segment, int length) noexcept
{
    const auto segmentStart = segment * levelPlan.partitionSize;
    const auto ringIndex = ringIndexOf (segment);
    auto& spectra = inputSpectra[(size_t) channel];
    transform (inputHistory.frame (channel, segmentStart, length, 2 * levelPlan.partitionSize),
               spectra.real (ringIndex), spectra.imag (ringIndex));
}

// The job works on the segment completed a period ago: the segment's transform, then each sum's
// multiply-adds spread evenly up to its inverse transform, all in time for the level's offset.
void ConvolverLevel::runJobTick (std::int64_t tickIndex, std::span<ConvolverResponse> responses, InputHistory& inputHistory, float* sumSamples) noexcept
{
    const auto phase = (int) (tickIndex % levelPlan.period);
    const auto segment = tickIndex / levelPlan.period - 1;
    if (segment < 0)
        return;

    if (phase == 0)
        assignSums (responses);

    for (int channel = 0; channel < numChannels; ++channel)
        if (phase == levelPlan.inputTransformPhase[(size_t) channel])
            transformSegment (inputHistory, channel, segment, levelPlan.partitionSize);

    // A sum is worked on from the phase its channel's input is transformed at to the phase it is
    // completed at.
    for (auto& response : responses)
    {
        const auto sumIndex = response.getSumInJob (levelIndex);
        if (! response.isActive() || sumIndex < 0)
            continue;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto first = levelPlan.inputTransformPhase[(size_t) channel];
            const auto last = levelPlan.inverseTransformPhase[(size_t) sumIndex][(size_t) channel];
            if (phase >= first && phase <= last)
                runSumSlice (response, channel, segment, phase - first, last - first + 1, sumSamples);
        }
    }
}

// A response that enters during the job has caught up on its segment, so the job serves only
// those active at its start. Fewer than the job can serve take the sums completed last, whose
// multiply-adds spread over the most ticks.
void ConvolverLevel::assignSums (std::span<ConvolverResponse> responses) noexcept
{
    const auto reaches = [this] (const ConvolverResponse& response) { return response.isActive() && response.getNumPartitions (levelIndex) > 0; };
    const auto numServed = std::min (levelPlan.sumsPerJob, (int) std::count_if (responses.begin(), responses.end(), reaches));
    auto nextSum = levelPlan.sumsPerJob - numServed;
    for (auto& response : responses)
    {
        const auto served = reaches (response) && nextSum < levelPlan.sumsPerJob;
        response.setSumInJob (levelIndex, served ? nextSum++ : -1);
    }
}

// One of the ticks that work on a sum for one channel: the first starts it, each multiplies and
// adds an even slice of the response's partitions, the last completes it.
void ConvolverLevel::runSumSlice (ConvolverResponse& response, int channel, std::int64_t segment, int slice, int numSlices, float* sumSamples) noexcept
{
    auto& sum = response.getSum (levelIndex, channel);
    if (slice == 0)
        sum.clear();

    const auto numPartitions = response.getNumPartitions (levelIndex);
    addPartitions (response, channel, segment, divideRoundingUp (slice * numPartitions, numSlices),
                   divideRoundingUp ((slice + 1) * numPartitions, numSlices), sum);

    if (slice == numSlices - 1)
        deliverSum (response, channel, segment, sum, sumSamples, 0);
}

// Partitions first to end - 1 of the response times the segments they reach from this one, into
// the sum.
void ConvolverLevel::addPartitions (ConvolverResponse& response, int channel, std::int64_t segment, int first, int end, SplitSpectra& sum) noexcept
{
    for (auto partition = first; partition < end; ++partition)
        accumulate (response, channel, partition, segment - partition, sum);
}

// The sum's output, from stream position `from` on: what comes before has been put out already.
void ConvolverLevel::deliverSum (ConvolverResponse& response, int channel, std::int64_t segment, SplitSpectra& sum, float* sumSamples, std::int64_t from) noexcept
{
    inverse (sum, sumSamples);
    const auto start = segment * levelPlan.partitionSize + levelPlan.offset;
    const auto skipped = (int) std::clamp<std::int64_t> (from - start, 0, 2 * levelPlan.partitionSize);
    response.getPendingOutput (channel).add (start + skipped, sumSamples + skipped, 2 * levelPlan.partitionSize - skipped);
}

// Segment s's job begins at tick (s + 1) * period and transforms each channel at its phase; its
// output is due from s * size + offset for twice the size.
std::int64_t ConvolverLevel::owe (ConvolverResponse& response, std::int64_t now, std::int64_t firstTickToRun) noexcept
{
    const auto size = (std::int64_t) levelPlan.partitionSize;
    const auto lastBegun = firstTickToRun > 0 ? (firstTickToRun - 1) / levelPlan.period - 1 : -1;
    const auto beforeFirstOwing = now - levelPlan.offset - 2 * size;
    const auto firstOwing = beforeFirstOwing < 0 ? 0 : beforeFirstOwing / size + 1;
    const auto numPartitions = response.getNumPartitions (levelIndex);

    auto& owed = response.getOwedSums (levelIndex);
    owed.nextSegment = firstOwing;
    // A response that ends before the level owes nothing here.
    owed.lastSegment = numPartitions > 0 ? lastBegun : firstOwing - 1;
    owed.channel = 0;
    owed.nextPartition = 0;
    return owed.arePaid() ? 0 : (owed.lastSegment - owed.nextSegment + 1) * numChannels * numPartitions * binsPerPartition();
}

// The partitions are added in the order the job adds them, from a cleared sum, so the response
// sounds exactly as if it had been named all along.
std::int64_t ConvolverLevel::catchUp (ConvolverResponse& response, std::int64_t binBudget, std::int64_t now, std::int64_t nextTickToRun,
                                      InputHistory& inputHistory, float* sumSamples) noexcept
{
    auto& owed = response.getOwedSums (levelIndex);
    const auto numPartitions = response.getNumPartitions (levelIndex);
    const auto bins = (std::int64_t) binsPerPartition();
    std::int64_t done = 0;
    while (done < binBudget && ! owed.arePaid())
    {
        if (owed.nextPartition == 0)
        {
            // The segment's job may not have transformed this channel yet.
            if ((owed.nextSegment + 1) * levelPlan.period + levelPlan.inputTransformPhase[(size_t) owed.channel] >= nextTickToRun)
                transformSegment (inputHistory, owed.channel, owed.nextSegment, levelPlan.partitionSize);
            owed.sum.clear();
        }

        const auto count = (int) std::min<std::int64_t> (numPartitions - owed.nextPartition, (binBudget - done + bins - 1) / bins);
        addPartitions (response, owed.channel, owed.nextSegment, owed.nextPartition, owed.nextPartition + count, owed.sum);
        owed.nextPartition += count;
        done += count * bins;
        if (owed.nextPartition < numPartitions)
            continue;

        deliverSum (response, owed.channel, owed.nextSegment, owed.sum, sumSamples, now);
        owed.nextPartition = 0;
        if (++owed.channel == numChannels)
        {
            owed.channel = 0;
            ++owed.nextSegment;
        }
    }
    return done;
}
