#pragma once

#include "PresetManager.h"
#include "SettingsHistory.h"
#include "SettingsSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The A/B comparison: two complete settings, of which the plug-in plays the active slot's. The
    active slot's settings are the plug-in's own as they change; the other slot keeps what it had
    when it was left. B starts as a copy of A's settings the first time it is selected. Selecting
    and copying are steps of the history, which keeps both slots with every step, so that an undo
    brings back the slots with the settings.

    The slot that is not heard is no part of the saved state, and the host's automation moves the
    heard settings only.

    Thread: message thread. */
class SettingsComparison : public juce::ChangeBroadcaster,
                           private SettingsHistory::Companion
{
public:
    enum class Slot
    {
        a,
        b
    };

    SettingsComparison (juce::AudioProcessorValueTreeState& state, PresetManager& presets, SettingsHistory& history);
    ~SettingsComparison() override;

    Slot getActive() const;

    /** Keeps the active slot's settings and applies the other's, as a step. */
    void select (Slot slot);

    /** Copies one slot's settings onto the other, as a step; copying onto the active slot applies
        them. */
    void copy (Slot from, Slot to);

    /** "A", "B". */
    static juce::String nameOf (Slot slot);

private:
    // What the comparison holds at one moment, never changed once made: the active slot, and the
    // other's settings, none while B has never been selected.
    struct Slots : juce::ReferenceCountedObject
    {
        Slots (Slot activeSlot, std::optional<SettingsSnapshot> otherSettings)
            : active (activeSlot), other (std::move (otherSettings)) {}

        const Slot active;
        const std::optional<SettingsSnapshot> other;
    };

    const Slots& current() const;
    void change (Slot active, std::optional<SettingsSnapshot> other);
    void applyOther();

    juce::var getCompanionState() const override { return slots; }
    void setCompanionState (const juce::var& state) override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    PresetManager& presetManager;
    SettingsHistory& settingsHistory;
    // Holds a Slots.
    juce::var slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComparison)
};
