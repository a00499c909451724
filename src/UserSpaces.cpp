/*
 * Each space's custom response is kept as a child of the parameter tree, and the reverb is brought
 * in line with that tree. Loading or removing a response only edits the tree; the listener
 * callbacks then snapshot it and queue a background job, while a restore calls applyState and does
 * the same work directly. Both routes meet in apply, which decodes the spaces that differ from the
 * last applied snapshot and passes the whole set to the chain. Three mutexes separate applying,
 * the pending snapshot and what the window reads.
 */
#include "UserSpaces.h"

#include "state/StoredImpulse.h"

namespace
{
// The engines the audio thread has crossfaded from are freed this often.
constexpr int retiredEnginesCheckMilliseconds = 500;
} // namespace

UserSpaces::UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& signalChain)
    : valueTreeState (state), chain (signalChain)
{
    valueTreeState.state.addListener (this);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (retiredEnginesCheckMilliseconds);
}

UserSpaces::~UserSpaces()
{
    // The timer and listener go first, so nothing can queue another job; the wait without a time
    // limit then lets a running job finish, since it uses this object's members.
    stopTimer();
    valueTreeState.state.removeListener (this);
    background.removeAllJobs (true, -1);
}

juce::Result UserSpaces::load (int space, const juce::File& file)
{
    auto read = UserImpulseFile::read (file);
    if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&read))
        return juce::Result::fail (refusal->message);

    load (space, std::get<UserImpulseFile::Audio> (read));
    return juce::Result::ok();
}

void UserSpaces::load (int space, const UserImpulseFile::Audio& audio)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    auto copy = StoredImpulse::toTree (space, audio);
    // An existing child is updated in place, so a space keeps a single copy in the tree.
    if (auto existing = findCopy (space); existing.isValid())
        existing.copyPropertiesFrom (copy, nullptr);
    else
        valueTreeState.state.appendChild (copy, nullptr);
}

void UserSpaces::useBuiltIn (int space)
{
    // With no copy stored, findCopy gives an invalid tree and nothing is removed.
    valueTreeState.state.removeChild (findCopy (space), nullptr);
}

juce::String UserSpaces::getFileName (int space) const
{
    const std::scoped_lock lock (shownMutex);
    return playing[(size_t) space];
}

juce::String UserSpaces::getProblem() const
{
    const std::scoped_lock lock (shownMutex);
    return problem;
}

juce::ValueTree UserSpaces::findCopy (int space) const
{
    for (const auto& child : valueTreeState.state)
        if (StoredImpulse::spaceOf (child, numSpaces) == space)
            return child;
    return {};
}

UserSpaces::Copies UserSpaces::readTree() const
{
    Copies copies;
    for (int space = 0; space < numSpaces; ++space)
        if (const auto child = findCopy (space); child.isValid())
            copies[(size_t) space] = { child.getProperty (StoredImpulse::file).toString(), child.getProperty (StoredImpulse::audio).toString() };
    return copies;
}

void UserSpaces::applyState()
{
    // A job queued by the same restore finds its copies equal to the applied ones and returns
    // early.
    apply (readTree());
}

void UserSpaces::apply (const Copies& copies)
{
    const std::scoped_lock lock (applyMutex);
    chain.releaseRetiredEngines();
    if (copies == applied)
        return;

    // Reading without shownMutex is enough here: playing is written only below, under the
    // applyMutex already held.
    auto shown = playing;
    juce::StringArray problems;
    for (int space = 0; space < numSpaces; ++space)
    {
        const auto& copy = copies[(size_t) space];
        if (copy == applied[(size_t) space])
            continue;

        // Cleared before decoding, so a removed or refused copy leaves the space on its built-in
        // response.
        responses[(size_t) space] = {};
        shown[(size_t) space] = {};
        if (copy.audioText.isEmpty())
            continue;

        const auto result = StoredImpulse::fromTree (juce::ValueTree (StoredImpulse::type, { { StoredImpulse::space, space },
                                                                                              { StoredImpulse::file, copy.fileName },
                                                                                              { StoredImpulse::audio, copy.audioText } }));
        if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result))
        {
            problems.add (refusal->message);
            continue;
        }

        const auto& audio = std::get<UserImpulseFile::Audio> (result);
        responses[(size_t) space] = { std::make_shared<const juce::AudioBuffer<float>> (audio.samples), audio.sampleRate };
        shown[(size_t) space] = audio.fileName;
    }
    // Refused copies are recorded too, so an unchanged one is not decoded again.
    applied = copies;
    chain.setUserResponses (responses);

    const std::scoped_lock shownLock (shownMutex);
    playing = shown;
    problem = problems.joinIntoString ("\n");
}

void UserSpaces::applyLater()
{
    {
        const std::scoped_lock lock (pendingMutex);
        pending = readTree();
    }
    // A job still waiting will pick up the newer snapshot: two quick changes before it starts cost
    // one apply, with the second's copies.
    if (applyQueued.exchange (true))
        return;

    background.addJob ([this]
                       {
                           // Cleared before pending is read: a change arriving after the read then
                           // queues its own job instead of being lost.
                           applyQueued = false;
                           Copies copies;
                           {
                               const std::scoped_lock lock (pendingMutex);
                               copies = pending;
                           }
                           apply (copies);
                       });
}

void UserSpaces::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (changed.hasType (StoredImpulse::type))
        applyLater();
}

void UserSpaces::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (StoredImpulse::type))
        applyLater();
}

void UserSpaces::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (StoredImpulse::type))
        applyLater();
}

void UserSpaces::timerCallback()
{
    chain.releaseRetiredEngines();
}
