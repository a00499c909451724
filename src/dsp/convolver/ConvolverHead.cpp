#include "ConvolverHead.h"

#include <algorithm>

void ConvolverHead::prepare (const ConvolverPlan& plan)
{
    tick = plan.getTick();
    numChannels = plan.getNumChannels();
    partialSum.allocate (tick + 1, 1);
    tickSamples.assign ((size_t) (2 * tick), 0.0f);
}

void ConvolverHead::transformTick (ConvolverLevel& headLevel, InputHistory& inputHistory, std::int64_t partStart, int partLength) noexcept
{
    const auto tickIndex = partStart / tick;
    const auto lengthSoFar = (int) (partStart % tick) + partLength;
    for (int channel = 0; channel < numChannels; ++channel)
        headLevel.transformSegment (inputHistory, channel, tickIndex, lengthSoFar);
}

// The older partitions' sum serves every call of the tick; the call that completes the tick adds
// the tick to the sum itself, and the second half of their output goes to the pending output for
// the next tick.
void ConvolverHead::answer (ConvolverLevel& headLevel, ConvolverResponse& response, std::int64_t partStart, int partLength,
                            const juce::dsp::AudioBlock<float>& destination, size_t destinationStart) noexcept
{
    const auto tickIndex = partStart / tick;
    const auto tickStart = tickIndex * tick;
    const auto startInTick = (int) (partStart - tickStart);
    const auto completesTick = startInTick + partLength == tick;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& sum = response.getSum (0, channel);
        if (startInTick == 0)
            gatherOlderPartitions (headLevel, response, channel, tickIndex);

        auto& total = completesTick ? sum : partialSum;
        if (! completesTick)
        {
            std::copy_n (sum.real (0), sum.stride, partialSum.real (0));
            std::copy_n (sum.imag (0), sum.stride, partialSum.imag (0));
        }
        headLevel.accumulate (response, channel, 0, tickIndex, total);
        headLevel.inverse (total, tickSamples.data());

        auto& pendingOutput = response.getPendingOutput (channel);
        pendingOutput.takeAdding (partStart, tickSamples.data() + startInTick, destination.getChannelPointer ((size_t) channel) + destinationStart, partLength);
        if (completesTick)
            pendingOutput.add (tickStart + tick, tickSamples.data() + tick, tick);
    }
}

// The tick before now completed the head's sum for that tick and left the second half of its
// output for this one; a response entering within a tick also needs the older partitions' sum
// that the tick's first call gathered. In the order answer adds them, so that the response sounds
// exactly as if it had been named all along.
void ConvolverHead::catchUp (ConvolverLevel& headLevel, ConvolverResponse& response, std::int64_t now) noexcept
{
    const auto tickIndex = now / tick;
    const auto tickStart = tickIndex * tick;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (tickIndex > 0)
        {
            auto& sum = response.getSum (0, channel);
            gatherOlderPartitions (headLevel, response, channel, tickIndex - 1);
            headLevel.accumulate (response, channel, 0, tickIndex - 1, sum);
            headLevel.inverse (sum, tickSamples.data());
            const auto skipped = (int) (now - tickStart);
            response.getPendingOutput (channel).add (now, tickSamples.data() + tick + skipped, tick - skipped);
        }
        if (now > tickStart)
            gatherOlderPartitions (headLevel, response, channel, tickIndex);
    }
}

void ConvolverHead::gatherOlderPartitions (ConvolverLevel& headLevel, ConvolverResponse& response, int channel, std::int64_t tickIndex) noexcept
{
    auto& sum = response.getSum (0, channel);
    sum.clear();
    for (int partition = 1; partition < response.getNumPartitions (0); ++partition)
        headLevel.accumulate (response, channel, partition, tickIndex - partition, sum);
}
