/*
 * Switches the plug-in between two settings while storing only the one not playing, together with
 * which slot is active. A change replaces the whole Slots object instead of editing it, so a state
 * the history took earlier still describes the slots as they were then. Selecting and copying run
 * inside makeStep, which records the result; undo and redo bring an earlier object back through
 * setCompanionState.
 */
#include "SettingsComparison.h"

SettingsComparison::SettingsComparison (juce::AudioProcessorValueTreeState& state, PresetManager& presets, SettingsHistory& history)
    : valueTreeState (state),
      presetManager (presets),
      settingsHistory (history),
      slots (new Slots (Slot::a, std::nullopt))
{
    // Registering restarts the history, which asks for the companion state at once, so slots must
    // already be set.
    settingsHistory.setCompanion (this);
}

SettingsComparison::~SettingsComparison()
{
    settingsHistory.setCompanion (nullptr);
}

SettingsComparison::Slot SettingsComparison::getActive() const
{
    return current().active;
}

void SettingsComparison::select (Slot slot)
{
    if (slot == getActive())
        return;

    settingsHistory.makeStep ([this, slot]
                              {
                                  // Taken before applyOther replaces the settings being left. On
                                  // the first select of B, applyOther does nothing: A's settings
                                  // are stored and go on playing as B's.
                                  auto heard = SettingsSnapshot::take (valueTreeState, presetManager);
                                  applyOther();
                                  change (slot, std::move (heard));
                              });
}

void SettingsComparison::copy (Slot from, Slot to)
{
    if (from == to)
        return;

    settingsHistory.makeStep ([this, to]
                              {
                                  // Onto the active slot: both then hold the other's settings.
                                  if (to == getActive())
                                      applyOther();
                                  else
                                      change (getActive(), SettingsSnapshot::take (valueTreeState, presetManager));
                              });
}

juce::String SettingsComparison::nameOf (Slot slot)
{
    return slot == Slot::a ? "A" : "B";
}

const SettingsComparison::Slots& SettingsComparison::current() const
{
    return *static_cast<const Slots*> (slots.getObject());
}

void SettingsComparison::change (Slot active, std::optional<SettingsSnapshot> other)
{
    slots = new Slots (active, std::move (other));
    sendChangeMessage();
}

// A B never selected is a copy of A's settings, which are the ones playing.
void SettingsComparison::applyOther()
{
    if (const auto& other = current().other)
        other->apply (presetManager);
}

void SettingsComparison::setCompanionState (const juce::var& state)
{
    // The history only hands back what getCompanionState gave it.
    if (dynamic_cast<Slots*> (state.getObject()) == nullptr)
        return;

    slots = state;
    sendChangeMessage();
}
