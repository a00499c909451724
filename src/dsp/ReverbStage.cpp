/*
 * Runs the block through two neighbouring engines of one set and mixes them by Time. Builders work
 * under buildMutex and pass a finished set through incomingEngines; process takes it, fades from
 * the old set and passes that back through retiredEngines for another thread to delete. The atomic
 * pointers are the whole link between the two sides, so process needs no lock. Within process, the
 * block is cut into runs that each stay with one pair, and fadePosition carries the set crossfade
 * across runs and blocks.
 */
#include "ReverbStage.h"

#include "ImpulseResponse.h"

#include <algorithm>

ReverbStage::ReverbStage() = default;

ReverbStage::~ReverbStage()
{
    // The two atomics hold raw pointers, so sets still waiting in them have to be deleted by hand.
    discardWaitingEngines();
}

void ReverbStage::setImpulseResponse (int engine, const void* fileData, size_t fileSize)
{
    const std::scoped_lock lock (buildMutex);
    // Only records the file and its duration; the engines pick it up when a set is next built.
    files[(size_t) engine] = { fileData, fileSize, ImpulseResponse::fileDurationSeconds (fileData, fileSize) };
    updateTailSeconds();
}

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const std::scoped_lock lock (buildMutex);
    // Nothing runs now: whatever was on its way to the audio thread or back is dropped, and the
    // new set below is built from the newest responses.
    discardWaitingEngines();
    // Stored before currentResponses runs, because samplesFor reads the host rate from it.
    preparedSpec = spec;
    // The set that sounds is prepared again in place, which keeps its memory.
    if (engines == nullptr)
        engines = std::make_unique<PartitionedConvolver>();
    engines->prepare (currentResponses(), (int) spec.numChannels, (int) spec.maximumBlockSize);

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    for (auto* buffer : { &firstEngineOutput, &fadingFirstOutput, &fadingSecondOutput })
        buffer->setSize (numChannels, maximumBlockSize);
    // At least one sample, as processPair divides by it. 48000 Hz gives 2400.
    fadeLength = std::max (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    timeSmoothed.reset (spec.sampleRate, Ramp::seconds);
    timeValues.resize ((size_t) maximumBlockSize);
    ran = false;
}

void ReverbStage::setUserResponses (const UserResponses& responses)
{
    const std::scoped_lock lock (buildMutex);
    releaseRetiredEngines();
    // Compares the audio pointers and rates, not the samples: equal audio in a new buffer still
    // counts as a change and builds a new set.
    if (responses == userResponses)
        return;

    userResponses = responses;
    updateTailSeconds();
    if (! preparedSpec.has_value())
        return;

    // A set the audio thread has not taken yet is replaced: it was built from older responses.
    auto built = std::make_unique<PartitionedConvolver>();
    built->prepare (currentResponses(), (int) preparedSpec->numChannels, (int) preparedSpec->maximumBlockSize);
    // The exchange returns null if the audio thread has taken the last set, or else a set that
    // thread can no longer reach, so this thread may delete it.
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

// A user response wins over the embedded file. The caller holds buildMutex and has set
// preparedSpec.
PartitionedConvolver::Samples ReverbStage::samplesFor (int engine)
{
    const auto hostSampleRate = preparedSpec->sampleRate;
    const auto& user = userResponses[(size_t) engine];
    if (user.audio != nullptr)
    {
        auto& prepared = preparedUserResponses[(size_t) engine];
        // Reusing the buffer also keeps its address, by which ResponsePartitions finds a set it
        // has already made.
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
        // Convolving with a single sample of 1 gives back the input.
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
        // Each length is divided by its own file's rate, so the tail does not depend on the
        // host's: 96000 samples at 48000 Hz last 2 s.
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

    // Moving the old set out first leaves engines empty, so the reset below deletes nothing on the
    // audio thread. While process runs, a builder may replace the waiting set but does not remove
    // it, so the exchange cannot return null here.
    fadingEngines = std::move (engines);
    engines.reset (incomingEngines.exchange (nullptr));
    fadePosition = 0;
}

void ReverbStage::retireFadingEngines() noexcept
{
    // This store overwrites no pointer: a fade starts only when retiredEngines is empty, and
    // nothing else fills it.
    retiredEngines = fadingEngines.release();
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

namespace
{
// The first engine of the pair Time plays, and the second's share of the pair.
int firstEngineAt (float t) noexcept
{
    const auto [lowEdge, highEdge] = ReverbStage::timeBandEdges;
    return t >= highEdge ? 2 : (t >= lowEdge ? 1 : 0);
}

float secondShareAt (float t, int first) noexcept
{
    const auto [lowEdge, highEdge] = ReverbStage::timeBandEdges;
    const std::array<float, 4> edges { 0.0f, lowEdge, highEdge, 1.0f };
    // Time 0.5 lies in the middle band, so first is 1 and the share is 0.17 / 0.33, about 0.52. At
    // an edge the share of the lower pair nears 1 and that of the upper pair starts at 0, so the
    // same engine sounds alone on both sides and the change of pair makes no step.
    return (t - edges[(size_t) first]) / (edges[(size_t) first + 1] - edges[(size_t) first]);
}
} // namespace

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
        // If Time passes 0.33 at sample 40 of 128, samples 0 to 39 play engines 0 and 1, and
        // samples 40 to 127 play engines 1 and 2.
        const auto first = firstEngineAt (timeValues[start]);
        auto end = start + 1;
        while (end < numSamples && firstEngineAt (timeValues[end]) == first)
            ++end;
        processPair (block.getSubBlock (start, end - start), first, timeValues.data() + start);
        start = end;
    }

    // Checked after the last run, since every run of this block may still need the old set.
    if (fadingEngines != nullptr && fadePosition >= fadeLength)
        retireFadingEngines();
}

void ReverbStage::processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept
{
    // From here on the run's times are the second engine's shares.
    auto* secondShares = times;
    // Time moves one way, so equal ends mean it stands still and one division serves the run.
    // Otherwise each time is read just before its share replaces it.
    if (const auto length = run.getNumSamples(); times[0] == times[length - 1])
        std::fill_n (secondShares, length, secondShareAt (times[0], first));
    else
        for (size_t i = 0; i < length; ++i)
            secondShares[i] = secondShareAt (times[i], first);

    const auto numChannels = run.getNumChannels();
    const auto numSamples = run.getNumSamples();
    const auto outputBlock = [&] (juce::AudioBuffer<float>& buffer)
    { return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples); };

    // The old set reads the run before the new set's second engine overwrites it; each engine
    // reads its input per tick before it writes that tick.
    const auto fadingFirst = outputBlock (fadingFirstOutput);
    const auto fadingSecond = outputBlock (fadingSecondOutput);
    if (fadingEngines != nullptr)
    {
        const std::array<PartitionedConvolver::Output, 2> fadingOutputs { { { first, fadingFirst }, { first + 1, fadingSecond } } };
        fadingEngines->process (run, fadingOutputs);
    }

    const auto firstOutput = outputBlock (firstEngineOutput);
    const std::array<PartitionedConvolver::Output, 2> outputs { { { first, firstOutput }, { first + 1, run } } };
    engines->process (run, outputs);

    const auto makeUp = juce::Decibels::decibelsToGain (reverbMakeUpGainDb);
    // The halves make this an average: two equal samples of 1 give 0.5 at any share. The make-up
    // of 18 dB, a factor of about 7.94, then lifts that to about 3.97.
    const auto pairMix = [] (float firstSample, float secondSample, float secondShare)
    { return (firstSample * (1.0f - secondShare)) * 0.5f + (secondSample * secondShare) * 0.5f; };

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = run.getChannelPointer (channel);
        if (fadingEngines == nullptr)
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
            // Counts from 1, so with a fadeLength of 2400 the weight goes from 1 / 2400 to exactly
            // 1 at the last sample. The limit holds it there when the fade ends inside a run.
            const auto newShare = std::min (1.0f, (float) (fadePosition + (int) i + 1) / (float) fadeLength);
            const auto oldMix = pairMix (fadingFirstSamples[i], fadingSecondSamples[i], share);
            mixed[i] = (oldMix + (pairMix (firstSamples[i], mixed[i], share) - oldMix) * newShare) * makeUp;
        }
    }

    // Advanced after all channels, so that they share the same weights and the next run continues
    // from here.
    if (fadingEngines != nullptr)
        fadePosition += (int) numSamples;
}

// Clears the engines' sound but leaves Time's ramp, the fade position and any waiting set as they
// are.
void ReverbStage::reset() noexcept
{
    if (engines != nullptr)
        engines->reset();
    if (fadingEngines != nullptr)
        fadingEngines->reset();
}

bool ReverbStage::isSettled() const noexcept
{
    // Comes before the test of ran: even a switched-off stage needs another process call to take
    // the waiting set.
    if (incomingEngines.load() != nullptr)
        return false;
    return ! ran || (! timeSmoothed.isSmoothing() && fadingEngines == nullptr && engines != nullptr && engines->holdsNothing());
}

void ReverbStage::skipSilence (int numSamples) noexcept
{
    jassert (isSettled());
    // A stage that did not run leaves its engines where they stood, as process does while switched
    // off.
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
