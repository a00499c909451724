#include "ReverbStage.h"

#include "ImpulseResponse.h"
#include "Silence.h"

#include <algorithm>

ReverbStage::ReverbStage() = default;

ReverbStage::~ReverbStage()
{
    discardWaitingConvolvers();
}

void ReverbStage::setImpulseResponse (int space, const void* fileData, size_t fileSize)
{
    const std::scoped_lock lock (buildMutex);
    files[(size_t) space] = { fileData, fileSize, ImpulseResponse::fileDurationSeconds (fileData, fileSize) };
    updateTailSeconds();
}

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const std::scoped_lock lock (buildMutex);
    // Nothing runs now: whatever was on its way to the audio thread or back is dropped, and the
    // convolver below is built from the newest responses.
    discardWaitingConvolvers();
    preparedSpec = spec;
    // The convolver that sounds is prepared again in place, which keeps its memory.
    if (convolver == nullptr)
        convolver = std::make_unique<PartitionedConvolver>();
    convolver->prepare (currentResponses(), (int) spec.numChannels, (int) spec.maximumBlockSize);

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    for (auto* buffer : { &firstSpaceOutput, &fadingFirstOutput, &fadingSecondOutput })
        buffer->setSize (numChannels, maximumBlockSize);
    fadeLength = std::max (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    timeSmoothed.reset (spec.sampleRate, Ramp::seconds);
    timeValues.resize ((size_t) maximumBlockSize);
    ran = false;
}

void ReverbStage::setUserResponses (const UserResponses& responses)
{
    const std::scoped_lock lock (buildMutex);
    releaseRetiredConvolver();
    if (responses == userResponses)
        return;

    userResponses = responses;
    updateTailSeconds();
    if (! preparedSpec.has_value())
        return;

    // A convolver the audio thread has not taken yet is replaced: it was built from older responses.
    auto built = std::make_unique<PartitionedConvolver>();
    built->prepare (currentResponses(), (int) preparedSpec->numChannels, (int) preparedSpec->maximumBlockSize);
    delete incomingConvolver.exchange (built.release());
}

void ReverbStage::releaseRetiredConvolver()
{
    delete retiredConvolver.exchange (nullptr);
}

void ReverbStage::discardWaitingConvolvers()
{
    delete incomingConvolver.exchange (nullptr);
    releaseRetiredConvolver();
    fadingConvolver.reset();
}

PartitionedConvolver::Samples ReverbStage::samplesFor (int space)
{
    const auto hostSampleRate = preparedSpec->sampleRate;
    const auto& user = userResponses[(size_t) space];
    if (user.audio != nullptr)
    {
        auto& prepared = preparedUserResponses[(size_t) space];
        if (prepared.source != user || prepared.hostSampleRate != hostSampleRate)
            prepared = { user, hostSampleRate,
                         std::make_shared<const juce::AudioBuffer<float>> (ImpulseResponse::prepare (*user.audio, user.sampleRate, hostSampleRate)) };
        return prepared.samples;
    }

    const auto& file = files[(size_t) space];
    auto samples = file.data != nullptr ? ImpulseResponse::shared (file.data, file.size, hostSampleRate) : nullptr;
    // A space without a response of its own passes the signal through, as an empty convolution
    // does.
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
    for (int space = 0; space < numSpaces; ++space)
        responses.push_back (samplesFor (space));
    return responses;
}

void ReverbStage::updateTailSeconds()
{
    auto longest = 0.0;
    for (int space = 0; space < numSpaces; ++space)
    {
        const auto& user = userResponses[(size_t) space];
        longest = std::max (longest, user.audio != nullptr ? user.audio->getNumSamples() / user.sampleRate
                                                           : files[(size_t) space].durationSeconds);
    }
    tailSeconds = longest;
}

void ReverbStage::takeIncomingConvolver() noexcept
{
    // One crossfade at a time, and only once the convolver before the last has been collected, so that
    // the audio thread never has two convolvers to hand back.
    if (fadingConvolver != nullptr || retiredConvolver.load() != nullptr || incomingConvolver.load() == nullptr)
        return;

    fadingConvolver = std::move (convolver);
    convolver.reset (incomingConvolver.exchange (nullptr));
    fadePosition = 0;
}

void ReverbStage::retireFadingConvolver() noexcept
{
    retiredConvolver = fadingConvolver.release();
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

namespace
{
// The first space of the pair Time plays, and the second's share of the pair.
int firstSpaceAt (float t) noexcept
{
    const auto [lowEdge, highEdge] = ReverbStage::timeBandEdges;
    return t >= highEdge ? 2 : (t >= lowEdge ? 1 : 0);
}

float secondShareAt (float t, int first) noexcept
{
    const auto [lowEdge, highEdge] = ReverbStage::timeBandEdges;
    const std::array<float, 4> edges { 0.0f, lowEdge, highEdge, 1.0f };
    return (t - edges[(size_t) first]) / (edges[(size_t) first + 1] - edges[(size_t) first]);
}
} // namespace

void ReverbStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    takeIncomingConvolver();
    ran = settings.timeOn;
    if (! ran)
    {
        // Nothing of the stage is heard: the new convolver simply takes over.
        if (fadingConvolver != nullptr)
            retireFadingConvolver();
        return;
    }

    const auto numSamples = block.getNumSamples();
    timeSmoothed.setTargetValue (settings.time);
    if (timeSmoothed.isSmoothing())
    {
        for (size_t i = 0; i < numSamples; ++i)
            timeValues[i] = timeSmoothed.getNextValue();
    }
    else
    {
        std::fill_n (timeValues.begin(), numSamples, timeSmoothed.getTargetValue());
    }

    // Time moves one way within a block, so each pair it passes plays one run.
    for (size_t start = 0; start < numSamples;)
    {
        const auto first = firstSpaceAt (timeValues[start]);
        auto end = start + 1;
        while (end < numSamples && firstSpaceAt (timeValues[end]) == first)
            ++end;
        processPair (block.getSubBlock (start, end - start), first, timeValues.data() + start);
        start = end;
    }

    if (fadingConvolver != nullptr && fadePosition >= fadeLength)
        retireFadingConvolver();
}

void ReverbStage::processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept
{
    // From here on the run's times are the second space's shares.
    auto* secondShares = times;
    if (const auto length = run.getNumSamples(); times[0] == times[length - 1])
        std::fill_n (secondShares, length, secondShareAt (times[0], first));
    else
        for (size_t i = 0; i < length; ++i)
            secondShares[i] = secondShareAt (times[i], first);

    const auto numChannels = run.getNumChannels();
    const auto numSamples = run.getNumSamples();
    const auto outputBlock = [&] (juce::AudioBuffer<float>& buffer)
    { return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples); };

    // The old convolver reads the run before the new one's second space overwrites it; each
    // reads its input per tick before it writes that tick.
    const auto runIsSilent = Silence::isSilent (run);
    const auto fadingFirst = outputBlock (fadingFirstOutput);
    const auto fadingSecond = outputBlock (fadingSecondOutput);
    if (fadingConvolver != nullptr)
    {
        const std::array<PartitionedConvolver::Output, 2> fadingOutputs { { { first, fadingFirst }, { first + 1, fadingSecond } } };
        fadingConvolver->process (run, runIsSilent, fadingOutputs);
    }

    const auto firstOutput = outputBlock (firstSpaceOutput);
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, run } } };
    convolver->process (run, runIsSilent, outputs);

    const auto makeUp = juce::Decibels::decibelsToGain (reverbMakeUpGainDb);
    const auto pairMix = [] (float firstSample, float secondSample, float secondShare)
    { return (firstSample * (1.0f - secondShare)) * 0.5f + (secondSample * secondShare) * 0.5f; };

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = run.getChannelPointer (channel);
        if (fadingConvolver == nullptr)
        {
            for (size_t i = 0; i < numSamples; ++i)
                mixed[i] = pairMix (firstSamples[i], mixed[i], secondShares[i]) * makeUp;
            continue;
        }

        const auto* fadingFirstSamples = fadingFirst.getChannelPointer (channel);
        const auto* fadingSecondSamples = fadingSecond.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto share = secondShares[i];
            const auto newShare = std::min (1.0f, (float) (fadePosition + (int) i + 1) / (float) fadeLength);
            const auto oldMix = pairMix (fadingFirstSamples[i], fadingSecondSamples[i], share);
            mixed[i] = (oldMix + (pairMix (firstSamples[i], mixed[i], share) - oldMix) * newShare) * makeUp;
        }
    }

    if (fadingConvolver != nullptr)
        fadePosition += (int) numSamples;
}

void ReverbStage::reset() noexcept
{
    if (convolver != nullptr)
        convolver->reset();
    if (fadingConvolver != nullptr)
        fadingConvolver->reset();
}

bool ReverbStage::isSettled() const noexcept
{
    if (incomingConvolver.load() != nullptr)
        return false;
    return ! ran || (! timeSmoothed.isSmoothing() && fadingConvolver == nullptr && convolver != nullptr && convolver->holdsNothing());
}

void ReverbStage::skipSilence (int numSamples) noexcept
{
    jassert (isSettled());
    if (ran)
        convolver->skipSilence (numSamples);
}

int ReverbStage::getImpulseResponseLength (int space) const noexcept
{
    return convolver != nullptr && space < convolver->getNumResponses() ? convolver->getResponseLength (space) : 0;
}

bool ReverbStage::sharesImpulseResponsesWith (const ReverbStage& other) const noexcept
{
    if (convolver == nullptr || other.convolver == nullptr)
        return false;
    for (int space = 0; space < numSpaces; ++space)
        if (space >= convolver->getNumResponses() || space >= other.convolver->getNumResponses() || ! convolver->sharesPartitions (*other.convolver, space))
            return false;
    return true;
}
