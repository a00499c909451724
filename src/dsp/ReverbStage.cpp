#include "ReverbStage.h"

#include "ImpulseResponse.h"

void ReverbStage::setImpulseResponse (int engine, const void* fileData, size_t fileSize)
{
    files[(size_t) engine] = { fileData, fileSize, ImpulseResponse::fileDurationSeconds (fileData, fileSize) };
}

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    std::vector<PartitionedConvolver::Samples> responses;
    for (const auto& file : files)
    {
        auto response = file.data != nullptr ? ImpulseResponse::shared (file.data, file.size, spec.sampleRate) : nullptr;
        // An engine without a response of its own passes the signal through, as an empty
        // convolution engine does.
        if (response == nullptr || response->getNumSamples() == 0)
        {
            auto impulse = std::make_shared<juce::AudioBuffer<float>> (1, 1);
            impulse->setSample (0, 0, 1.0f);
            response = std::move (impulse);
        }
        responses.push_back (std::move (response));
    }

    engines.prepare (responses, numChannels, maximumBlockSize);
    firstEngineOutput.setSize (numChannels, maximumBlockSize);
    timeSmoothed.reset (timeRampBlocks);
    ran = false;
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

void ReverbStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    ran = settings.timeOn;
    if (! ran)
        return;

    timeSmoothed.setTargetValue (settings.time);
    const auto t = timeSmoothed.getNextValue();

    const auto [lowEdge, highEdge] = timeBandEdges;
    auto first = 0;
    auto f = t / lowEdge;
    if (t >= highEdge)
    {
        first = 2;
        f = (t - highEdge) / (1.0f - highEdge);
    }
    else if (t >= lowEdge)
    {
        first = 1;
        f = (t - lowEdge) / (highEdge - lowEdge);
    }

    // The first engine writes beside the block, the second into it: the input is read per tick
    // before either writes that tick.
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto firstOutput = juce::dsp::AudioBlock<float> (firstEngineOutput).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, block } } };
    engines.process (block, outputs);

    const auto firstGain = 1.0f - f;
    const auto makeUp = juce::Decibels::decibelsToGain (reverbMakeUpGainDb);
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = block.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
            mixed[i] = ((firstSamples[i] * firstGain) * 0.5f + (mixed[i] * f) * 0.5f) * makeUp;
    }
}

void ReverbStage::reset() noexcept { engines.reset(); }

void ReverbStage::skipSilence (int numSamples) noexcept
{
    jassert (isSettled());
    if (ran)
        engines.skipSilence (numSamples);
}

double ReverbStage::getTailSeconds() const noexcept
{
    auto longest = 0.0;
    for (const auto& file : files)
        longest = std::max (longest, file.durationSeconds);
    return longest;
}

int ReverbStage::getImpulseResponseLength (int engine) const noexcept
{
    return engine < engines.getNumResponses() ? engines.getResponseLength (engine) : 0;
}

bool ReverbStage::sharesImpulseResponsesWith (const ReverbStage& other) const noexcept
{
    for (int engine = 0; engine < numEngines; ++engine)
        if (engine >= engines.getNumResponses() || engine >= other.engines.getNumResponses() || ! engines.sharesPartitions (other.engines, engine))
            return false;
    return true;
}
