#pragma once

#include "PlayingSpaces.h"
#include "UserImpulseFile.h"
#include "dsp/SignalChain.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

/** The one thread that makes what the spaces play: it decodes the stored copies the state brings,
    hands the responses to the reverb (which resamples and partitions them there) and publishes each
    result whole as a new PlayingSpaces snapshot. Its jobs run one at a time in the order they came;
    of several choices waiting, only the newest is applied, and only the copies the spaces do not
    play yet are decoded. A user's file is read and decoded on a thread of its own, which then hands
    its audio to this one: a file that is slow to read (a stalled network share) delays neither
    another space's load nor anything else the loader does, and the loader's end cancels every read
    still on its way, a stored copy's file's too. A restored copy embedded beyond the budget
    without a file behind it goes into the library once decoded (keptInLibrary), after the choice
    is applied. While it has nothing else to do, and once
    asked to, it measures the decay time of each space that has none yet, one space at a time, so
    that a measurement never holds up a change for long.

    Thread: choose, load (whose file is read on a thread of its own), play, startMeasuring,
    isBusy, getPlaying and deliverReplies on any thread but the audio thread, and play not on the
    loader's own (it waits for the loader); isApplied and
    waitUntilApplied on any, a non-realtime audio thread too (they only read and wait on an atomic);
    the jobs and the published callback on the loader's own thread, the replied callback on it or
    on the thread that read a refused file. */
class SpaceLoader
{
public:
    static constexpr int numSpaces = PlayingSpaces::numSpaces;

    /** What the state's tree holds for the spaces: a copy each (empty for the built-in response)
        and a shape each. */
    struct Choices
    {
        std::array<StoredImpulse::Copy, numSpaces> copies;
        std::array<ImpulseShape, numSpaces> shapes;
    };

    /** What a load ended with: the copy for the tree, or why the file was refused. */
    using Loaded = std::variant<StoredImpulse::Copy, UserImpulseFile::Refusal>;

    /** Numbers the choices in the order they were made. */
    using Ticket = std::uint64_t;

    /** A copy a choice embedded beyond the budget without a file behind it, once the library keeps
        its samples: the space, the copy, and the reference (StoredImpulse::toReference) the tree
        is to hold instead. */
    struct KeptInLibrary
    {
        int space = 0;
        StoredImpulse::Copy embedded, reference;
    };

    /** published is called after each new snapshot, replied once a load's reply or a copy kept in
        the library waits for deliverReplies; published on the loader's thread, replied on it or on
        the thread that read a refused file. keptInLibrary is called
        by deliverReplies. */
    SpaceLoader (SignalChain& chain, std::function<void()> published, std::function<void()> replied,
                 std::function<void (const KeptInLibrary&)> keptInLibrary);
    ~SpaceLoader();

    /** Makes the spaces play these choices, after what came before. Returns at once, with the
        choice's ticket. */
    Ticket choose (const Choices& choices);

    /** Whether the choice of that ticket, or a later one, is what the spaces play. */
    bool isApplied (Ticket ticket) const noexcept { return choicesApplied.load() >= ticket; }

    /** Returns once isApplied (ticket). */
    void waitUntilApplied (Ticket ticket) const noexcept;

    /** Reads the file (opened by open) and, when it is an impulse response the plug-in takes, makes
        it the space's response. The reply, given the copy or the refusal, waits for
        deliverReplies; a load the loader's end cancels has none. */
    void load (int space, const juce::File& file, std::function<void (const Loaded&)> reply,
               UserImpulseFile::Opener open = UserImpulseFile::openOrdinaryFile);

    /** Makes audio already read the space's response, returning its copy once the reverb has it. */
    StoredImpulse::Copy play (int space, UserImpulseFile::Audio audio);

    /** Calls, on the calling thread, the replies of the loads that have finished, and
        keptInLibrary for the copies the library has kept since. */
    void deliverReplies();

    /** From now on, measures the decay time of each space that has none. */
    void startMeasuring();

    /** Whether a job is waiting or running, a file is being read, or a decay time is still to be
        measured. */
    bool isBusy() const;

    /** The snapshot published last. */
    std::shared_ptr<const PlayingSpaces> getPlaying() const;

private:
    using Job = std::function<void()>;

    // A thread reading a user's file, and whether it has finished (with the mutex held).
    struct Reader
    {
        std::thread thread;
        bool finished = false;
    };

    Ticket enqueue (Job job);
    void run();
    void readFile (int space, const juce::File& file, const std::function<void (const Loaded&)>& reply, const UserImpulseFile::Opener& open);
    void deliver (std::function<void (const Loaded&)> reply, Loaded loaded);
    void applyNewestChoices();
    void apply (const Choices& choices);
    void keepInLibrary (int space, const StoredImpulse::Copy& embedded);
    StoredImpulse::Copy playAudio (int space, UserImpulseFile::Audio audio);
    void measure (int space);
    void publish (PlayingSpaces next, bool responsesChanged);
    // With the mutex held.
    std::optional<int> firstUnmeasured() const;
    PlayingSpaces::Space decoded (const StoredImpulse::Copy& copy) const;
    static PlayingSpaces::Space refused (const StoredImpulse::Copy& copy, const UserImpulseFile::Refusal& refusal);

    SignalChain& chain;
    const std::function<void()> published, replied;
    const std::function<void (const KeptInLibrary&)> keptInLibrary;

    // Set when the loader ends: every read still on its way stops at its next chunk.
    std::atomic<bool> cancelled { false };

    // The ticket of the newest choice applied.
    std::atomic<Ticket> choicesApplied { 0 };

    // Guards everything below; held only to look or swap, never while a job runs.
    mutable std::mutex mutex;
    // What the spaces play; only the loader's thread publishes.
    std::shared_ptr<const PlayingSpaces> playing = std::make_shared<const PlayingSpaces>();
    std::condition_variable workWaiting, jobDone;
    // Told when choicesApplied grows.
    mutable std::condition_variable choiceApplied;
    std::deque<Job> jobs;
    // Jobs queued and done so far, so that a caller can wait for its own.
    Ticket jobsQueued = 0, jobsDone = 0;
    // The newest choice, its ticket, and whether a job to apply it is queued.
    Choices newestChoices;
    Ticket choicesMade = 0;
    bool applyQueued = false;
    std::vector<Job> replies;
    bool measuring = false, working = false, stopping = false;
    // The threads reading users' files; a finished one is joined when the next starts, or at the end.
    std::list<Reader> readers;

    // Started last, once everything it reads exists.
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (SpaceLoader)
};
