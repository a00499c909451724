/*
 * Keeps each space's impulse response and shape as children of the plug-in's state tree and hands
 * what the tree holds to the loader. Edits to those children reach the loader through the tree
 * listener, which has the whole tree read again; storing a copy mutes the listener and makes that
 * call itself once the child is complete. Loads finish later through callbacks, so a counter per
 * space tells whether a newer choice has been made meanwhile.
 */
#include "UserSpaces.h"

juce::String UserSpaces::titleOf (int space)
{
    const juce::String name (spaceNames[(size_t) space]);
    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

UserSpaces::UserSpaces (juce::AudioProcessorValueTreeState& state, SignalChain& chain)
    : valueTreeState (state),
      loader (chain, [this] { changeNotifier.sendChangeMessage(); }, [this] { triggerAsyncUpdate(); },
              [this] (const SpaceLoader::KeptInLibrary& kept) { referToLibrary (kept); })
{
    valueTreeState.state.addListener (this);
}

UserSpaces::~UserSpaces()
{
    valueTreeState.state.removeListener (this);
    // An update already triggered but not yet delivered must not reach an object that is gone.
    cancelPendingUpdate();
}

// The file is read by the loader and the tree changes only in its callback. If this load took
// number 3 and useBuiltIn then made the count 4, the result is not stored. A refusal leaves the
// tree as it was; done is called in every case, and an overtaken load still reports success.
void UserSpaces::load (int space, const juce::File& file, std::function<void (const juce::Result&)> done)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto request = ++latestRequests[(size_t) space];
    loader.load (space, file, [this, space, request, done = std::move (done)] (const SpaceLoader::Loaded& loaded)
                 {
                     // A later choice for the space wins; the reverb follows the tree again.
                     if (const auto* copy = std::get_if<StoredImpulse::Copy> (&loaded))
                     {
                         if (latestRequests[(size_t) space] == request)
                             store (space, *copy);
                         else
                             chooseTree();
                     }
                     if (done != nullptr)
                         done (resultOf (loaded));
                 });
}

juce::Result UserSpaces::loadNow (int space, const juce::File& file)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    auto read = UserImpulseFile::read (file);
    if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&read))
        return juce::Result::fail (refusal->message);
    loadNow (space, std::get<UserImpulseFile::Audio> (std::move (read)));
    return juce::Result::ok();
}

void UserSpaces::loadNow (int space, UserImpulseFile::Audio audio)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    // Counting up before playing makes any load still under way for this space out of date, so it
    // cannot overwrite this audio when it finishes.
    ++latestRequests[(size_t) space];
    store (space, loader.play (space, std::move (audio)));
}

void UserSpaces::store (int space, const StoredImpulse::Copy& copy)
{
    // The loader is given the child once it is whole, not each of its properties as they change.
    {
        const juce::ScopedValueSetter<bool> whole (storing, true);
        auto child = StoredImpulse::toTree (space, copy);
        // An existing child is updated in place, so a space keeps one copy child. The nullptr
        // keeps the change out of any undo history.
        if (auto existing = findCopy (space); existing.isValid())
            existing.copyPropertiesFrom (child, nullptr);
        else
            valueTreeState.state.appendChild (child, nullptr);
    }
    chooseTree();
}

// Swaps a copy embedded in the state for its library reference, but only while the tree still
// holds that same embedded copy. The request count stays as it is, since this changes the stored
// form and not the choice: a load under way may still win.
void UserSpaces::referToLibrary (const SpaceLoader::KeptInLibrary& kept)
{
    // A later choice for the space wins.
    const auto child = findCopy (kept.space);
    if (! child.isValid() || StoredImpulse::copyOf (child) != kept.embedded)
        return;

    // This holds kept by reference, so storedFormChangeMaker has to run it before returning.
    const auto refer = [this, &kept] { store (kept.space, kept.reference); };
    if (storedFormChangeMaker)
        storedFormChangeMaker (refer);
    else
        refer();
}

juce::Result UserSpaces::resultOf (const SpaceLoader::Loaded& loaded)
{
    if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&loaded))
        return juce::Result::fail (refusal->message);
    return juce::Result::ok();
}

void UserSpaces::useBuiltIn (int space)
{
    // Without this, a load still under way would put its copy back after the removal.
    ++latestRequests[(size_t) space];
    valueTreeState.state.removeChild (findCopy (space), nullptr);
}

void UserSpaces::setShape (int space, const ImpulseShape& shape)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    const auto clamped = shape.clamped();
    auto existing = findShape (space);
    // A default shape is stored as no child at all, which getShape reads back as the default.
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

void UserSpaces::restoreState()
{
    // Loads begun before the restore belong to the old state, so their results must not be stored
    // in the new one.
    for (auto& request : latestRequests)
        ++request;
    restoredTicket = loader.choose (readTree());
}

void UserSpaces::applyState()
{
    // Unlike restoreState, this blocks until the loader has applied the choice, and leaves the
    // request counts alone.
    loader.waitUntilApplied (loader.choose (readTree()));
}

// Returns the first matching child in tree order, or an invalid tree, which callers test with
// isValid.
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

SpaceLoader::Choices UserSpaces::readTree() const
{
    SpaceLoader::Choices choices;
    for (int space = 0; space < numSpaces; ++space)
    {
        if (const auto child = findCopy (space); child.isValid())
            choices.copies[(size_t) space] = StoredImpulse::copyOf (child);
        if (const auto child = findShape (space); child.isValid())
            choices.shapes[(size_t) space] = StoredShape::shapeOf (child);
    }
    return choices;
}

void UserSpaces::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (isSpaceChild (changed) && ! storing)
        chooseTree();
}

void UserSpaces::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (isSpaceChild (child) && ! storing)
        chooseTree();
}

void UserSpaces::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // No check of storing is needed here, because store never removes a child.
    if (isSpaceChild (child))
        chooseTree();
}
