#include "ReverbStage.h"

#include "ImpulseResponse.h"
#include "Silence.h"

#include <algorithm>
#include <cmath>
#include <span>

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
    // convolvers below are built from the newest responses.
    discardWaitingConvolvers();
    preparedSpec = spec;
    // The convolvers that sound are prepared again in place, which keeps their memory.
    if (convolvers == nullptr)
        convolvers = std::make_unique<Convolvers>();
    prepareConvolvers (*convolvers);

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    for (auto* buffer : { &firstSpaceOutput, &fadingFirstOutput, &fadingSecondOutput, &swappedInput, &crossFirstOutput, &crossSecondOutput })
        buffer->setSize (numChannels, maximumBlockSize);
    fadeLength = std::max (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    timeSmoothed.reset (spec.sampleRate, Ramp::seconds);
    timeValues.resize ((size_t) maximumBlockSize);
    ran = false;
}

void ReverbStage::setUserResponses (const UserResponses& responses)
{
    const std::scoped_lock lock (buildMutex);
    releaseRetiredConvolvers();
    if (responses == userResponses)
        return;

    userResponses = responses;
    updateTailSeconds();
    if (! preparedSpec.has_value())
        return;

    // Convolvers the audio thread has not taken yet are replaced: they were built from older responses.
    auto built = std::make_unique<Convolvers>();
    prepareConvolvers (*built);
    delete incomingConvolvers.exchange (built.release());
}

void ReverbStage::releaseRetiredConvolvers()
{
    delete retiredConvolvers.exchange (nullptr);
}

void ReverbStage::discardWaitingConvolvers()
{
    delete incomingConvolvers.exchange (nullptr);
    releaseRetiredConvolvers();
    fadingConvolvers.reset();
}

namespace
{
// The given channels of a buffer, as a buffer of their own.
PartitionedConvolver::Samples channelsOf (const juce::AudioBuffer<float>& buffer, int first, int second)
{
    auto pair = std::make_shared<juce::AudioBuffer<float>> (2, buffer.getNumSamples());
    pair->copyFrom (0, 0, buffer, first, 0, buffer.getNumSamples());
    pair->copyFrom (1, 0, buffer, second, 0, buffer.getNumSamples());
    return pair;
}

// The first channels and samples of a buffer the stage keeps beside the block.
juce::dsp::AudioBlock<float> besideBlock (juce::AudioBuffer<float>& buffer, size_t numChannels, size_t numSamples)
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
}

// What a space without cross terms plays in the cross convolver, one for the process.
const PartitionedConvolver::Samples& silentResponse()
{
    static const PartitionedConvolver::Samples silence = []
    {
        auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        sample->clear();
        return PartitionedConvolver::Samples (std::move (sample));
    }();
    return silence;
}
} // namespace

ReverbStage::SpaceSamples ReverbStage::samplesFor (int space)
{
    const auto hostSampleRate = preparedSpec->sampleRate;
    const auto& user = userResponses[(size_t) space];
    if (user.audio != nullptr)
    {
        auto& prepared = preparedUserResponses[(size_t) space];
        if (prepared.source != user || prepared.hostSampleRate != hostSampleRate)
        {
            auto samples = ImpulseResponse::prepare (*user.audio, user.sampleRate, hostSampleRate, user.shape);
            // Left out from left in and from right in: the direct terms 0 and 3, the cross terms 2
            // and 1, which the swapped input feeds in that order.
            if (samples.getNumChannels() == ImpulseResponse::trueStereoChannels)
                prepared = { user, hostSampleRate, { channelsOf (samples, 0, 3), channelsOf (samples, 2, 1) } };
            else
                prepared = { user, hostSampleRate, { std::make_shared<const juce::AudioBuffer<float>> (std::move (samples)), nullptr } };
        }
        return prepared.samples;
    }

    const auto& file = files[(size_t) space];
    auto samples = file.data != nullptr ? ImpulseResponse::shared (file.data, file.size, hostSampleRate, user.shape) : nullptr;
    // A space without a response of its own passes the signal through, as an empty convolution
    // does.
    if (samples == nullptr || samples->getNumSamples() == 0)
    {
        auto impulse = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        impulse->setSample (0, 0, 1.0f);
        samples = std::move (impulse);
    }
    return { samples, nullptr };
}

void ReverbStage::prepareConvolvers (Convolvers& built)
{
    std::vector<PartitionedConvolver::Samples> direct, cross;
    auto anyCross = false;
    for (int space = 0; space < numSpaces; ++space)
    {
        auto samples = samplesFor (space);
        anyCross = anyCross || samples.cross != nullptr;
        direct.push_back (std::move (samples.direct));
        cross.push_back (samples.cross != nullptr ? std::move (samples.cross) : silentResponse());
    }

    const auto numChannels = (int) preparedSpec->numChannels;
    const auto maximumBlockSize = (int) preparedSpec->maximumBlockSize;
    const auto catchUpSamples = shortestCrossingSamples (preparedSpec->sampleRate);
    built.direct.prepare (direct, numChannels, maximumBlockSize, catchUpSamples);
    if (! anyCross)
    {
        built.cross.reset();
        return;
    }
    if (built.cross == nullptr)
        built.cross = std::make_unique<PartitionedConvolver>();
    built.cross->prepare (cross, numChannels, maximumBlockSize, catchUpSamples);
}

void ReverbStage::updateTailSeconds()
{
    auto longest = 0.0;
    for (int space = 0; space < numSpaces; ++space)
    {
        const auto& user = userResponses[(size_t) space];
        const auto fileSeconds = user.audio != nullptr ? user.audio->getNumSamples() / user.sampleRate : files[(size_t) space].durationSeconds;
        longest = std::max (longest, user.shape.playedSeconds (fileSeconds));
    }
    tailSeconds = longest;
}

void ReverbStage::takeIncomingConvolvers() noexcept
{
    // One crossfade at a time, and only once the convolvers before the last have been collected, so
    // that the audio thread never has two sets to hand back.
    if (fadingConvolvers != nullptr || retiredConvolvers.load() != nullptr || incomingConvolvers.load() == nullptr)
        return;

    fadingConvolvers = std::move (convolvers);
    convolvers.reset (incomingConvolvers.exchange (nullptr));
    fadePosition = 0;
}

void ReverbStage::retireFadingConvolvers() noexcept
{
    retiredConvolvers = fadingConvolvers.release();
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

// Time's ramp moves it at most its whole range in Ramp::seconds, so it takes at least this long to
// cross the middle band.
int ReverbStage::shortestCrossingSamples (double sampleRate) noexcept
{
    const auto rampSteps = std::floor (Ramp::seconds * sampleRate);
    const auto [lowEdge, highEdge] = timeBandEdges;
    return std::max (0, (int) ((double) (highEdge - lowEdge) * rampSteps) - 1);
}

int ReverbStage::firstSpaceAt (float t) noexcept
{
    const auto [lowEdge, highEdge] = timeBandEdges;
    return t >= highEdge ? 2 : (t >= lowEdge ? 1 : 0);
}

float ReverbStage::secondShareAt (float t, int first) noexcept
{
    const auto [lowEdge, highEdge] = timeBandEdges;
    const std::array<float, 4> edges { 0.0f, lowEdge, highEdge, 1.0f };
    return (t - edges[(size_t) first]) / (edges[(size_t) first + 1] - edges[(size_t) first]);
}

void ReverbStage::process (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    takeIncomingConvolvers();
    ran = settings.timeOn;
    if (! ran)
    {
        // Nothing of the stage is heard: the new convolvers simply take over.
        if (fadingConvolvers != nullptr)
            retireFadingConvolvers();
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

    if (fadingConvolvers != nullptr && fadePosition >= fadeLength)
        retireFadingConvolvers();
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

    // The cross convolvers hear the run with its channels swapped, copied before anything writes
    // into the run.
    const auto needsSwapped = convolvers->cross != nullptr || (fadingConvolvers != nullptr && fadingConvolvers->cross != nullptr);
    if (needsSwapped)
        for (size_t channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy (swappedInput.getWritePointer ((int) channel), run.getChannelPointer (numChannels - 1 - channel), (int) numSamples);

    // The old convolvers read the run before the new ones' second space overwrites it; each
    // reads its input per tick before it writes that tick.
    const auto runIsSilent = Silence::isSilent (run);
    const auto fadingFirst = besideBlock (fadingFirstOutput, numChannels, numSamples);
    const auto fadingSecond = besideBlock (fadingSecondOutput, numChannels, numSamples);
    if (fadingConvolvers != nullptr)
        runPair (*fadingConvolvers, run, runIsSilent, first, fadingFirst, fadingSecond);

    const auto firstOutput = besideBlock (firstSpaceOutput, numChannels, numSamples);
    runPair (*convolvers, run, runIsSilent, first, firstOutput, run);

    const auto makeUp = juce::Decibels::decibelsToGain (reverbMakeUpGainDb);
    const auto pairMix = [] (float firstSample, float secondSample, float secondShare)
    { return (firstSample * (1.0f - secondShare)) * 0.5f + (secondSample * secondShare) * 0.5f; };

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = run.getChannelPointer (channel);
        if (fadingConvolvers == nullptr)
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

    if (fadingConvolvers != nullptr)
        fadePosition += (int) numSamples;
}

void ReverbStage::runPair (Convolvers& pairConvolvers, const juce::dsp::AudioBlock<float>& run, bool runIsSilent, int first,
                           const juce::dsp::AudioBlock<float>& firstOutput, const juce::dsp::AudioBlock<float>& secondOutput) noexcept
{
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, secondOutput } } };
    // The spaces beside the pair are kept ready: Time takes long enough to bring one of them in
    // for its catch-up to be spread over the blocks before.
    std::array<int, 2> besidePair {};
    auto numBeside = 0;
    for (const auto space : { first - 1, first + 2 })
        if (space >= 0 && space < numSpaces)
            besidePair[(size_t) numBeside++] = space;
    const auto keptReady = std::span (besidePair).first ((size_t) numBeside);
    pairConvolvers.direct.process (run, runIsSilent, outputs, keptReady);
    if (pairConvolvers.cross == nullptr)
        return;

    const auto numChannels = run.getNumChannels();
    const auto numSamples = run.getNumSamples();
    const auto crossFirst = besideBlock (crossFirstOutput, numChannels, numSamples);
    const auto crossSecond = besideBlock (crossSecondOutput, numChannels, numSamples);
    const std::array<PartitionedConvolver::Output, 2> crossOutputs { { { first, crossFirst }, { first + 1, crossSecond } } };
    pairConvolvers.cross->process (besideBlock (swappedInput, numChannels, numSamples), runIsSilent, crossOutputs, keptReady);
    firstOutput.add (crossFirst);
    secondOutput.add (crossSecond);
}

void ReverbStage::reset() noexcept
{
    if (convolvers != nullptr)
        convolvers->reset();
    if (fadingConvolvers != nullptr)
        fadingConvolvers->reset();
}

bool ReverbStage::isSettled() const noexcept
{
    if (incomingConvolvers.load() != nullptr)
        return false;
    return ! ran || (! timeSmoothed.isSmoothing() && fadingConvolvers == nullptr && convolvers != nullptr && convolvers->holdsNothing());
}

void ReverbStage::skipSilence (int numSamples) noexcept
{
    jassert (isSettled());
    if (ran)
        convolvers->skipSilence (numSamples);
}

int ReverbStage::getImpulseResponseLength (int space) const noexcept
{
    return convolvers != nullptr && space < convolvers->direct.getNumResponses() ? convolvers->direct.getResponseLength (space) : 0;
}

bool ReverbStage::sharesImpulseResponsesWith (const ReverbStage& other) const noexcept
{
    if (convolvers == nullptr || other.convolvers == nullptr)
        return false;
    for (int space = 0; space < numSpaces; ++space)
        if (space >= convolvers->direct.getNumResponses() || space >= other.convolvers->direct.getNumResponses()
            || ! convolvers->direct.sharesPartitions (other.convolvers->direct, space))
            return false;
    return true;
}
