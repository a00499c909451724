#include "dsp/convolver/ConvolverPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct PlanCase
{
    int maximumBlockSize;
    int numChannels;
    std::vector<int> responseLengths;
    int catchUpSamples; // how soon a response kept ready may be heard: the reverb's at 48 kHz, or none
};

const PlanCase planCases[] = {
    { 64, 1, { 1 }, 474 },
    { 64, 2, { 1440000, 1440000, 1440000, 1440000 }, 474 },
    { 100, 2, { 3000, 9000 }, 0 },
    { 256, 2, { 100000 }, 474 },
    { 256, 1, { 40000, 90000, 150000, 230000 }, 0 },
    { 512, 2, { 767, 70000 }, 474 },
    { 1024, 2, { 2048, 500000 }, 474 },
    { 4096, 1, { 8192, 8193, 1 }, 0 },
};

std::string describe (const PlanCase& c)
{
    auto text = "block " + std::to_string (c.maximumBlockSize) + ", channels " + std::to_string (c.numChannels) + ", lengths";
    for (const auto length : c.responseLengths)
        text.append (" ").append (std::to_string (length));
    return text + ", catch-up within " + std::to_string (c.catchUpSamples);
}

int longestOf (const PlanCase& c) { return *std::max_element (c.responseLengths.begin(), c.responseLengths.end()); }
} // namespace

// The levels follow one another without gap or overlap from the first sample, and the last one
// is the first to reach the end of the longest response.
TEST (ConvolverPlanTest, LevelsCoverTheLongestResponseOnce)
{
    for (const auto& c : planCases)
    {
        SCOPED_TRACE (describe (c));
        const ConvolverPlan plan (c.maximumBlockSize, c.numChannels, c.responseLengths, c.catchUpSamples);
        const auto& levels = plan.getLevels();
        ASSERT_FALSE (levels.empty());
        EXPECT_EQ (levels.front().partitionSize, plan.getTick());

        auto end = 0;
        for (const auto& level : levels)
        {
            EXPECT_EQ (level.offset, end);
            EXPECT_GE (level.numPartitions, 1);
            EXPECT_EQ (level.period * plan.getTick(), level.partitionSize);
            end = level.offset + level.numPartitions * level.partitionSize;
        }
        EXPECT_GE (end, longestOf (c));
        EXPECT_LT (levels.back().offset, std::max (1, longestOf (c)));
    }
}

// Each response's partitions at each level end with it: together they reach its last sample,
// and none starts after it.
TEST (ConvolverPlanTest, EachResponseFillsThePartitionsItReaches)
{
    for (const auto& c : planCases)
    {
        SCOPED_TRACE (describe (c));
        const ConvolverPlan plan (c.maximumBlockSize, c.numChannels, c.responseLengths, c.catchUpSamples);
        for (const auto length : c.responseLengths)
        {
            auto end = 0;
            for (const auto& level : plan.getLevels())
            {
                const auto count = level.numPartitionsCovering (length);
                if (count > 0)
                {
                    EXPECT_EQ (level.offset, end) << "length " << length;
                    EXPECT_LT (level.offset + (count - 1) * level.partitionSize, std::max (1, length)) << "length " << length;
                    end = level.offset + count * level.partitionSize;
                }
            }
            EXPECT_GE (end, length);
        }
    }
}

// A job transforms its segment before any sum needs it, and completes each sum within its period
// and before the level's output for that segment is due, at the segment's start plus the
// level's offset; it serves as many sums as a call can name, if that many responses reach it.
TEST (ConvolverPlanTest, EveryJobEndsBeforeItsOutputIsDue)
{
    for (const auto& c : planCases)
    {
        SCOPED_TRACE (describe (c));
        const ConvolverPlan plan (c.maximumBlockSize, c.numChannels, c.responseLengths, c.catchUpSamples);
        const auto& levels = plan.getLevels();
        for (size_t levelIndex = 1; levelIndex < levels.size(); ++levelIndex)
        {
            const auto& level = levels[levelIndex];
            const auto reaching = std::count_if (c.responseLengths.begin(), c.responseLengths.end(),
                                                 [&level] (int length) { return level.numPartitionsCovering (length) > 0; });
            EXPECT_EQ (level.sumsPerJob, std::min<int> (ConvolverPlan::maxActive, (int) reaching)) << "level " << levelIndex;

            for (int channel = 0; channel < c.numChannels; ++channel)
            {
                const auto transformed = level.inputTransformPhase[(size_t) channel];
                EXPECT_GE (transformed, 0);
                for (int sumIndex = 0; sumIndex < level.sumsPerJob; ++sumIndex)
                {
                    SCOPED_TRACE ("level " + std::to_string (levelIndex) + ", sum " + std::to_string (sumIndex));
                    const auto completed = level.inverseTransformPhase[(size_t) sumIndex][(size_t) channel];
                    EXPECT_GE (completed, transformed);
                    EXPECT_LT (completed, level.period);
                    // The job for segment s starts at tick (s + 1) * period, and its output is read
                    // from sample s * size + offset on.
                    EXPECT_LE (level.partitionSize + completed * plan.getTick(), level.offset);
                }
            }
        }
    }
}

// The largest partitions' transforms are the most expensive work of any tick: no two of them,
// of the input or of a sum, share a tick, unless the largest level is a short one whose period
// has fewer ticks than its job has transforms (a short response at a large tick).
TEST (ConvolverPlanTest, NoTickCarriesTwoOfTheLargestTransforms)
{
    for (const auto& c : planCases)
    {
        SCOPED_TRACE (describe (c));
        const ConvolverPlan plan (c.maximumBlockSize, c.numChannels, c.responseLengths, c.catchUpSamples);
        if (plan.getLevels().size() < 2)
            continue;

        const auto& largest = plan.getLevels().back();
        std::vector<int> transformsAt ((size_t) largest.period, 0);
        for (int channel = 0; channel < c.numChannels; ++channel)
        {
            ++transformsAt[(size_t) largest.inputTransformPhase[(size_t) channel]];
            for (int sumIndex = 0; sumIndex < largest.sumsPerJob; ++sumIndex)
                ++transformsAt[(size_t) largest.inverseTransformPhase[(size_t) sumIndex][(size_t) channel]];
        }
        const auto numTransforms = c.numChannels * (1 + largest.sumsPerJob);
        const auto fewest = (numTransforms + largest.period - 1) / largest.period;
        EXPECT_LE (*std::max_element (transformsAt.begin(), transformsAt.end()), fewest) << "partitions of " << largest.partitionSize;
    }
}
