#pragma once

#include "Ramp.h"
#include "SpaceConvolvers.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** Hands convolvers built on another thread to the audio thread and back. A new set is published
    through one atomic pointer; the audio thread takes it at a block boundary and crossfades from
    the set that sounded to it (Ramp::Crossfade), then publishes the old set through a second
    pointer, for another thread to free. One crossfade at a time, and only once the set before the
    last has been collected, so that the audio thread never holds two sets to give back. Each set
    is owned by whoever holds its pointer.

    A timer on the message thread frees the old sets, as the audio thread may free and post
    nothing: it ticks only from an offer until every set offered has been taken and the one it
    replaced freed, so that nothing wakes while nothing changes. Without a message loop (tools),
    the next offer frees the set before.

    Thread: prepareSounding where the host prepares (never while the audio thread runs); offer and
    releaseRetired on any thread but the audio thread, one at a time; the timer on the message
    thread; the rest on the audio thread, where nothing is allocated, freed or locked. */
class ConvolverHandOver : private juce::Timer
{
public:
    ConvolverHandOver() = default;
    ~ConvolverHandOver() override;

    /** Drops whatever was on its way to the audio thread or back, readies the crossfade for the
        rate, and gives the set that sounds (made if there is none) to be prepared again in place,
        which keeps its memory. */
    SpaceConvolvers& prepareSounding (double sampleRate);

    /** Publishes a new set for the audio thread, in place of one it has not taken yet. */
    void offer (std::unique_ptr<SpaceConvolvers> built);

    /** Frees the set the audio thread has finished crossfading from. */
    void releaseRetired();

    /** At a block's start: takes a new set, if one waits and no crossfade runs. */
    void takeIncoming() noexcept;

    /** The set that sounds (null before prepareSounding), and the one it crossfades from (null
        when none). */
    SpaceConvolvers* getSounding() noexcept { return sounding.get(); }
    const SpaceConvolvers* getSounding() const noexcept { return sounding.get(); }
    SpaceConvolvers* getFading() noexcept { return fading.get(); }

    /** into = fadingOut crossfaded into into, sample by sample, moving the crossfade on. */
    void crossfade (const juce::dsp::AudioBlock<float>& fadingOut, juce::dsp::AudioBlock<float>& into) noexcept { fade.mixFrom (fadingOut, into); }

    /** After a block: gives the old set back once its crossfade has ended, or at once when the
        block was not heard. */
    void finishFade (bool heard) noexcept;

    /** Whether its timer ticks: from an offer until every set offered has been taken and the one
        it replaced freed. */
    bool isCollecting() const { return isTimerRunning(); }

    /** Whether no set waits for the audio thread and none is fading. */
    bool isIdle() const noexcept { return incoming.load() == nullptr && fading == nullptr; }
    bool hasIncoming() const noexcept { return incoming.load() != nullptr; }

private:
    void timerCallback() override;
    // Deletes the set, counting it back when it was one of those offered.
    void freeSet (SpaceConvolvers* set) noexcept;

    std::unique_ptr<SpaceConvolvers> sounding, fading; // the audio thread's, while it runs
    std::atomic<SpaceConvolvers*> incoming { nullptr }; // built, for the audio thread to take
    std::atomic<SpaceConvolvers*> retired { nullptr };  // faded from, for another thread to free
    Ramp::Crossfade<int> fade;                          // its value counts the sets taken
    // Sets offered that are not freed yet, or the ones they replace: the timer ticks while any is.
    std::atomic<int> setsAway { 0 };
};
