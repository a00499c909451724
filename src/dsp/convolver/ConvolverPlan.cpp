#include "ConvolverPlan.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <iterator>

namespace
{
// The tick follows the host's block, within bounds: smaller ticks cost more transforms per sample,
// larger ones a larger head transform at every call, which only pays off for large host blocks.
constexpr int smallestTick = 64;
constexpr int largestTick = 1024;
// Larger partitions barely lower the mean cost but raise the worst tick at small host blocks.
constexpr int largestPartition = 8192;

int divideRoundingUp (int value, int divisor) { return (value + divisor - 1) / divisor; }
} // namespace

int ConvolverPlan::Level::numPartitionsCovering (int responseLength) const noexcept
{
    const auto count = juce::jlimit (0, numPartitions, divideRoundingUp (responseLength - offset, partitionSize));
    // Every response has a head partition, so that even an empty one answers its calls.
    return isHead() ? std::max (1, count) : count;
}

ConvolverPlan::ConvolverPlan (int maximumBlockSize, int inputChannels, std::span<const int> responseLengths, int catchUpSamples)
    : tick (juce::jlimit (smallestTick, largestTick, juce::nextPowerOfTwo (std::max (1, maximumBlockSize)))),
      numChannels (inputChannels),
      longestResponse (std::max (1, responseLengths.empty() ? 1 : *std::max_element (responseLengths.begin(), responseLengths.end()))),
      catchUpSlices (std::max (0, catchUpSamples) / tick)
{
    jassert (numChannels >= 1 && numChannels <= maxChannels);
    cutIntoLevels();

    // Level 0 is the head, which runs at every call rather than in jobs.
    for (auto level = std::next (levels.begin()); level != levels.end(); ++level)
    {
        const auto served = std::count_if (responseLengths.begin(), responseLengths.end(),
                                           [&level] (int length) { return level->numPartitionsCovering (length) > 0; });
        level->sumsPerJob = std::min (maxActive, (int) served);
    }
    scheduleTransforms();
}

// Head partitions of one tick, then partitions of twice the tick, then four times larger each,
// up to the largest. Each level starts where the previous one ends, which must be late enough
// for a level's output to be due only after a whole partition of ticks has run its job:
// offset >= 2 * size - tick.
void ConvolverPlan::cutIntoLevels()
{
    auto size = tick;
    auto offset = 0;
    while (offset < longestResponse || levels.empty())
    {
        const auto next = std::min (largestPartition, size == tick ? 2 * tick : 4 * size);
        auto count = divideRoundingUp (longestResponse - offset, size);
        if (size < largestPartition)
            count = std::min (count, divideRoundingUp (2 * next - tick - offset, size));

        auto& level = levels.emplace_back();
        level.partitionSize = size;
        level.period = size / tick;
        level.offset = offset;
        level.numPartitions = std::max (1, count);
        // A job's output is due up to offset + 2 * size after its segment began, and a catch-up in
        // slices reads the segments it owes up to its last slice.
        level.ringLength = level.numPartitions + divideRoundingUp (offset + 2 * size + catchUpSlices * tick, size) + 1;
        offset += level.numPartitions * size;
        size = next;
    }
}

int ConvolverPlan::inputRingLength() const noexcept { return juce::nextPowerOfTwo (levels.back().partitionSize + tick); }

// The head writes up to a tick ahead of the tick being read; a level as far ahead as its offset
// plus a partition, when it completes a sum early in its period.
int ConvolverPlan::outputRingLength() const noexcept
{
    auto farthestAhead = 2 * tick;
    for (const auto& level : levels)
        farthestAhead = std::max (farthestAhead, level.offset + level.partitionSize);
    return juce::nextPowerOfTwo (farthestAhead);
}

// A sample stays in the input ring for the ring's length; its segment's spectrum reaches the
// output through the level's partitions, plus the period until the next job and the one the job
// takes, and the job's output reaches at most two partitions past the level's offset. (The ring
// keeps older spectra too, but only for work whose output is due within that span.)
std::int64_t ConvolverPlan::memorySpan() const noexcept
{
    const auto& last = levels.back();
    return std::max<std::int64_t> (inputRingLength(), last.offset + (last.numPartitions + 2) * last.partitionSize + 2 * tick);
}

double ConvolverPlan::transformCost (int partitionSize) noexcept
{
    return 2.0 * partitionSize * std::log2 (2.0 * partitionSize);
}

// A job runs one forward transform per input channel and one inverse transform per channel of
// each sum.
int ConvolverPlan::numTransformsPerJob (const Level& level) const noexcept
{
    return numChannels * (1 + level.sumsPerJob);
}

// How far the evenly spaced transforms can move later in the period and still end in it.
int ConvolverPlan::latestShift (const Level& level) const noexcept
{
    const auto count = numTransformsPerJob (level);
    return level.period - 1 - (count - 1) * level.period / count;
}

// The job's transforms evenly over its period, shift ticks late: the input's first, because every
// sum needs the newest segment, then each sum's.
void ConvolverPlan::setTransformPhases (Level& level, int shift) const noexcept
{
    const auto count = numTransformsPerJob (level);
    auto next = 0;
    const auto nextPhase = [&] { return next++ * level.period / count + shift; };

    for (int channel = 0; channel < numChannels; ++channel)
        level.inputTransformPhase[(size_t) channel] = nextPhase();
    for (int sumIndex = 0; sumIndex < level.sumsPerJob; ++sumIndex)
        for (int channel = 0; channel < numChannels; ++channel)
            level.inverseTransformPhase[(size_t) sumIndex][(size_t) channel] = nextPhase();
}

std::vector<double> ConvolverPlan::transformLoad (size_t numLevels) const
{
    std::vector<double> load ((size_t) levels.back().period, 0.0);
    for (size_t levelIndex = 1; levelIndex < numLevels; ++levelIndex)
    {
        const auto& level = levels[levelIndex];
        const auto add = [&] (int phase)
        {
            for (auto tickIndex = (size_t) phase; tickIndex < load.size(); tickIndex += (size_t) level.period)
                load[tickIndex] += transformCost (level.partitionSize);
        };
        for (int channel = 0; channel < numChannels; ++channel)
            add (level.inputTransformPhase[(size_t) channel]);
        for (int sumIndex = 0; sumIndex < level.sumsPerJob; ++sumIndex)
            for (int channel = 0; channel < numChannels; ++channel)
                add (level.inverseTransformPhase[(size_t) sumIndex][(size_t) channel]);
    }
    return load;
}

// Unshifted, all levels' transforms would pile up on the first ticks of their periods. From the
// smallest level, whose few ticks leave it little choice, to the largest, each takes the shift
// that keeps the heaviest tick lightest, then the load most even.
void ConvolverPlan::scheduleTransforms()
{
    for (size_t levelIndex = 1; levelIndex < levels.size(); ++levelIndex)
    {
        auto& level = levels[levelIndex];
        auto best = 0;
        auto bestPeak = std::numeric_limits<double>::max();
        auto bestSpread = std::numeric_limits<double>::max();
        for (int shift = 0; shift <= latestShift (level); ++shift)
        {
            setTransformPhases (level, shift);
            const auto load = transformLoad (levelIndex + 1);
            const auto peak = *std::max_element (load.begin(), load.end());
            const auto spread = std::inner_product (load.begin(), load.end(), load.begin(), 0.0);
            if (peak < bestPeak || (peak == bestPeak && spread < bestSpread))
            {
                best = shift;
                bestPeak = peak;
                bestSpread = spread;
            }
        }
        setTransformPhases (level, best);
    }
}
