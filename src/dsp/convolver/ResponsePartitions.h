#pragma once

#include "ConvolverPlan.h"
#include "SplitSpectra.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** One response's partition spectra for one plan, per level and response channel, scaled so that
    the unscaled inverse transform gives the convolution. They depend only on the samples and the
    plan's cut (the tick and the longest response), so convolvers in one process that run the same
    samples with the same plan share one immutable set, made by whichever prepares first and
    freed with its last holder.

    Thread: find on any thread but the audio thread; a set is read only once made, on any thread. */
class ResponsePartitions
{
public:
    /** A response's samples, shared so that their partitions can be found again by their address. */
    using Samples = std::shared_ptr<const juce::AudioBuffer<float>>;

    /** The forward transform of a frame of twice the level's partition size into a spectrum. */
    using Transform = std::function<void (size_t levelIndex, const float* frame, float* real, float* imag)>;

    /** The set for these samples and this plan: the one another convolver made, or one made now
        with the given transform. */
    static std::shared_ptr<const ResponsePartitions> find (const Samples& samples, const ConvolverPlan& plan, const Transform& transform);

    /** How many sets the process holds now, shared or not. */
    static int getNumAlive();

    ResponsePartitions (const Samples& samples, const ConvolverPlan& plan, const Transform& transform);

    /** The level's partitions for this channel of the response (a mono one has only channel 0). */
    const SplitSpectra& get (size_t levelIndex, int channel) const noexcept { return levelSpectra[levelIndex][(size_t) channel]; }

private:
    Samples samples; // held so that their address, which names the set in the table, stays theirs
    std::vector<std::array<SplitSpectra, ConvolverPlan::maxChannels>> levelSpectra; // per level and response channel
};
