/*
 * Replaces the block with a reverb blended from two spaces at a time, the Time setting choosing
 * the pair and its balance. prepare must come first: it builds the sounding convolvers in place,
 * while later user responses are built aside and passed to the audio thread through handOver.
 * process takes a waiting set, splits the block into runs that keep one pair, and processPair
 * renders each run. While a replaced set fades, both sets render the same input and are
 * crossfaded. buildMutex guards the responses and the prepared spec; process never takes it.
 */
#include "ReverbStage.h"

#include "Silence.h"

#include <algorithm>
#include <cmath>

// Builds nothing: the new response is heard only after the next prepare, or once setUserResponses
// builds a set.
void ReverbStage::setImpulseResponse (int space, const void* fileData, size_t fileSize)
{
    const std::scoped_lock lock (buildMutex);
    responses.setFile (space, fileData, fileSize);
}

void ReverbStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const std::scoped_lock lock (buildMutex);
    preparedSpec = spec;
    // Rebuilds the set in place rather than offering a new one, so process must not run meanwhile.
    build (handOver.prepareSounding (spec.sampleRate));

    const auto numChannels = (int) spec.numChannels;
    const auto maximumBlockSize = (int) spec.maximumBlockSize;
    for (auto* buffer : { &firstSpaceOutput, &fadingFirstOutput, &fadingSecondOutput, &swappedInput, &crossFirstOutput, &crossSecondOutput })
        buffer->setSize (numChannels, maximumBlockSize);
    // Resetting the smoother also ends a glide under way, leaving it at its target.
    timeSmoothed.reset (spec.sampleRate, Ramp::seconds);
    timeValues.resize ((size_t) maximumBlockSize);
    ran = false;
}

void ReverbStage::setUserResponses (const UserResponses& userResponses)
{
    const std::scoped_lock lock (buildMutex);
    // Done before the early return, so that a call that changes nothing still releases retired
    // sets.
    handOver.releaseRetired();
    if (! responses.setUserResponses (userResponses) || ! preparedSpec.has_value())
        return;

    // Before the first prepare there is no rate to build for, so the responses just wait in the
    // store. Afterwards the set is completed here and only then offered; the audio thread never
    // meets a half-built one.
    auto built = std::make_unique<SpaceConvolvers>();
    build (*built);
    handOver.offer (std::move (built));
}

// Reads preparedSpec unchecked: callers hold buildMutex and have made sure it is set.
void ReverbStage::build (SpaceConvolvers& convolvers)
{
    convolvers.prepare (responses.samplesAt (preparedSpec->sampleRate), *preparedSpec, shortestCrossingSamples (preparedSpec->sampleRate));
}

// Time's ramp moves it at most its whole range in Ramp::seconds, so it takes at least this long to
// cross the middle band.
int ReverbStage::shortestCrossingSamples (double sampleRate) noexcept
{
    // A band 0.5 wide crossed by a ramp of 1440 steps would give 0.5 x 1440 - 1 = 719 samples. The
    // one taken off keeps the figure a lower bound despite rounding, and the max keeps it from
    // going negative for a very narrow band.
    const auto rampSteps = std::floor (Ramp::seconds * sampleRate);
    const auto [lowEdge, highEdge] = timeBandEdges;
    return std::max (0, (int) ((double) (highEdge - lowEdge) * rampSteps) - 1);
}

void ReverbStage::jumpTo (const ChainSettings& settings) noexcept { timeSmoothed.setCurrentAndTargetValue (settings.time); }

// An edge belongs to the band above it, where secondShareAt starts again from 0.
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
    handOver.takeIncoming();
    ran = settings.timeOn;
    if (! ran)
    {
        // Nothing of the stage is heard: the new convolvers simply take over.
        handOver.finishFade (false);
        // The Time ramp is left alone too: when the stage comes back on, Time glides from where it
        // stood.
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

    // Called once after the last run, not in processPair, which may run several times in a block
    // and looks up both sets each time.
    handOver.finishFade (true);
}

namespace
{
// The first channels and samples of a buffer the stage keeps beside the block.
juce::dsp::AudioBlock<float> besideBlock (juce::AudioBuffer<float>& buffer, size_t numChannels, size_t numSamples)
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
}

// into = the pair's mix: the first space's output and the second's (already in into), each at its
// share, sample by sample.
void mixPair (const juce::dsp::AudioBlock<float>& firstOutput, juce::dsp::AudioBlock<float>& into, const float* secondShares) noexcept
{
    // The pair is mixed at half level: a share of 0.25 gives 0.375 of the first space and 0.125 of
    // the second.
    for (size_t channel = 0; channel < into.getNumChannels(); ++channel)
    {
        const auto* firstSamples = firstOutput.getChannelPointer (channel);
        auto* mixed = into.getChannelPointer (channel);
        for (size_t i = 0; i < into.getNumSamples(); ++i)
            mixed[i] = (firstSamples[i] * (1.0f - secondShares[i])) * 0.5f + (mixed[i] * secondShares[i]) * 0.5f;
    }
}
} // namespace

void ReverbStage::processPair (juce::dsp::AudioBlock<float> run, int first, float* times) noexcept
{
    // From here on the run's times are the second space's shares.
    auto* secondShares = times;
    // Equal ends mean a constant run, since Time moves one way within a block. Writing over the
    // times is possible because each is read before its share replaces it, and process looks only
    // at times beyond this run afterwards.
    if (const auto length = run.getNumSamples(); times[0] == times[length - 1])
        std::fill_n (secondShares, length, secondShareAt (times[0], first));
    else
        for (size_t i = 0; i < length; ++i)
            secondShares[i] = secondShareAt (times[i], first);

    const auto numChannels = run.getNumChannels();
    const auto numSamples = run.getNumSamples();
    auto& sounding = *handOver.getSounding();
    auto* fading = handOver.getFading();

    // The cross convolvers hear the run with its channels swapped, copied before anything writes
    // into the run.
    const auto swappedRun = besideBlock (swappedInput, numChannels, numSamples);
    if (sounding.hasCrossTerms() || (fading != nullptr && fading->hasCrossTerms()))
        for (size_t channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy (swappedRun.getChannelPointer (channel), run.getChannelPointer (numChannels - 1 - channel), (int) numSamples);

    // The old convolvers read the run before the new ones' second space overwrites it.
    const auto runIsSilent = Silence::isSilent (run);
    // Both sets use these cross buffers in turn, so nothing in them outlasts a runPair call.
    const std::array crossOutputs { besideBlock (crossFirstOutput, numChannels, numSamples), besideBlock (crossSecondOutput, numChannels, numSamples) };
    auto fadingFirst = besideBlock (fadingFirstOutput, numChannels, numSamples);
    if (fading != nullptr)
    {
        auto fadingSecond = besideBlock (fadingSecondOutput, numChannels, numSamples);
        fading->runPair (run, swappedRun, runIsSilent, first, fadingFirst, fadingSecond, crossOutputs);
        mixPair (fadingFirst, fadingSecond, secondShares);
    }

    const auto firstOutput = besideBlock (firstSpaceOutput, numChannels, numSamples);
    sounding.runPair (run, swappedRun, runIsSilent, first, firstOutput, run, crossOutputs);
    mixPair (firstOutput, run, secondShares);
    // mixPair left the old set's mix in fadingSecondOutput. The crossfade comes before the make-up
    // gain, so that both sets get the same gain.
    if (fading != nullptr)
        handOver.crossfade (besideBlock (fadingSecondOutput, numChannels, numSamples), run);
    run.multiplyBy (juce::Decibels::decibelsToGain (reverbMakeUpGainDb));
}

void ReverbStage::reset() noexcept
{
    if (auto* sounding = handOver.getSounding())
        sounding->reset();
    if (auto* fading = handOver.getFading())
        fading->reset();
}

// A waiting set counts even with the stage off, because only process can take it over.
bool ReverbStage::isSettled() const noexcept
{
    if (handOver.hasIncoming())
        return false;
    const auto* sounding = handOver.getSounding();
    return ! ran || (! timeSmoothed.isSmoothing() && handOver.isIdle() && sounding != nullptr && sounding->holdsNothing());
}

void ReverbStage::skipSilence (int numSamples) noexcept
{
    // Being settled also guarantees a sounding set whenever ran is true, hence no null check
    // below.
    jassert (isSettled());
    if (ran)
        handOver.getSounding()->skipSilence (numSamples);
}

int ReverbStage::getImpulseResponseLength (int space) const noexcept
{
    const auto* sounding = handOver.getSounding();
    return sounding != nullptr && space < sounding->getDirect().getNumResponses() ? sounding->getDirect().getResponseLength (space) : 0;
}

bool ReverbStage::sharesImpulseResponsesWith (const ReverbStage& other) const noexcept
{
    const auto* mine = handOver.getSounding();
    const auto* theirs = other.handOver.getSounding();
    if (mine == nullptr || theirs == nullptr)
        return false;
    // Only the direct convolvers are compared. The bounds come first because sharesPartitions
    // needs a response that exists on both sides.
    for (int space = 0; space < numSpaces; ++space)
        if (space >= mine->getDirect().getNumResponses() || space >= theirs->getDirect().getNumResponses()
            || ! mine->getDirect().sharesPartitions (theirs->getDirect(), space))
            return false;
    return true;
}
