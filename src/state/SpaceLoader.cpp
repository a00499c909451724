/*
 * Decodes, plays and measures the spaces' responses away from the threads that ask for it. One
 * worker thread runs a queue of jobs in order, while each file being loaded is read on a thread of
 * its own, which then hands the samples to the worker as a job. Jobs copy the current immutable
 * snapshot, change the copy and publish it, so readers never see a half-made state. One mutex
 * guards the queue, the tickets, the readers and the waiting replies. Results for callers are
 * stored until deliverReplies runs them, and decay times are measured only when no job waits.
 */
#include "SpaceLoader.h"

#include <algorithm>

#include <algorithm>

// The worker starts inside the initialiser list and may enter run() at once, so every member run()
// uses has to be declared before the worker.
SpaceLoader::SpaceLoader (SignalChain& signalChain, std::function<void()> onPublished, std::function<void()> onReplied,
                          std::function<void (const KeptInLibrary&)> onKeptInLibrary)
    : chain (signalChain), published (std::move (onPublished)), replied (std::move (onReplied)),
      keptInLibrary (std::move (onKeptInLibrary)), worker ([this] { run(); })
{
}

SpaceLoader::~SpaceLoader()
{
    // Set before the joins, since the reads and decodes are handed this flag and a reader that
    // sees it set returns without queueing anything.
    cancelled = true;
    std::list<Reader> ending;
    {
        const std::scoped_lock lock (mutex);
        // The readers are taken out and joined without the mutex, because each locks it once more
        // to mark itself finished. Swapping a std::list leaves its elements where they are, so the
        // reference each thread holds stays valid.
        ending.swap (readers);
    }
    for (auto& reader : ending)
        reader.thread.join();
    {
        const std::scoped_lock lock (mutex);
        // Set under the mutex, so that the worker cannot miss it between testing its condition and
        // falling asleep.
        stopping = true;
    }
    workWaiting.notify_all();
    worker.join();
}

// Choices made faster than they are applied collapse into the newest. Three calls before the job
// runs queue one job, which applies the third's choices and releases the waits for all three
// tickets.
SpaceLoader::Ticket SpaceLoader::choose (const Choices& choices)
{
    const std::scoped_lock lock (mutex);
    newestChoices = choices;
    ++choicesMade;
    if (! applyQueued)
    {
        applyQueued = true;
        enqueue ([this] { applyNewestChoices(); });
    }
    return choicesMade;
}

// A condition rather than the atomic's own wait, which some standard libraries (MinGW's) can
// leave asleep after the notification.
void SpaceLoader::waitUntilApplied (Ticket ticket) const noexcept
{
    std::unique_lock lock (mutex);
    choiceApplied.wait (lock, [this, ticket] { return choicesApplied.load() >= ticket; });
}

void SpaceLoader::load (int space, const juce::File& file, std::function<void (const Loaded&)> reply, UserImpulseFile::Opener open)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const std::scoped_lock lock (mutex);
    // Joining under the mutex cannot deadlock here: a reader seen as finished has already released
    // the mutex for the last time.
    readers.remove_if ([] (Reader& reader)
                       {
                           if (reader.finished)
                               reader.thread.join();
                           return reader.finished;
                       });
    // The reader marks itself finished under the mutex, which is held until its thread is stored.
    auto& reader = readers.emplace_back();
    reader.thread = std::thread ([this, space, file, reply = std::move (reply), open = std::move (open), &reader]
                                 {
                                     readFile (space, file, reply, open);
                                     const std::scoped_lock finishedLock (mutex);
                                     reader.finished = true;
                                 });
}

void SpaceLoader::readFile (int space, const juce::File& file, const std::function<void (const Loaded&)>& reply, const UserImpulseFile::Opener& open)
{
    juce::Thread::setCurrentThreadName ("Marovine file");
    auto read = UserImpulseFile::read (file, { &cancelled }, open);
    if (cancelled)
        return;
    // A refusal changes nothing that plays, so it is answered from the reader thread without
    // passing through the worker.
    if (auto* refusal = std::get_if<UserImpulseFile::Refusal> (&read))
    {
        deliver (reply, std::move (*refusal));
        return;
    }
    // Shared, as a job is copyable and the samples are not to be copied.
    const auto audio = std::make_shared<UserImpulseFile::Audio> (std::get<UserImpulseFile::Audio> (std::move (read)));
    const std::scoped_lock lock (mutex);
    enqueue ([this, space, audio, reply] { deliver (reply, playAudio (space, std::move (*audio))); });
}

// The callback is called after the mutex is released, so that it may call back into this class.
void SpaceLoader::deliver (std::function<void (const Loaded&)> reply, Loaded loaded)
{
    {
        const std::scoped_lock lock (mutex);
        replies.push_back ([reply = std::move (reply), loaded = std::move (loaded)] { reply (loaded); });
    }
    replied();
}

// Blocks until the worker has played the audio, so calling it from the worker itself would wait
// for ever. The job refers to this call's locals, which is sound only because the call does not
// return before the job is done.
StoredImpulse::Copy SpaceLoader::play (int space, UserImpulseFile::Audio audio)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    StoredImpulse::Copy copy;
    std::unique_lock lock (mutex);
    const auto ticket = enqueue ([this, space, &audio, &copy] { copy = playAudio (space, std::move (audio)); });
    // Jobs are numbered as they are queued and finish in that order, so a count that has reached
    // the ticket includes this job.
    jobDone.wait (lock, [this, ticket] { return jobsDone >= ticket; });
    return copy;
}

void SpaceLoader::deliverReplies()
{
    std::vector<Job> waiting;
    {
        const std::scoped_lock lock (mutex);
        // Swapped out so that the replies run without the mutex and may ask for more work; a reply
        // queued meanwhile waits for the next call.
        waiting.swap (replies);
    }
    for (const auto& reply : waiting)
        reply();
}

void SpaceLoader::startMeasuring()
{
    {
        const std::scoped_lock lock (mutex);
        measuring = true;
    }
    workWaiting.notify_one();
}

bool SpaceLoader::isBusy() const
{
    const std::scoped_lock lock (mutex);
    const auto reading = std::any_of (readers.begin(), readers.end(), [] (const Reader& reader) { return ! reader.finished; });
    return working || reading || ! jobs.empty() || (measuring && firstUnmeasured().has_value());
}

// With the mutex held.
SpaceLoader::Ticket SpaceLoader::enqueue (Job job)
{
    // The number returned is this job's place among all jobs queued, which play() compares with
    // jobsDone.
    jobs.push_back (std::move (job));
    workWaiting.notify_one();
    return ++jobsQueued;
}

void SpaceLoader::run()
{
    juce::Thread::setCurrentThreadName ("Marovine spaces");
    std::unique_lock lock (mutex);
    for (;;)
    {
        workWaiting.wait (lock, [this] { return stopping || ! jobs.empty() || (measuring && firstUnmeasured().has_value()); });
        // Tested before the queue, so jobs still waiting at shutdown are dropped rather than run.
        if (stopping)
            return;

        working = true;
        // Jobs go before measuring, and one space is measured per turn, so a new job waits for one
        // measurement at most.
        if (! jobs.empty())
        {
            auto job = std::move (jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            ++jobsDone;
            jobDone.notify_all();
        }
        else if (const auto space = firstUnmeasured())
        {
            lock.unlock();
            measure (*space);
            lock.lock();
        }
        working = false;
    }
}

void SpaceLoader::applyNewestChoices()
{
    Choices choices;
    Ticket ticket = 0;
    {
        const std::scoped_lock lock (mutex);
        choices = std::move (newestChoices);
        ticket = choicesMade;
        // Cleared together with taking the choices, so a choice made while these are being applied
        // queues a job of its own.
        applyQueued = false;
    }
    apply (choices);
    {
        const std::scoped_lock lock (mutex);
        // The ticket taken with the choices is stored, not the current choicesMade. If ticket 4 is
        // being applied when choice 5 arrives, this stores 4 and the wait for 5 goes on.
        choicesApplied = ticket;
    }
    choiceApplied.notify_all();
}

// A change of shape alone decodes nothing: the reverb shapes the samples it has.
void SpaceLoader::apply (const Choices& choices)
{
    // Copies that together would exhaust the memory are refused before any is read.
    const auto oversized = StoredImpulse::refuseOversized (choices.copies);
    const auto toKeepInLibrary = StoredImpulse::toKeepInLibrary (choices.copies);
    std::vector<int> decodedForLibrary;
    auto next = *getPlaying();
    auto changed = false;
    for (int index = 0; index < numSpaces; ++index)
    {
        auto& space = next.spaces[(size_t) index];
        const auto& copy = choices.copies[(size_t) index];
        const auto& shape = choices.shapes[(size_t) index];
        // Neither copy nor shape differs, so the space keeps its samples and its measured decay.
        if (space.plays (copy) && shape == space.response.shape)
            continue;

        if (! space.plays (copy))
        {
            space = oversized.has_value() ? refused (copy, *oversized) : decoded (copy);
            if (space.response.audio != nullptr && std::ranges::find (toKeepInLibrary, (size_t) index) != toKeepInLibrary.end())
                decodedForLibrary.push_back (index);
        }
        // Set after the copy is handled, since a newly decoded or refused space replaces the whole
        // entry, shape included.
        space.response.shape = shape;
        // An empty decay time is what makes firstUnmeasured() pick the space again.
        space.decaySeconds.reset();
        changed = true;
    }
    if (! changed)
        return;

    chain.setUserResponses (next.responses());
    publish (std::move (next), true);

    // After the choice is applied, so that a render waiting for it does not wait for the library.
    const std::scoped_lock lock (mutex);
    for (const auto index : decodedForLibrary)
        enqueue ([this, index, embedded = choices.copies[(size_t) index]] { keepInLibrary (index, embedded); });
}

// The copy's samples, decoded and checked, go into the library once, and the state then refers to
// them, as to a large file the user loads: the host's later saves are small and fast.
void SpaceLoader::keepInLibrary (int index, const StoredImpulse::Copy& embedded)
{
    auto next = *getPlaying();
    auto& space = next.spaces[(size_t) index];
    // A later choice has replaced the copy.
    if (space.source != embedded || space.response.audio == nullptr)
        return;
    // Without a reference the space simply goes on with its embedded copy, and nobody is told.
    auto reference = StoredImpulse::toReference (embedded, *space.response.audio, space.response.sampleRate);
    if (! reference)
        return;

    space.source = *reference;
    space.embeddedBefore = embedded;
    // The samples are the same as before, so responsesVersion stays as it was.
    publish (std::move (next), false);
    {
        const std::scoped_lock lock (mutex);
        replies.push_back ([this, kept = KeptInLibrary { index, embedded, std::move (*reference) }] { keptInLibrary (kept); });
    }
    replied();
}

// Builds a space without samples that still names its source. An empty copy gets no message, which
// is how decoded() uses this for a space with no response of the user's.
PlayingSpaces::Space SpaceLoader::refused (const StoredImpulse::Copy& copy, const UserImpulseFile::Refusal& refusal)
{
    PlayingSpaces::Space space;
    space.source = copy;
    if (! copy.isEmpty())
        space.problem = refusal.message;
    if (refusal.broken == UserImpulseFile::Rule::referencedFileFound)
        space.missingFile = UserImpulseFile::shownName (copy.fileName);
    return space;
}

PlayingSpaces::Space SpaceLoader::decoded (const StoredImpulse::Copy& copy) const
{
    if (copy.isEmpty())
        return refused (copy, {});

    auto result = StoredImpulse::fromCopy (copy, ResponseLibrary::ofUser(), { &cancelled });
    if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result))
        return refused (copy, *refusal);

    PlayingSpaces::Space space;
    space.source = copy;
    auto& audio = std::get<UserImpulseFile::Audio> (result);
    space.fileName = audio.fileName;
    // Shared and const, so the snapshots copied from one another hold the samples once.
    space.response.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (audio.samples));
    space.response.sampleRate = audio.sampleRate;
    return space;
}

// The file's one decode serves both the reverb, which takes its samples, and the tree's copy.
StoredImpulse::Copy SpaceLoader::playAudio (int index, UserImpulseFile::Audio audio)
{
    auto next = *getPlaying();
    // The state embeds copies only within its budget, counting the other spaces' copies.
    size_t embeddedElsewhere = 0;
    // The space's own old copy is left out, as the new one replaces it: with texts of 300 and 200
    // characters in other spaces, 500 count against the budget.
    for (int other = 0; other < numSpaces; ++other)
        if (other != index)
            embeddedElsewhere += (size_t) next.spaces[(size_t) other].source.audioText.length();
    // Has to come before the samples are moved into the response below. The space's shape is not
    // touched and carries over to the new audio.
    auto copy = StoredImpulse::toCopy (audio, embeddedElsewhere, ResponseLibrary::ofUser(), { &cancelled });
    auto& space = next.spaces[(size_t) index];
    space.source = copy;
    space.embeddedBefore.reset();
    space.fileName = UserImpulseFile::shownName (copy.fileName);
    space.response.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (audio.samples));
    space.response.sampleRate = audio.sampleRate;
    space.decaySeconds.reset();
    space.problem = {};
    space.missingFile = {};
    chain.setUserResponses (next.responses());
    publish (std::move (next), true);
    return copy;
}

void SpaceLoader::measure (int index)
{
    // Still what plays when the measurement ends: only this thread publishes.
    auto next = *getPlaying();
    auto& space = next.spaces[(size_t) index];
    space.decaySeconds = PlayingSpaces::decaySecondsOf (PlayingSpaces::preparedForMeasuring (index, space.response));
    publish (std::move (next), false);
}

// The lock covers only the copying of the pointer. The caller can then read the snapshot without
// it, and keeps it alive for as long as it holds the pointer.
std::shared_ptr<const PlayingSpaces> SpaceLoader::getPlaying() const
{
    const std::scoped_lock lock (mutex);
    return playing;
}

void SpaceLoader::publish (PlayingSpaces next, bool responsesChanged)
{
    // Only this thread replaces the pointer, so it reads it without the lock.
    next.version = playing->version + 1;
    // Lets a reader tell new responses from other news. From version 7, a new response gives 8 for
    // both numbers; a measurement after it gives version 9 and leaves responsesVersion at 8.
    if (responsesChanged)
        next.responsesVersion = next.version;
    auto made = std::make_shared<const PlayingSpaces> (std::move (next));
    {
        const std::scoped_lock lock (mutex);
        std::swap (playing, made);
    }
    // The snapshot replaced goes here, outside the lock, unless a reader still holds it.
    made.reset();
    published();
}

// Expects the mutex to be held, as run() and isBusy() do. The lowest index comes first.
std::optional<int> SpaceLoader::firstUnmeasured() const
{
    for (int space = 0; space < numSpaces; ++space)
        if (! playing->spaces[(size_t) space].decaySeconds.has_value())
            return space;
    return std::nullopt;
}
