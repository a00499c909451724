/*
 * Splits each space's response into direct and cross terms and runs them on two convolvers that
 * share space indices. Preparing fills both lists and decides which spaces are costly enough to be
 * kept ready. Each run then drives both convolvers with the same pair and the same kept-ready
 * spaces, and sums their outputs. The second convolver exists only while some space has cross
 * terms, so every later call checks for it.
 */
#include "SpaceConvolvers.h"

#include <span>
#include <vector>

namespace
{
// What a space without cross terms plays in the cross convolver, one for the process.
const PartitionedConvolver::Samples& silentResponse()
{
    // Built on the first call, which C++ guards when several threads prepare at once.
    static const PartitionedConvolver::Samples silence = []
    {
        auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        // JUCE leaves a new buffer's samples uninitialised.
        sample->clear();
        return PartitionedConvolver::Samples (std::move (sample));
    }();
    return silence;
}
} // namespace

void SpaceConvolvers::prepare (const SpaceResponses::Samples& samples, const juce::dsp::ProcessSpec& spec, int catchUpSamples)
{
    std::vector<PartitionedConvolver::Samples> directTerms, crossTerms;
    auto anyCross = false;
    for (size_t space = 0; space < samples.size(); ++space)
    {
        const auto& played = samples[space];
        anyCross = anyCross || played.cross != nullptr;
        directTerms.push_back (played.direct);
        crossTerms.push_back (played.cross != nullptr ? played.cross : silentResponse());
        // Cross terms double the work, so they count twice: 144000 samples at 48 kHz are 3 s and
        // rest, but with cross terms count as 6 s, above 4.5, and are kept ready.
        const auto termsSeconds = (played.cross != nullptr ? 2 : 1) * played.direct->getNumSamples() / spec.sampleRate;
        keptReadyBesidePair[space] = termsSeconds > caughtUpAtOnceSeconds;
    }

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    direct.prepare (directTerms, numChannels, maximumBlockSize, catchUpSamples);
    if (! anyCross)
    {
        cross.reset();
        return;
    }
    if (cross == nullptr)
        cross = std::make_unique<PartitionedConvolver>();
    cross->prepare (crossTerms, numChannels, maximumBlockSize, catchUpSamples);
}

void SpaceConvolvers::runPair (const juce::dsp::AudioBlock<float>& run, const juce::dsp::AudioBlock<float>& swappedRun, bool runIsSilent, int first,
                               const juce::dsp::AudioBlock<float>& firstOutput, const juce::dsp::AudioBlock<float>& secondOutput,
                               const std::array<juce::dsp::AudioBlock<float>, 2>& crossOutputs) noexcept
{
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, secondOutput } } };
    // Time takes long enough to bring a space beside the pair in for its catch-up to be spread
    // over the blocks before.
    std::array<int, 2> besidePair {};
    size_t numBeside = 0;
    // With four spaces, first = 0 gives -1 and 2, and first = 2 gives 1 and 4; the range check
    // drops -1 and 4 before they index the array.
    for (const auto space : { first - 1, first + 2 })
        if (space >= 0 && space < direct.getNumResponses() && keptReadyBesidePair[(size_t) space])
            besidePair[numBeside++] = space;
    const auto keptReady = std::span<const int> (besidePair.data(), numBeside);

    direct.process (run, runIsSilent, outputs, keptReady);
    if (cross == nullptr)
        return;

    const std::array<PartitionedConvolver::Output, 2> crossTermOutputs { { { first, crossOutputs[0] }, { first + 1, crossOutputs[1] } } };
    cross->process (swappedRun, runIsSilent, crossTermOutputs, keptReady);
    // Added only now, once the direct terms have been written to these blocks.
    firstOutput.add (crossOutputs[0]);
    secondOutput.add (crossOutputs[1]);
}

void SpaceConvolvers::reset() noexcept
{
    direct.reset();
    if (cross != nullptr)
        cross->reset();
}

bool SpaceConvolvers::holdsNothing() const noexcept { return direct.holdsNothing() && (cross == nullptr || cross->holdsNothing()); }

void SpaceConvolvers::skipSilence (int numSamples) noexcept
{
    // Both convolvers advance by the same count, so they stay in step.
    direct.skipSilence (numSamples);
    if (cross != nullptr)
        cross->skipSilence (numSamples);
}
