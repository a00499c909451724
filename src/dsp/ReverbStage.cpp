#include "ReverbStage.h"

#include "ImpulseResponse.h"

ReverbStage::ReverbStage() = default;

ReverbStage::~ReverbStage()
{
    discardWaitingEngines();
}

void ReverbStage::setImpulseResponse (int engine, const void* fileData, size_t fileSize)
{
    const std::scoped_lock lock (buildMutex);
    files[(size_t) engine] = { fileData, fileSize, ImpulseResponse::fileDurationSeconds (fileData, fileSize) };
    updateTailSeconds();
}

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const std::scoped_lock lock (buildMutex);
    // Nothing runs now: whatever was on its way to the audio thread or back is dropped, and the
    // new set below is built from the newest responses.
    discardWaitingEngines();
    preparedSpec = spec;
    // The set that sounds is prepared again in place, which keeps its memory.
    if (engines == nullptr)
        engines = std::make_unique<PartitionedConvolver>();
    engines->prepare (currentResponses(), (int) spec.numChannels, (int) spec.maximumBlockSize);

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    for (auto* buffer : { &firstEngineOutput, &fadingFirstOutput, &fadingSecondOutput })
        buffer->setSize (numChannels, maximumBlockSize);
    fadeLength = std::max (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    timeSmoothed.reset (timeRampBlocks);
    ran = false;
}

void ReverbStage::setUserResponses (const UserResponses& responses)
{
    const std::scoped_lock lock (buildMutex);
    releaseRetiredEngines();
    if (responses == userResponses)
        return;

    userResponses = responses;
    updateTailSeconds();
    if (! preparedSpec.has_value())
        return;

    // A set the audio thread has not taken yet is replaced: it was built from older responses.
    auto built = std::make_unique<PartitionedConvolver>();
    built->prepare (currentResponses(), (int) preparedSpec->numChannels, (int) preparedSpec->maximumBlockSize);
    delete incomingEngines.exchange (built.release());
}

void ReverbStage::releaseRetiredEngines()
{
    delete retiredEngines.exchange (nullptr);
}

void ReverbStage::discardWaitingEngines()
{
    delete incomingEngines.exchange (nullptr);
    releaseRetiredEngines();
    fadingEngines.reset();
}

PartitionedConvolver::Samples ReverbStage::samplesFor (int engine)
{
    const auto hostSampleRate = preparedSpec->sampleRate;
    const auto& user = userResponses[(size_t) engine];
    if (user.audio != nullptr)
    {
        auto& prepared = preparedUserResponses[(size_t) engine];
        if (prepared.source != user || prepared.hostSampleRate != hostSampleRate)
            prepared = { user, hostSampleRate,
                         std::make_shared<const juce::AudioBuffer<float>> (ImpulseResponse::prepare (*user.audio, user.sampleRate, hostSampleRate)) };
        return prepared.samples;
    }

    const auto& file = files[(size_t) engine];
    auto samples = file.data != nullptr ? ImpulseResponse::shared (file.data, file.size, hostSampleRate) : nullptr;
    // An engine without a response of its own passes the signal through, as an empty convolution
    // engine does.
    if (samples == nullptr || samples->getNumSamples() == 0)
    {
        auto impulse = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        impulse->setSample (0, 0, 1.0f);
        samples = std::move (impulse);
    }
    return samples;
}

std::vector<PartitionedConvolver::Samples> ReverbStage::currentResponses()
{
    std::vector<PartitionedConvolver::Samples> responses;
    for (int engine = 0; engine < numEngines; ++engine)
        responses.push_back (samplesFor (engine));
    return responses;
}

void ReverbStage::updateTailSeconds()
{
    auto longest = 0.0;
    for (int engine = 0; engine < numEngines; ++engine)
    {
        const auto& user = userResponses[(size_t) engine];
        longest = std::max (longest, user.audio != nullptr ? user.audio->getNumSamples() / user.sampleRate
                                                           : files[(size_t) engine].durationSeconds);
    }
    tailSeconds = longest;
}

void ReverbStage::takeIncomingEngines() noexcept
{
    // One crossfade at a time, and only once the set before the last has been collected, so that
    // the audio thread never has two sets to hand back.
    if (fadingEngines != nullptr || retiredEngines.load() != nullptr || incomingEngines.load() == nullptr)
        return;

    fadingEngines = std::move (engines);
    engines.reset (incomingEngines.exchange (nullptr));
    fadePosition = 0;
}

void ReverbStage::retireFadingEngines() noexcept
{
    retiredEngines = fadingEngines.release();
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

void ReverbStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    takeIncomingEngines();
    ran = settings.timeOn;
    if (! ran)
    {
        // Nothing of the stage is heard: the new set simply takes over.
        if (fadingEngines != nullptr)
            retireFadingEngines();
        return;
    }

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

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto outputBlock = [&] (juce::AudioBuffer<float>& buffer)
    { return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples); };

    // The old set reads the block before the new set's second engine overwrites it; each engine
    // reads its input per tick before it writes that tick.
    const auto fadingFirst = outputBlock (fadingFirstOutput);
    const auto fadingSecond = outputBlock (fadingSecondOutput);
    if (fadingEngines != nullptr)
    {
        const std::array<PartitionedConvolver::Output, 2> fadingOutputs { { { first, fadingFirst }, { first + 1, fadingSecond } } };
        fadingEngines->process (block, fadingOutputs);
    }

    const auto firstOutput = outputBlock (firstEngineOutput);
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, block } } };
    engines->process (block, outputs);

    const auto firstGain = 1.0f - f;
    const auto makeUp = juce::Decibels::decibelsToGain (reverbMakeUpGainDb);
    const auto pairMix = [firstGain, f] (float firstSample, float secondSample)
    { return (firstSample * firstGain) * 0.5f + (secondSample * f) * 0.5f; };

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = block.getChannelPointer (channel);
        if (fadingEngines == nullptr)
        {
            for (size_t i = 0; i < numSamples; ++i)
                mixed[i] = pairMix (firstSamples[i], mixed[i]) * makeUp;
            continue;
        }

        const auto* fadingFirstSamples = fadingFirst.getChannelPointer (channel);
        const auto* fadingSecondSamples = fadingSecond.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto newShare = std::min (1.0f, (float) (fadePosition + (int) i + 1) / (float) fadeLength);
            const auto oldMix = pairMix (fadingFirstSamples[i], fadingSecondSamples[i]);
            mixed[i] = (oldMix + (pairMix (firstSamples[i], mixed[i]) - oldMix) * newShare) * makeUp;
        }
    }

    if (fadingEngines != nullptr)
    {
        fadePosition += (int) numSamples;
        if (fadePosition >= fadeLength)
            retireFadingEngines();
    }
}

void ReverbStage::reset() noexcept
{
    if (engines != nullptr)
        engines->reset();
    if (fadingEngines != nullptr)
        fadingEngines->reset();
}

bool ReverbStage::isSettled() const noexcept
{
    if (incomingEngines.load() != nullptr)
        return false;
    return ! ran || (! timeSmoothed.isSmoothing() && fadingEngines == nullptr && engines != nullptr && engines->holdsNothing());
}

void ReverbStage::skipSilence (int numSamples) noexcept
{
    jassert (isSettled());
    if (ran)
        engines->skipSilence (numSamples);
}

int ReverbStage::getImpulseResponseLength (int engine) const noexcept
{
    return engines != nullptr && engine < engines->getNumResponses() ? engines->getResponseLength (engine) : 0;
}

bool ReverbStage::sharesImpulseResponsesWith (const ReverbStage& other) const noexcept
{
    if (engines == nullptr || other.engines == nullptr)
        return false;
    for (int engine = 0; engine < numEngines; ++engine)
        if (engine >= engines->getNumResponses() || engine >= other.engines->getNumResponses() || ! engines->sharesPartitions (*other.engines, engine))
            return false;
    return true;
}
