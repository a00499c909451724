#pragma once

#include "SpaceResponses.h"
#include "dsp/convolver/PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The convolvers one set of the spaces' responses runs on, space i as their response i: the
    direct terms of every space in one, and, while any space plays a true-stereo response, its
    cross terms in a second one, which hears the input with its two channels swapped and whose
    output is added (the other spaces play a silent one-sample response there).

    A space beside the pair is kept ready, computed unheard, when it plays more than
    caughtUpAtOnceSeconds of terms: its catch-up as it enters would cost a block too much, and kept
    ready it enters already caught up. A shorter one (every built-in space) rests until it enters
    and is caught up at once, which costs little, so that the built-in spaces cost what two do.

    Thread: prepare on any thread but the audio thread, never while the audio thread runs them;
    the rest on the audio thread, where it allocates nothing and takes no lock. */
class SpaceConvolvers
{
public:
    // The built-in hall's 4 s caught up at once takes a block of 64 at 48 kHz some 0.4 ms of its
    // 1.33 ms; a response twice as long would take more than half.
    static constexpr double caughtUpAtOnceSeconds = 4.5;

    /** Partitions what the spaces play, or takes the spectra another stage made of it, for this
        spec; catchUpSamples as PartitionedConvolver::prepare takes it. */
    void prepare (const SpaceResponses::Samples& samples, const juce::dsp::ProcessSpec& spec, int catchUpSamples);

    bool hasCrossTerms() const noexcept { return cross != nullptr; }

    /** The pair's first space into firstOutput, its second (first + 1) into secondOutput, and the
        spaces beside the pair that play long responses kept ready. swappedRun is the run with its channels swapped, read
        when hasCrossTerms; crossOutputs are two blocks of the run's size to compute the cross
        terms in. Each convolver reads its input per tick before it writes that tick, so
        secondOutput may be the run itself. */
    void runPair (const juce::dsp::AudioBlock<float>& run, const juce::dsp::AudioBlock<float>& swappedRun, bool runIsSilent, int first,
                  const juce::dsp::AudioBlock<float>& firstOutput, const juce::dsp::AudioBlock<float>& secondOutput,
                  const std::array<juce::dsp::AudioBlock<float>, 2>& crossOutputs) noexcept;

    void reset() noexcept;
    bool holdsNothing() const noexcept;
    void skipSilence (int numSamples) noexcept;

    /** The convolver of the direct terms, whose responses' lengths are the spaces'. */
    const PartitionedConvolver& getDirect() const noexcept { return direct; }

private:
    PartitionedConvolver direct;
    std::unique_ptr<PartitionedConvolver> cross; // null while no space plays a true-stereo response
    std::array<bool, SpaceResponses::numSpaces> keptReadyBesidePair {}; // the spaces longer than caughtUpAtOnceSeconds
};
