#include "ConvolverResponse.h"

#include <algorithm>

void ConvolverResponse::prepare (const ResponsePartitions::Samples& samples, const ConvolverPlan& plan, std::span<ConvolverLevel> levels)
{
    length = samples->getNumSamples();
    numResponseChannels = juce::jlimit (1, ConvolverPlan::maxChannels, samples->getNumChannels());
    partitions = ResponsePartitions::find (samples, plan, levels);
    levelStates.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levelStates.size(); ++levelIndex)
        levelStates[levelIndex].numPartitions = partitions->get (levelIndex, 0).count;
    workspace = nullptr;
}

void ConvolverResponse::enter (ResponseWorkspace& freeWorkspace, std::int64_t now, const ConvolverPlan& plan) noexcept
{
    jassert (! freeWorkspace.taken);
    freeWorkspace.taken = true;
    freeWorkspace.clear();
    workspace = &freeWorkspace;
    firstHeardSample = now;
    for (size_t levelIndex = 0; levelIndex < levelStates.size(); ++levelIndex)
    {
        const auto partitionSize = plan.getLevels()[levelIndex].partitionSize;
        levelStates[levelIndex].entrySegment = now / partitionSize;
        levelStates[levelIndex].enteredMidSegment = now % partitionSize != 0;
    }
}

void ConvolverResponse::leave() noexcept
{
    workspace->taken = false;
    workspace = nullptr;
}

void ConvolverResponse::transformHeardPart (ConvolverLevel& level, InputHistory& inputHistory, int channel, std::int64_t segmentStart, int segmentLength) noexcept
{
    auto& entrySpectrum = workspace->levelSpectra[level.getIndex()].entrySpectrum[(size_t) channel];
    level.transform (inputHistory.frame (channel, segmentStart, segmentLength, firstHeardSample, 2 * level.getPlan().partitionSize),
                     entrySpectrum.real (0), entrySpectrum.imag (0));
}

// Nothing of a segment before the entry; of the entry segment, the part transformed apart.
void ConvolverResponse::accumulate (const ConvolverLevel& level, int channel, int partition, std::int64_t segment, SplitSpectra& sum) const noexcept
{
    const auto levelIndex = level.getIndex();
    const auto& state = levelStates[levelIndex];
    if (segment < 0 || segment < state.entrySegment)
        return;

    const auto heardInPart = segment == state.entrySegment && state.enteredMidSegment;
    const auto& segmentSpectra = heardInPart ? workspace->levelSpectra[levelIndex].entrySpectrum[(size_t) channel] : level.getInputSpectra (channel);
    const auto spectrumIndex = heardInPart ? 0 : level.ringIndexOf (segment);
    const auto& responseSpectra = partitions->get (levelIndex, std::min (channel, numResponseChannels - 1));
    SplitSpectra::multiplyAdd (sum.real (0), sum.imag (0), responseSpectra.real (partition), responseSpectra.imag (partition),
                               segmentSpectra.real (spectrumIndex), segmentSpectra.imag (spectrumIndex), sum.stride);
}
