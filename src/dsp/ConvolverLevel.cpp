#include "ConvolverLevel.h"

#include "ConvolverResponse.h"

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
    fft.emplace (orderOf (2 * levelPlan.partitionSize));
    for (int channel = 0; channel < numChannels; ++channel)
        inputSpectra[(size_t) channel].allocate (levelPlan.partitionSize + 1, levelPlan.numPartitions);
}

void ConvolverLevel::clear() noexcept
{
    for (auto& spectra : inputSpectra)
        spectra.clear();
}

void ConvolverLevel::transformSegment (InputHistory& inputHistory, int channel, std::int64_t segment, int length) noexcept
{
    const auto segmentStart = segment * levelPlan.partitionSize;
    const auto ringIndex = ringIndexOf (segment);
    auto& spectra = inputSpectra[(size_t) channel];
    transform (inputHistory.frame (channel, segmentStart, length, segmentStart, 2 * levelPlan.partitionSize),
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
                runSumSlice (response, channel, segment, phase - first, last - first + 1, inputHistory, sumSamples);
        }
    }
}

// A response that enters during the job hears nothing of its segment, so the job serves only
// those active at its start.
void ConvolverLevel::assignSums (std::span<ConvolverResponse> responses) noexcept
{
    auto nextSum = 0;
    for (auto& response : responses)
    {
        const auto served = response.isActive() && response.getNumPartitions (levelIndex) > 0 && nextSum < levelPlan.sumsPerJob;
        response.setSumInJob (levelIndex, served ? nextSum++ : -1);
    }
}

// One of the ticks that work on a sum for one channel: the first starts it, each multiplies and
// adds an even slice of the response's partitions, the last completes it.
void ConvolverLevel::runSumSlice (ConvolverResponse& response, int channel, std::int64_t segment, int slice, int numSlices,
                                  InputHistory& inputHistory, float* sumSamples) noexcept
{
    auto& sum = response.getSum (levelIndex, channel);
    if (slice == 0)
        startSum (response, channel, segment, inputHistory);

    const auto numPartitions = response.getNumPartitions (levelIndex);
    const auto endPartition = divideRoundingUp ((slice + 1) * numPartitions, numSlices);
    for (auto partition = divideRoundingUp (slice * numPartitions, numSlices); partition < endPartition; ++partition)
        response.accumulate (*this, channel, partition, segment - partition, sum);

    if (slice == numSlices - 1)
    {
        inverse (sum, sumSamples);
        response.getPendingOutput (channel).add (segment * levelPlan.partitionSize + levelPlan.offset, sumSamples, 2 * levelPlan.partitionSize);
    }
}

// A response that entered during the segment hears only its end, transformed apart once per job.
void ConvolverLevel::startSum (ConvolverResponse& response, int channel, std::int64_t segment, InputHistory& inputHistory) noexcept
{
    response.getSum (levelIndex, channel).clear();
    if (response.enteredDuring (levelIndex, segment))
        response.transformHeardPart (*this, inputHistory, channel, segment * levelPlan.partitionSize, levelPlan.partitionSize);
}
