/*
 * Drives the whole convolution from one clock, samplesProcessed, which places the ring accesses
 * and decides when the level jobs run. process first settles which responses hold a workspace,
 * then cuts the input at tick boundaries: at each boundary the larger levels' jobs and the
 * catch-up slices run, then each part is written to the history and answered by the head. The
 * first entry of levels belongs to the head, so loops over the larger levels start at the second.
 * prepare must come before the rest, and skipSilence needs holdsNothing to be true.
 */
#include "PartitionedConvolver.h"

#include <algorithm>

void PartitionedConvolver::prepare (const std::vector<Samples>& newResponses, int numChannels, int maximumBlockSize, int catchUpSamples)
{
    std::vector<int> lengths;
    for (const auto& response : newResponses)
        lengths.push_back (response->getNumSamples());
    plan = ConvolverPlan (maximumBlockSize, numChannels, lengths, catchUpSamples);

    inputHistory.prepare (plan);
    levels.resize (plan.getLevels().size());
    for (size_t levelIndex = 0; levelIndex < levels.size(); ++levelIndex)
        levels[levelIndex].prepare (plan, levelIndex);
    head.prepare (plan);
    sumSamples.assign ((size_t) (2 * plan.getLevels().back().partitionSize), 0.0f);
    unheardOutput.setSize (numChannels, plan.getTick());

    workspaces.resize ((size_t) maxActive);
    for (auto& workspace : workspaces)
        workspace.prepare (plan);

    // The partition spectra are made with the levels' own transforms, so the levels have to be
    // prepared before the responses.
    const auto transform = [this] (size_t levelIndex, const float* frame, float* real, float* imag)
    { levels[levelIndex].transform (frame, real, imag); };
    responses.resize (newResponses.size());
    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
        responses[responseIndex].prepare (newResponses[responseIndex], plan, transform);

    // Set before reset, which places soundEnd by it.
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
    // Puts the last sound a full span before the clock's zero, so that the span test in
    // holdsNothing passes at once, before any input has come.
    soundEnd = -memorySpan;
    inputHistory.clear();
    for (auto& level : levels)
        level.clear();
    for (auto& response : responses)
        if (response.isActive())
            response.leave();
}

bool PartitionedConvolver::holdsNothing() const noexcept
{
    // With a span of 1000 and sound that ended at 512, the first half becomes true once the clock
    // reaches 1512. A response still catching up has work due at coming ticks, which a skip would
    // pass over.
    return samplesProcessed - soundEnd >= memorySpan
        && std::none_of (responses.begin(), responses.end(), [] (const ConvolverResponse& response) { return response.isCatchingUp(); });
}

bool PartitionedConvolver::isCaughtUp (int response) const noexcept
{
    const auto& named = responses[(size_t) response];
    return named.isActive() && ! named.isCatchingUp();
}

std::int64_t PartitionedConvolver::getBinsMultiplied() const noexcept
{
    std::int64_t bins = 0;
    for (const auto& level : levels)
        bins += level.getBinsMultiplied();
    return bins;
}

void PartitionedConvolver::process (const juce::dsp::AudioBlock<const float>& input, bool inputIsSilent, std::span<const Output> outputs,
                                    std::span<const int> keptReady) noexcept
{
    jassert ((int) input.getNumChannels() == plan.getNumChannels());
    jassert ((int) outputs.size() <= maxOutputs);
    jassert ((int) (outputs.size() + keptReady.size()) <= maxActive);

    leaveAndEnter (outputs, keptReady);

    const auto tick = plan.getTick();
    const auto numSamples = (int) input.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        // A call may begin and end anywhere in a tick. With a tick of 64, 40 samples already
        // processed and a call of 100, the parts are 24, 64 and 12 samples, and the tick work runs
        // before the second and the third.
        const auto startInTick = (int) (samplesProcessed % tick);
        if (startInTick == 0)
        {
            const auto tickIndex = samplesProcessed / tick;
            // This tick's jobs run before the part is written, so the history ends at the tick's
            // start. The catch-up comes after them and is therefore told that the next tick to run
            // is tickIndex + 1.
            runLevelJobs (tickIndex);
            for (auto& response : responses)
                if (response.isCatchingUp())
                    catchUp (response, response.getWorkspace().binsPerSlice, tickIndex + 1);
        }

        const auto partLength = std::min (tick - startInTick, numSamples - done);
        inputHistory.write (input, (size_t) done, samplesProcessed, partLength);
        runHead (partLength, outputs, keptReady, (size_t) done);
        samplesProcessed += partLength;
        done += partLength;
    }

    // A call that is not silent counts as sound up to its end, even if its last samples are zeros;
    // that can only make holdsNothing true later, not too early.
    if (! inputIsSilent)
        soundEnd = samplesProcessed;
}

void PartitionedConvolver::skipSilence (int numSamples) noexcept
{
    jassert (holdsNothing());
    // The skip may end in the middle of a tick, since process works out its place in the tick from
    // this clock.
    samplesProcessed += numSamples;
    for (auto& level : levels)
        level.skippedTo (samplesProcessed);
}

// Those leaving first, so that those entering find their workspaces free. A heard response still
// catching up finishes at once: its output is used from now on.
void PartitionedConvolver::leaveAndEnter (std::span<const Output> outputs, std::span<const int> keptReady) noexcept
{
    const auto isHeard = [outputs] (size_t responseIndex)
    { return std::any_of (outputs.begin(), outputs.end(), [responseIndex] (const Output& output) { return output.response == (int) responseIndex; }); };
    const auto isKeptReady = [keptReady] (size_t responseIndex) { return std::find (keptReady.begin(), keptReady.end(), (int) responseIndex) != keptReady.end(); };

    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
        if (responses[responseIndex].isActive() && ! isHeard (responseIndex) && ! isKeptReady (responseIndex))
            responses[responseIndex].leave();

    const auto tick = plan.getTick();
    // Rounds up to the first tick whose jobs have not run. With a tick of 64, a clock at 128 gives
    // tick 2, whose jobs are still to come, while 130 gives tick 3, because those of tick 2 ran at
    // 128.
    const auto firstTickToRun = (samplesProcessed + tick - 1) / tick;
    for (size_t responseIndex = 0; responseIndex < responses.size(); ++responseIndex)
    {
        auto& response = responses[responseIndex];
        const auto heard = isHeard (responseIndex);
        if (response.isActive())
        {
            if (heard && response.isCatchingUp())
                catchUp (response, response.getWorkspace().binsToCatchUp, firstTickToRun);
            // An active response keeps its workspace and its progress when it moves between the
            // heard and the kept ready.
            continue;
        }
        if (! heard && ! isKeptReady (responseIndex))
            continue;
        // prepare made maxActive workspaces and only responses named in this call still hold one,
        // so the limit process asserts on the two lists leaves one free here.
        const auto free = std::find_if (workspaces.begin(), workspaces.end(), [] (const ResponseWorkspace& workspace) { return ! workspace.taken; });
        jassert (free != workspaces.end());
        enter (response, *free, heard);
    }
}

// The head's missed work is small and done at once; the larger levels' is noted as owed and done
// now when the response is heard, else in slices at the ticks that follow.
void PartitionedConvolver::enter (ConvolverResponse& response, ResponseWorkspace& workspace, bool heard) noexcept
{
    response.enter (workspace);
    const auto tick = plan.getTick();
    const auto firstTickToRun = (samplesProcessed + tick - 1) / tick;
    head.catchUp (levels.front(), response, samplesProcessed);

    std::int64_t owed = 0;
    for (auto& level : std::span (levels).subspan (1))
        owed += level.owe (response, samplesProcessed, firstTickToRun);
    workspace.binsToCatchUp = owed;
    const auto slices = plan.getCatchUpSlices();
    // Rounded up so that the planned number of slices covers the debt: 1000 bins over 3 slices
    // gives 334 each, where 333 would leave one bin for a fourth.
    workspace.binsPerSlice = slices > 0 ? (owed + slices - 1) / slices : owed;
    if (heard || slices == 0)
        catchUp (response, owed, firstTickToRun);
}

void PartitionedConvolver::catchUp (ConvolverResponse& response, std::int64_t binBudget, std::int64_t nextTickToRun) noexcept
{
    // The levels draw on one budget in order. Of 334 bins, if the first larger level reports 200
    // done, the next is offered 134, and once nothing is left the remaining levels wait for a
    // later slice.
    auto budgetLeft = binBudget;
    for (auto& level : std::span (levels).subspan (1))
        if (budgetLeft > 0)
            budgetLeft -= level.catchUp (response, budgetLeft, samplesProcessed, nextTickToRun, inputHistory, sumSamples.data());
    auto& workspace = response.getWorkspace();
    // Takes off what the levels reported, not what was offered, and stops at zero should they
    // report more than was still owed.
    workspace.binsToCatchUp = std::max<std::int64_t> (0, workspace.binsToCatchUp - (binBudget - budgetLeft));
}

void PartitionedConvolver::runLevelJobs (std::int64_t tickIndex) noexcept
{
    for (auto& level : std::span (levels).subspan (1))
        level.runJobTick (tickIndex, responses, inputHistory, sumSamples.data());
}

void PartitionedConvolver::runHead (int partLength, std::span<const Output> outputs, std::span<const int> keptReady, size_t outputStart) noexcept
{
    auto& headLevel = levels.front();
    // Needs the part already in the history, and samplesProcessed still at the part's start:
    // process writes before this call and advances the clock after it. The answers below all build
    // on this one transform.
    head.transformTick (headLevel, inputHistory, samplesProcessed, partLength);
    for (const auto& output : outputs)
        head.answer (headLevel, responses[(size_t) output.response], samplesProcessed, partLength, output.block, outputStart);
    // Kept ready, a response answers too, so that its sums and pending output move on as a heard one's do.
    const juce::dsp::AudioBlock<float> unheard (unheardOutput);
    // Put out from sample 0 whatever the place in the call: the buffer is one tick long, and a
    // part is never longer than that.
    for (const auto response : keptReady)
        head.answer (headLevel, responses[(size_t) response], samplesProcessed, partLength, unheard, 0);
}
