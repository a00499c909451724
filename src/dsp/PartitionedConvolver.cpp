/*
 * Convolves a stream of input with several impulse responses by multiplying spectra, each response
 * being cut into partitions that a plan shares out over levels. prepare sizes everything from that
 * plan, fetches or makes the partitions' spectra and ends in reset. process cuts each block at
 * tick boundaries: as a tick starts, the levels after the head do a slice of their work and file
 * finished results in a response's pending ring; then the head convolves the newest input and
 * takes out what is due. An active response owns a workspace with its sums and pending output,
 * while input spectra are shared, apart from the block in which a response enters.
 */
#include "PartitionedConvolver.h"

#include "Silence.h"

#include <algorithm>
#include <cmath>

namespace
{
int divideRoundingUp (int value, int divisor) { return (value + divisor - 1) / divisor; }
int orderOf (int powerOfTwo) { return juce::roundToInt (std::log2 (powerOfTwo)); }
} // namespace

// The order counts: the plan gives the sizes, the levels need their transforms before
// prepareResponse uses them, and reset needs the memory span.
void PartitionedConvolver::prepare (const std::vector<Samples>& newResponses, int numChannels, int maximumBlockSize)
{
    std::vector<int> lengths;
    for (const auto& response : newResponses)
        lengths.push_back (response->getNumSamples());
    plan = ConvolverPlan (maximumBlockSize, numChannels, lengths);
    numInputChannels = numChannels;
    tick = plan.getTick();

    levels.resize (plan.getLevels().size());
    for (size_t index = 0; index < levels.size(); ++index)
    {
        const auto& levelPlan = plan.getLevels()[index];
        // A partition of N samples is transformed at 2 N, so that the product of two spectra holds
        // the whole convolution of block and partition without wrapping round. For N = 64 that is
        // order 7, with 65 bins in each history slot.
        levels[index].fft.emplace (orderOf (2 * levelPlan.partitionSize));
        for (int channel = 0; channel < numInputChannels; ++channel)
            levels[index].history[(size_t) channel].allocate (levelPlan.partitionSize + 1, levelPlan.numPartitions);
    }

    // One scratch buffer serves every level, which relies on the last level having the largest
    // partitions.
    const auto largest = plan.getLevels().back().partitionSize;
    inputHistory.prepare (plan);
    transformScratch.assign ((size_t) (2 * largest), 0.0f);
    spectrumScratch.allocate (tick + 1, 1);

    for (auto& workspace : workspaces)
    {
        workspace.levels.resize (levels.size());
        for (size_t index = 0; index < levels.size(); ++index)
        {
            for (int channel = 0; channel < numInputChannels; ++channel)
            {
                workspace.levels[index].sum[(size_t) channel].allocate (plan.getLevels()[index].partitionSize + 1, 1);
                workspace.levels[index].entry[(size_t) channel].allocate (plan.getLevels()[index].partitionSize + 1, 1);
            }
        }
        for (int channel = 0; channel < numInputChannels; ++channel)
            workspace.pending[(size_t) channel].allocate (plan.outputRingLength());
    }

    responses.resize (newResponses.size());
    for (size_t i = 0; i < responses.size(); ++i)
        prepareResponse (responses[i], newResponses[i]);

    memorySpan = plan.memorySpan();
    reset();
}

std::vector<PartitionedConvolver::Partitioning> PartitionedConvolver::getPartitioning() const
{
    std::vector<Partitioning> result;
    for (const auto& level : plan.getLevels())
        result.push_back ({ level.partitionSize, level.offset, level.numPartitions });
    return result;
}

// One table for the process: its sets are read-only once made, so any number of convolvers on any
// threads may read them.
SharedCache<PartitionedConvolver::PartitionsKey, PartitionedConvolver::Partitions>& PartitionedConvolver::partitionsTable()
{
    static SharedCache<PartitionsKey, Partitions> table;
    return table;
}

void PartitionedConvolver::prepareResponse (Response& response, const Samples& samples)
{
    response.length = samples->getNumSamples();
    response.numChannels = juce::jlimit (1, maxChannels, samples->getNumChannels());
    response.partitions = partitionsTable().get ({ samples.get(), tick, plan.getLongestResponse() }, [&] { return makePartitions (samples); });
    response.levels.resize (levels.size());

    for (size_t index = 0; index < levels.size(); ++index)
        response.levels[index].numPartitions = partitionsOf (response, index, 0).count;
}

std::shared_ptr<const PartitionedConvolver::Partitions> PartitionedConvolver::makePartitions (const Samples& samples)
{
    auto made = std::make_shared<Partitions>();
    // The set keeps its samples alive because its key names them by address: were they freed,
    // another buffer could turn up there and be given these spectra.
    made->samples = samples;
    made->levels.resize (levels.size());
    const auto length = samples->getNumSamples();
    const auto numChannels = juce::jlimit (1, maxChannels, samples->getNumChannels());
    AlignedFloats frame ((size_t) (2 * plan.getLevels().back().partitionSize));

    for (size_t index = 0; index < levels.size(); ++index)
    {
        auto& level = levels[index];
        const auto& levelPlan = plan.getLevels()[index];
        const auto fftSize = 2 * levelPlan.partitionSize;
        // The inverse transform is unscaled, so the response carries the 1 / size.
        const auto scale = 1.0f / (float) fftSize;
        const auto count = levelPlan.numPartitionsCovering (length);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& partitions = made->levels[index][(size_t) channel];
            partitions.allocate (levelPlan.partitionSize + 1, count);
            for (int partition = 0; partition < count; ++partition)
            {
                const auto start = levelPlan.offset + partition * levelPlan.partitionSize;
                // The response may end inside a partition: at offset 256 and size 128, partition 2
                // of a 600-sample response starts at 512 and holds 88 samples, the rest of the
                // frame staying zero. A start beyond the end gives 0, and no samples are read.
                const auto partLength = std::clamp (length - start, 0, levelPlan.partitionSize);
                std::fill (frame.begin(), frame.begin() + fftSize, 0.0f);
                if (partLength > 0)
                    juce::FloatVectorOperations::copyWithMultiply (frame.data(), samples->getReadPointer (channel, start), scale, partLength);
                level.fft->forward (frame.data(), partitions.real (partition), partitions.imag (partition));
            }
        }
    }
    return made;
}

const SplitSpectra& PartitionedConvolver::partitionsOf (const Response& response, size_t level, int channel) const noexcept
{
    // A response with fewer channels than the input lends its last one to the rest, so a mono
    // response serves both sides.
    return response.partitions->levels[level][(size_t) std::min (channel, response.numChannels - 1)];
}

bool PartitionedConvolver::sharesPartitions (const PartitionedConvolver& other, int response) const noexcept
{
    return responses[(size_t) response].partitions == other.responses[(size_t) response].partitions;
}

int PartitionedConvolver::getNumPartitionSetsAlive() { return partitionsTable().getNumAlive(); }

// Leaves the workspaces' sums and pending output as they are, because enter clears what it takes.
// Every response is inactive afterwards, so the next process that names one enters it anew.
void PartitionedConvolver::reset() noexcept
{
    samplesProcessed = 0;
    // As if the last sound had ended a whole memory span ago.
    soundEnd = -memorySpan;
    inputHistory.clear();
    for (auto& level : levels)
        for (auto& spectra : level.history)
            spectra.clear();
    for (auto& response : responses)
    {
        response.active = false;
        response.workspace = -1;
    }
    for (auto& workspace : workspaces)
        workspace.taken = false;
}

void PartitionedConvolver::enter (Response& response) noexcept
{
    const auto free = std::find_if (workspaces.begin(), workspaces.end(), [] (const Workspace& workspace) { return ! workspace.taken; });
    jassert (free != workspaces.end());
    free->taken = true;
    response.workspace = (int) std::distance (workspaces.begin(), free);
    response.active = true;
    response.entrySample = samplesProcessed;
    for (size_t index = 0; index < levels.size(); ++index)
    {
        auto& own = response.levels[index];
        // With partitions of 256, entry at sample 1000 falls in block 3, 232 samples after its
        // start at 768, so that block is masked: accumulate skips the blocks before it and takes
        // block 3 from the entry spectrum, in which the samples before 1000 are silent.
        own.entryBlock = samplesProcessed / plan.getLevels()[index].partitionSize;
        own.entryMasked = samplesProcessed % plan.getLevels()[index].partitionSize != 0;
        // The entry spectra too: a skip over silence may pass the job that would have written
        // them, and the workspace's last user left its own there.
        for (auto& spectra : free->levels[index].sum)
            spectra.clear();
        for (auto& spectra : free->levels[index].entry)
            spectra.clear();
    }
    for (auto& pending : free->pending)
        pending.clear();
}

// What the response still had pending is dropped, so it stops at once without a tail, and a later
// enter starts it from silence. The workspace is given back first, while its index is still known.
void PartitionedConvolver::leave (Response& response) noexcept
{
    workspaceOf (response).taken = false;
    response.workspace = -1;
    response.active = false;
}

void PartitionedConvolver::process (const juce::dsp::AudioBlock<const float>& input, std::span<const Output> outputs) noexcept
{
    jassert ((int) input.getNumChannels() == numInputChannels);
    jassert ((int) outputs.size() <= maxOutputs);

    // Those leaving first, so that those entering find their workspaces free.
    const auto isNamed = [outputs] (size_t index)
    { return std::any_of (outputs.begin(), outputs.end(), [index] (const Output& output) { return output.response == (int) index; }); };
    for (size_t index = 0; index < responses.size(); ++index)
        if (responses[index].active && ! isNamed (index))
            leave (responses[index]);
    for (size_t index = 0; index < responses.size(); ++index)
        if (! responses[index].active && isNamed (index))
            enter (responses[index]);

    const auto numSamples = (int) input.getNumSamples();
    // Chunks end at tick boundaries: with a tick of 64, a block of 100 that starts 40 samples into
    // one runs as 24, 64 and 12.
    for (int done = 0; done < numSamples;)
    {
        const auto position = (int) (samplesProcessed % tick);
        // Ahead of the head, since a slice may finish output that falls due in this very tick. The
        // blocks it works on are already complete, so it needs none of the input written below.
        if (position == 0)
            runLevelSlices (samplesProcessed / tick);

        const auto length = std::min (tick - position, numSamples - done);
        inputHistory.write (input, (size_t) done, samplesProcessed, length);

        runHead (position, length, outputs, (size_t) done);
        samplesProcessed += length;
        done += length;
    }

    if (! Silence::isSilent (input))
        soundEnd = samplesProcessed;
}

// Moves only the clock, so that ticks and block numbers stay in step with the stream. The caller
// must make sure beforehand that nothing is left to sound, as the assertion is checked in debug
// builds only.
void PartitionedConvolver::skipSilence (int numSamples) noexcept
{
    jassert (holdsNothing());
    samplesProcessed += numSamples;
}

// The input from start, length samples long and zero-padded to the level's transform, with
// everything before heardFrom silenced.
void PartitionedConvolver::transformInput (size_t level, int channel, std::int64_t start, int length, std::int64_t heardFrom, float* real, float* imag) noexcept
{
    levels[level].fft->forward (inputHistory.frame (channel, start, length, heardFrom, 2 * plan.getLevels()[level].partitionSize), real, imag);
}

void PartitionedConvolver::addToPending (Response& response, int channel, std::int64_t outputStart, const float* samples, int count) noexcept
{
    workspaceOf (response).pending[(size_t) channel].add (outputStart, samples, count);
}

// sum += partition * spectrum of the input block, where the response hears that block.
void PartitionedConvolver::accumulate (size_t level, Response& response, int channel, int partition, std::int64_t block, SplitSpectra& sum) noexcept
{
    auto& own = response.levels[level];
    if (block < 0 || block < own.entryBlock)
        return;

    const auto fromEntry = block == own.entryBlock && own.entryMasked;
    auto& input = fromEntry ? workspaceOf (response).levels[level].entry[(size_t) channel] : levels[level].history[(size_t) channel];
    // The history is a ring: with 4 partitions, block 9 overwrites block 5 in slot 1, which is no
    // longer needed, as the last partition then reaches back only to block 6.
    const auto slot = fromEntry ? 0 : (int) (block % plan.getLevels()[level].numPartitions);
    const auto& partitions = partitionsOf (response, level, channel);
    multiplyAdd (sum.real (0), sum.imag (0), partitions.real (partition), partitions.imag (partition),
                 input.real (slot), input.imag (slot), sum.stride);
}

// Every level but the head works on the partition of input completed period ticks ago, in the
// ticks its schedule gives: the input's transform, then each sum's multiply-adds spread evenly up
// to its inverse transform, all in time for the level's offset.
void PartitionedConvolver::runLevelSlices (std::int64_t tickIndex) noexcept
{
    for (size_t index = 1; index < levels.size(); ++index)
    {
        auto& level = levels[index];
        const auto& levelPlan = plan.getLevels()[index];
        const auto phase = (int) (tickIndex % levelPlan.period);
        // The newest complete block. With a period of 4, tick 9 is phase 1 of the job for block 9
        // / 4 - 1 = 1, and ticks 0 to 3 have no job yet.
        const auto block = tickIndex / levelPlan.period - 1;
        if (block < 0)
            continue;

        // A response that enters during the job hears nothing of its block, so the job serves
        // only those active at its start.
        if (phase == 0)
        {
            auto next = 0;
            for (auto& response : responses)
            {
                auto& own = response.levels[index];
                // A slot picks the row of inverse-transform phases this response's sums follow; -1
                // keeps it out of the job until the next phase 0.
                own.slot = response.active && own.numPartitions > 0 && next < levelPlan.sumsPerJob ? next++ : -1;
            }
        }

        const auto blockStart = block * levelPlan.partitionSize;
        const auto historySlot = (int) (block % levelPlan.numPartitions);
        // Done before the sums below, whose first step reads this spectrum as partition 0.
        for (int channel = 0; channel < numInputChannels; ++channel)
            if (phase == levelPlan.inputTransformPhase[(size_t) channel])
                transformInput (index, channel, blockStart, levelPlan.partitionSize, blockStart,
                                level.history[(size_t) channel].real (historySlot), level.history[(size_t) channel].imag (historySlot));

        for (auto& response : responses)
        {
            auto& own = response.levels[index];
            if (! response.active || own.slot < 0)
                continue;

            for (int channel = 0; channel < numInputChannels; ++channel)
            {
                const auto first = levelPlan.inputTransformPhase[(size_t) channel];
                const auto last = levelPlan.inverseTransformPhase[(size_t) own.slot][(size_t) channel];
                if (phase < first || phase > last)
                    continue;

                auto& work = workspaceOf (response).levels[index];
                auto& sum = work.sum[(size_t) channel];
                if (phase == first)
                {
                    sum.clear();
                    // The block in which the response entered gets a second transform, kept in the
                    // workspace because later jobs come back to it through later partitions.
                    if (own.entryMasked && own.entryBlock == block)
                        transformInput (index, channel, blockStart, levelPlan.partitionSize, response.entrySample,
                                        work.entry[(size_t) channel].real (0), work.entry[(size_t) channel].imag (0));
                }

                const auto window = last - first + 1;
                const auto step = phase - first;
                // Neighbouring steps share a bound, so each partition is taken exactly once: 5
                // partitions over a window of 3 ticks go as 0 and 1, then 2 and 3, then 4.
                const auto firstPartition = divideRoundingUp (step * own.numPartitions, window);
                const auto endPartition = divideRoundingUp ((step + 1) * own.numPartitions, window);
                // The older block came as many partitions earlier as its partition lies later in
                // the response, so all the products land on the same output time and one inverse
                // transform serves them.
                for (int partition = firstPartition; partition < endPartition; ++partition)
                    accumulate (index, response, channel, partition, block - partition, sum);

                if (phase == last)
                {
                    level.fft->inverse (sum.real (0), sum.imag (0), transformScratch.data());
                    // Block 1 of 256 samples starts at 256; at an offset of 448 its result covers
                    // the 512 samples from 704 on. The second half overlaps the next block's
                    // result, so the two must be summed.
                    addToPending (response, channel, blockStart + levelPlan.offset, transformScratch.data(), 2 * levelPlan.partitionSize);
                }
            }
        }
    }
}

// The head: the tick so far, transformed at every call, times the first partition, plus the older
// head partitions' contribution gathered once per tick.
void PartitionedConvolver::runHead (int position, int numSamples, std::span<const Output> outputs, size_t outputOffset) noexcept
{
    auto& head = levels.front();
    const auto tickIndex = samplesProcessed / tick;
    const auto tickStart = tickIndex * tick;
    const auto slot = (int) (tickIndex % plan.getLevels().front().numPartitions);
    const auto tickComplete = position + numSamples == tick;

    // Each call transforms the tick so far into the same slot, so the last one leaves the complete
    // spectrum that later ticks read for the older partitions.
    for (int channel = 0; channel < numInputChannels; ++channel)
        transformInput (0, channel, tickStart, position + numSamples, tickStart,
                        head.history[(size_t) channel].real (slot), head.history[(size_t) channel].imag (slot));

    for (const auto& output : outputs)
    {
        auto& response = responses[(size_t) output.response];
        auto& own = response.levels.front();
        const auto masked = own.entryMasked && own.entryBlock == tickIndex;

        for (int channel = 0; channel < numInputChannels; ++channel)
        {
            auto& work = workspaceOf (response).levels.front();
            auto& sum = work.sum[(size_t) channel];
            // A response that enters later in the tick does without this: enter has cleared its
            // sum, and the older blocks all lie before its entry.
            if (position == 0)
            {
                sum.clear();
                for (int partition = 1; partition < own.numPartitions; ++partition)
                    accumulate (0, response, channel, partition, tickIndex - partition, sum);
            }

            auto& current = masked ? work.entry[(size_t) channel] : head.history[(size_t) channel];
            const auto currentSlot = masked ? 0 : slot;
            if (masked)
                transformInput (0, channel, tickStart, position + numSamples, response.entrySample, current.real (0), current.imag (0));

            // The older partitions' sum serves every call of the tick; the last call may use it up.
            const auto& partitions = partitionsOf (response, 0, channel);
            auto& total = tickComplete ? sum : spectrumScratch;
            if (! tickComplete)
            {
                std::copy_n (sum.real (0), sum.stride, spectrumScratch.real (0));
                std::copy_n (sum.imag (0), sum.stride, spectrumScratch.imag (0));
            }
            multiplyAdd (total.real (0), total.imag (0), partitions.real (0), partitions.imag (0),
                         current.real (currentSlot), current.imag (currentSlot), sum.stride);
            head.fft->inverse (total.real (0), total.imag (0), transformScratch.data());

            auto* destination = output.block.getChannelPointer ((size_t) channel) + outputOffset;
            // The frame begins at the tick's start, so this call's share begins at position. The
            // samples before it went out in earlier calls, and input still to come in the tick
            // cannot change these, as it only reaches later output.
            workspaceOf (response).pending[(size_t) channel].takeAdding (samplesProcessed, transformScratch.data() + position, destination, numSamples);

            // The frame's second half belongs to the next tick and also carries the older
            // partitions' tails. It is final only once the tick is complete, and filing it at each
            // call would count it more than once.
            if (tickComplete)
                addToPending (response, channel, tickStart + tick, transformScratch.data() + tick, tick);
        }
    }
}
