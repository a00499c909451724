#include "ResponsePartitions.h"

#include "SharedCache.h"

#include <algorithm>
#include <tuple>

namespace
{
// The samples' address (unique while their set holds them), the tick and the longest response,
// which decide the plan's cut.
using Key = std::tuple<const void*, int, int>;

// One table for the process: its sets are read only once made, so any number of convolvers on any
// threads may read them.
SharedCache<Key, ResponsePartitions>& table()
{
    static SharedCache<Key, ResponsePartitions> sets;
    return sets;
}
} // namespace

std::shared_ptr<const ResponsePartitions> ResponsePartitions::find (const Samples& samples, const ConvolverPlan& plan, const Transform& transform)
{
    return table().get ({ samples.get(), plan.getTick(), plan.getLongestResponse() },
                        [&] { return std::make_shared<ResponsePartitions> (samples, plan, transform); });
}

int ResponsePartitions::getNumAlive() { return table().getNumAlive(); }

ResponsePartitions::ResponsePartitions (const Samples& responseSamples, const ConvolverPlan& plan, const Transform& transform)
    : samples (responseSamples), levelSpectra (plan.getLevels().size())
{
    const auto length = samples->getNumSamples();
    const auto numResponseChannels = juce::jlimit (1, ConvolverPlan::maxChannels, samples->getNumChannels());
    AlignedFloats frame ((size_t) (2 * plan.getLevels().back().partitionSize));

    for (size_t levelIndex = 0; levelIndex < levelSpectra.size(); ++levelIndex)
    {
        const auto& level = plan.getLevels()[levelIndex];
        const auto frameLength = 2 * level.partitionSize;
        // The inverse transform is unscaled, so the response carries the 1 / frameLength.
        const auto scale = 1.0f / (float) frameLength;
        const auto count = level.numPartitionsCovering (length);

        for (int channel = 0; channel < numResponseChannels; ++channel)
        {
            auto& partitions = levelSpectra[levelIndex][(size_t) channel];
            partitions.allocate (level.partitionSize + 1, count);
            for (int partition = 0; partition < count; ++partition)
            {
                const auto start = level.offset + partition * level.partitionSize;
                const auto partitionLength = std::clamp (length - start, 0, level.partitionSize);
                std::fill (frame.begin(), frame.begin() + frameLength, 0.0f);
                if (partitionLength > 0)
                    juce::FloatVectorOperations::copyWithMultiply (frame.data(), samples->getReadPointer (channel, start), scale, partitionLength);
                transform (levelIndex, frame.data(), partitions.real (partition), partitions.imag (partition));
            }
        }
    }
}
