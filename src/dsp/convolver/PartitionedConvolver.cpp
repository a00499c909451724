#include "PartitionedConvolver.h"

#include <algorithm>

void PartitionedConvolver::prepare (const std::vector<Samples>& newResponses, int numChannels, int maximumBlockSize)
{
    std::vector<int> lengths;
    for (const auto& response : newResponses)
        lengths.push_back (response->getNumSamples());
    plan = ConvolverPlan (maximumBlockSize, numChannels, lengths);

    inputHistory.prepare (plan);
    levels.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levels.size(); ++levelIndex)
        levels[levelIndex].prepare (plan, levelIndex);
    head.prepare (plan);
    sumSamples.assign ((size_t) (2 * plan.getLevels().back().partitionSize), 0.0f);

    workspaces.resize ((size_t) maxOutputs);
    for (auto& workspace : workspaces)
        workspace.prepare (plan);

    const auto transform = [this] (size_t levelIndex, const float* frame, float* real, float* imag)
    { levels[levelIndex].transform (frame, real, imag); };
    responses.resize (newResponses.size());
    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
        responses[responseIndex].prepare (newResponses[responseIndex], plan, transform);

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

bool PartitionedConvolver::sharesPartitions (const PartitionedConvolver& other, int response) const noexcept
{
    return responses[(size_t) response].sharesPartitionsWith (other.responses[(size_t) response]);
}

void PartitionedConvolver::reset() noexcept
{
    samplesProcessed = 0;
    soundEnd = -memorySpan;
    inputHistory.clear();
    for (auto& level : levels)
        level.clear();
    for (auto& response : responses)
        if (response.isActive())
            response.leave();
}

void PartitionedConvolver::process (const juce::dsp::AudioBlock<const float>& input, bool inputIsSilent, std::span<const Output> outputs) noexcept
{
    jassert ((int) input.getNumChannels() == plan.getNumChannels());
    jassert ((int) outputs.size() <= maxOutputs);

    leaveAndEnter (outputs);

    const auto tick = plan.getTick();
    const auto numSamples = (int) input.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        const auto startInTick = (int) (samplesProcessed % tick);
        if (startInTick == 0)
            runLevelJobs (samplesProcessed / tick);

        const auto partLength = std::min (tick - startInTick, numSamples - done);
        inputHistory.write (input, (size_t) done, samplesProcessed, partLength);
        runHead (partLength, outputs, (size_t) done);
        samplesProcessed += partLength;
        done += partLength;
    }

    if (! inputIsSilent)
        soundEnd = samplesProcessed;
}

void PartitionedConvolver::skipSilence (int numSamples) noexcept
{
    jassert (holdsNothing());
    samplesProcessed += numSamples;
    for (auto& level : levels)
        level.skippedTo (samplesProcessed);
}

// Those leaving first, so that those entering find their workspaces free.
void PartitionedConvolver::leaveAndEnter (std::span<const Output> outputs) noexcept
{
    const auto isNamed = [outputs] (size_t responseIndex)
    { return std::any_of (outputs.begin(), outputs.end(), [responseIndex] (const Output& output) { return output.response == (int) responseIndex; }); };

    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
        if (responses[responseIndex].isActive() && ! isNamed (responseIndex))
            responses[responseIndex].leave();

    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
    {
        if (responses[responseIndex].isActive() || ! isNamed (responseIndex))
            continue;
        const auto free = std::find_if (workspaces.begin(), workspaces.end(), [] (const ResponseWorkspace& workspace) { return ! workspace.taken; });
        jassert (free != workspaces.end());
        enter (responses[responseIndex], *free);
    }
}

// Every level's work that ran without the response and still owes output from now on, done at
// once: the response sounds as if it had been named all along.
void PartitionedConvolver::enter (ConvolverResponse& response, ResponseWorkspace& workspace) noexcept
{
    response.enter (workspace);
    const auto tick = plan.getTick();
    const auto firstTickToRun = (samplesProcessed + tick - 1) / tick;
    head.catchUp (levels.front(), response, samplesProcessed);
    for (auto& level : std::span (levels).subspan (1))
        level.catchUp (response, samplesProcessed, firstTickToRun, inputHistory, sumSamples.data());
}

void PartitionedConvolver::runLevelJobs (std::int64_t tickIndex) noexcept
{
    for (auto& level : std::span (levels).subspan (1))
        level.runJobTick (tickIndex, responses, inputHistory, sumSamples.data());
}

void PartitionedConvolver::runHead (int partLength, std::span<const Output> outputs, size_t outputStart) noexcept
{
    auto& headLevel = levels.front();
    head.transformTick (headLevel, inputHistory, samplesProcessed, partLength);
    for (const auto& output : outputs)
        head.answer (headLevel, responses[(size_t) output.response], samplesProcessed, partLength, output.block, outputStart);
}
