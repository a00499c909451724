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

    for (auto& response : responses)
        if (response.isActive() && response.getSumInJob (levelIndex) >= 0)
            for (int channel = 0; channel < numChannels; ++channel)
                runSumSlice (response, channel, phase, segment, inputHistory, sumSamples);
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

// The tick's share of one sum for one channel: from the input's transform to the sum's inverse
// transform, each tick multiplies and adds an even slice of the response's partitions.
void ConvolverLevel::runSumSlice (ConvolverResponse& response, int channel, int phase, std::int64_t segment, InputHistory& inputHistory, float* sumSamples) noexcept
{
    const auto first = levelPlan.inputTransformPhase[(size_t) channel];
    const auto last = levelPlan.inverseTransformPhase[(size_t) response.getSumInJob (levelIndex)][(size_t) channel];
    if (phase < first || phase > last)
        return;

    auto& sum = response.getSum (levelIndex, channel);
    if (phase == first)
        startSum (response, channel, segment, inputHistory);

    const auto numPartitions = response.getNumPartitions (levelIndex);
    const auto numSlices = last - first + 1;
    const auto slice = phase - first;
    const auto endPartition = divideRoundingUp ((slice + 1) * numPartitions, numSlices);
    for (auto partition = divideRoundingUp (slice * numPartitions, numSlices); partition < endPartition; ++partition)
        response.accumulate (*this, channel, partition, segment - partition, sum);

    if (phase == last)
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
