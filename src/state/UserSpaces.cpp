#include "UserSpaces.h"

#include "ResourceCatalogue.h"
#include "dsp/EnergyDecay.h"
#include "dsp/ImpulseResponse.h"

#include <EmbeddedLists.h>

juce::String UserSpaces::titleOf (int space)
{
    const juce::String name (spaceNames[(size_t) space]);
    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

UserSpaces::UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& signalChain)
    : valueTreeState (state), chain (signalChain)
{
    valueTreeState.state.addListener (this);
}

UserSpaces::~UserSpaces()
{
    valueTreeState.state.removeListener (this);
    loader.removeAllJobs (true, -1);
}

void UserSpaces::load (int space, const juce::File& file, std::function<void (const juce::Result&)> done)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto request = ++latestRequests[(size_t) space];
    loader.addJob ([this, space, file, request, done = std::move (done), self = juce::WeakReference<UserSpaces> (this)]
                   {
                       auto loaded = play (space, UserImpulseFile::read (file));
                       juce::MessageManager::callAsync ([space, request, done, self, loaded = std::move (loaded)]
                                                        {
                                                            if (self == nullptr)
                                                                return;
                                                            // A later choice for the space wins; the reverb follows the tree again.
                                                            if (const auto* copy = std::get_if<StoredImpulse::Copy> (&loaded))
                                                            {
                                                                if (self->latestRequests[(size_t) space] == request)
                                                                    self->store (space, *copy);
                                                                else
                                                                    self->applyLater();
                                                            }
                                                            if (done != nullptr)
                                                                done (resultOf (loaded));
                                                        });
                   });
}

juce::Result UserSpaces::loadNow (int space, const juce::File& file)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto loaded = play (space, UserImpulseFile::read (file));
    if (const auto* copy = std::get_if<StoredImpulse::Copy> (&loaded))
        store (space, *copy);
    return resultOf (loaded);
}

void UserSpaces::loadNow (int space, UserImpulseFile::Audio audio)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto loaded = play (space, std::move (audio));
    store (space, std::get<StoredImpulse::Copy> (loaded));
}

// The file's one decode serves both the reverb, which takes its samples, and the tree's copy.
UserSpaces::Loaded UserSpaces::play (int space, UserImpulseFile::Result read)
{
    if (auto* refusal = std::get_if<UserImpulseFile::Refusal> (&read))
        return std::move (*refusal);

    auto& audio = std::get<UserImpulseFile::Audio> (read);
    auto copy = StoredImpulse::toCopy (audio);
    const std::scoped_lock lock (applyMutex);
    applied.copies[(size_t) space] = copy;
    auto& response = responses[(size_t) space];
    response.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (audio.samples));
    response.sampleRate = audio.sampleRate;
    chain.setUserResponses (responses);

    {
        const std::scoped_lock shownLock (shownMutex);
        playing[(size_t) space] = UserImpulseFile::shownName (copy.fileName);
        shownResponses = responses;
        problem = {};
    }
    playingChanged();
    return copy;
}

void UserSpaces::store (int space, const StoredImpulse::Copy& copy)
{
    auto child = StoredImpulse::toTree (space, copy);
    if (auto existing = findCopy (space); existing.isValid())
        existing.copyPropertiesFrom (child, nullptr);
    else
        valueTreeState.state.appendChild (child, nullptr);
}

juce::Result UserSpaces::resultOf (const Loaded& loaded)
{
    if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&loaded))
        return juce::Result::fail (refusal->message);
    return juce::Result::ok();
}

void UserSpaces::useBuiltIn (int space)
{
    ++latestRequests[(size_t) space];
    valueTreeState.state.removeChild (findCopy (space), nullptr);
}

void UserSpaces::setShape (int space, const ImpulseShape& shape)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto clamped = shape.clamped();
    auto existing = findShape (space);
    if (clamped.isDefault())
        valueTreeState.state.removeChild (existing, nullptr);
    else if (existing.isValid())
        existing.copyPropertiesFrom (StoredShape::toTree (space, clamped), nullptr);
    else
        valueTreeState.state.appendChild (StoredShape::toTree (space, clamped), nullptr);
}

ImpulseShape UserSpaces::getShape (int space) const
{
    const auto child = findShape (space);
    return child.isValid() ? StoredShape::shapeOf (child) : ImpulseShape {};
}

juce::String UserSpaces::getFileName (int space) const
{
    const std::scoped_lock lock (shownMutex);
    return playing[(size_t) space];
}

ReverbStage::UserResponse UserSpaces::getPlaying (int space) const
{
    const std::scoped_lock lock (shownMutex);
    return shownResponses[(size_t) space];
}

juce::String UserSpaces::getProblem() const
{
    const std::scoped_lock lock (shownMutex);
    return problem;
}

juce::ValueTree UserSpaces::findChild (const juce::Identifier& type, int space) const
{
    for (const auto& child : valueTreeState.state)
        if (const auto spaceOfChild = type == StoredImpulse::type ? StoredImpulse::spaceOf (child, numSpaces) : StoredShape::spaceOf (child, numSpaces);
            spaceOfChild == space)
            return child;
    return {};
}

bool UserSpaces::isSpaceChild (const juce::ValueTree& child)
{
    return child.hasType (StoredImpulse::type) || child.hasType (StoredShape::type);
}

UserSpaces::Choices UserSpaces::readTree() const
{
    Choices choices;
    for (int space = 0; space < numSpaces; ++space)
    {
        if (const auto child = findCopy (space); child.isValid())
            choices.copies[(size_t) space] = StoredImpulse::copyOf (child);
        if (const auto child = findShape (space); child.isValid())
            choices.shapes[(size_t) space] = StoredShape::shapeOf (child);
    }
    return choices;
}

void UserSpaces::applyState()
{
    apply (readTree());
}

// Only copies the spaces do not play already are decoded: those a restore or a preset brought. A
// change of shape alone decodes nothing; the reverb shapes the samples it has.
void UserSpaces::apply (const Choices& choices)
{
    const std::scoped_lock lock (applyMutex);
    if (choices == applied)
        return;

    auto shown = playing;
    juce::StringArray problems;
    for (int space = 0; space < numSpaces; ++space)
    {
        auto& response = responses[(size_t) space];
        response.shape = choices.shapes[(size_t) space];
        const auto& copy = choices.copies[(size_t) space];
        if (copy == applied.copies[(size_t) space])
            continue;

        response.audio = nullptr;
        response.sampleRate = 0.0;
        shown[(size_t) space] = {};
        if (copy.audioText.isEmpty())
            continue;

        auto result = StoredImpulse::fromCopy (copy);
        if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result))
        {
            problems.add (refusal->message);
            continue;
        }

        auto& audio = std::get<UserImpulseFile::Audio> (result);
        response.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (audio.samples));
        response.sampleRate = audio.sampleRate;
        shown[(size_t) space] = audio.fileName;
    }
    applied = choices;
    chain.setUserResponses (responses);

    {
        const std::scoped_lock shownLock (shownMutex);
        playing = shown;
        shownResponses = responses;
        problem = problems.joinIntoString ("\n");
    }
    playingChanged();
}

void UserSpaces::playingChanged()
{
    ++playingChanges;
    changeNotifier.sendChangeMessage();
    if (measuringDecay)
        measureLater();
}

void UserSpaces::startMeasuringDecay()
{
    if (! measuringDecay.exchange (true))
        measureLater();
}

juce::AudioBuffer<float> UserSpaces::preparedForMeasuring (int space, const ReverbStage::UserResponse& response)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    if (response.audio != nullptr)
        return ImpulseResponse::prepare (*response.audio, response.sampleRate, measuringRate, response.shape);
    const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
    return ImpulseResponse::prepare (resource.data, (size_t) resource.size, measuringRate, response.shape);
}

double UserSpaces::decaySecondsOf (const juce::AudioBuffer<float>& prepared)
{
    return prepared.getNumSamples() > 0 ? EnergyDecay::decaySeconds (prepared, measuringRate) : 0.0;
}

// On the loader thread, after the change it follows: only the spaces that play something new.
void UserSpaces::measureLater()
{
    loader.addJob ([this]
                   {
                       auto changed = false;
                       for (int space = 0; space < numSpaces; ++space)
                       {
                           const auto now = getPlaying (space);
                           auto& before = measured[(size_t) space];
                           if (decaySeconds[(size_t) space].load() > 0.0 && now == before)
                               continue;
                           before = now;
                           decaySeconds[(size_t) space] = decaySecondsOf (preparedForMeasuring (space, now));
                           changed = true;
                       }
                       if (changed)
                           changeNotifier.sendChangeMessage();
                   });
}

void UserSpaces::applyLater()
{
    {
        const std::scoped_lock lock (pendingMutex);
        pending = readTree();
    }
    if (applyQueued.exchange (true))
        return;

    loader.addJob ([this]
                   {
                       applyQueued = false;
                       Choices choices;
                       {
                           const std::scoped_lock lock (pendingMutex);
                           choices = pending;
                       }
                       apply (choices);
                   });
}

void UserSpaces::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (isSpaceChild (changed))
        applyLater();
}

void UserSpaces::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (isSpaceChild (child))
        applyLater();
}

void UserSpaces::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (isSpaceChild (child))
        applyLater();
}
