#pragma once

#include "PresetManager.h"
#include "SettingsSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

/** Undo and redo of the user's changes of the settings, kept for the life of the processor and
    never in the saved state.

    One step is one gesture of the user: a whole drag, a typed value, a switch, a burst of wheel
    notches (gestures and changes of the spaces that follow each other within quietMilliseconds
    make one step, as the framework's slider makes a gesture of every notch), a preset change, a
    file loaded into a space or put back to built-in, a shape change, or a change made through
    makeStep (the A/B comparison's switches and copies). The history keeps the settings between
    the steps, at most maxSteps steps back, the oldest dropped first: undo applies the settings
    before the last step, redo those after the next one, as a preset change applies a preset, and
    neither is a step itself. A new step drops the steps undone before it.

    Changes without a gesture (the host's automation) are no step of ours: once they have settled
    (each tick of the timer, and before any step, undo or redo) their values are written into
    every kept snapshot, so that no undo or redo takes a parameter back from where the automation
    left it. The timer ticks only while something happens, and a little after: a step under way, a
    preset change, and the parameter state's writing of a changed value into its tree, which comes
    within its own period (up to two seconds after a quiet while) of a change from another thread.
    Automation that arrives within that time and a tick before a preset change is left to the
    preset.
    Saving a preset changes only the name and the marker, which the current snapshot takes over.
    A state the host restores (a project, a preset of the host's menu) starts the history anew
    from the restored settings: the steps before were of settings the host has replaced.

    Going back to a response a space played before decodes its stored copy once more, on
    UserSpaces's loader thread, as a preset that brings it would; no file is read, and a change of
    shape alone decodes nothing.

    Thread: message thread for everything. The parameters' listeners, which the audio thread may
    call, only set atomics, which a timer on the message thread reads, as the audio thread may
    post nothing; a host restore on another thread only sets an atomic and posts an update. */
class SettingsHistory : public juce::ChangeBroadcaster,
                        private juce::AudioProcessorParameter::Listener,
                        private juce::ValueTree::Listener,
                        private juce::AsyncUpdater,
                        private juce::Timer
{
public:
    /** What else each step keeps beside the settings and brings back with them: the A/B
        comparison's slots. Its state is an immutable object in a var, compared by identity: a
        change of it is a new object.

        Thread: message thread. */
    class Companion
    {
    public:
        virtual ~Companion() = default;
        virtual juce::var getCompanionState() const = 0;
        virtual void setCompanionState (const juce::var& state) = 0;
    };

    static constexpr int maxSteps = 200;
    static constexpr int quietMilliseconds = 500;

    SettingsHistory (juce::AudioProcessorValueTreeState& state, PresetManager& presets);
    ~SettingsHistory() override;

    /** Whether undo and redo would change anything now; a step under way counts as done. */
    bool canUndo() const;
    bool canRedo() const;
    int getNumUndoSteps() const;
    int getNumRedoSteps() const;

    /** Both close the step under way first, so that an undo right after a drag undoes it. */
    void undo();
    void redo();

    /** Ends the step under way now, rather than after its quiet time. */
    void closeStep();

    /** Whether its timer ticks: from a change until everything has settled, never while nothing
        changes. */
    bool isSettling() const { return isTimerRunning(); }

    /** Whether a step is under way: a gesture held, or its quiet time not over. */
    bool isStepUnderWay() const { return stepUnderWay || gestureActivityPending; }

    /** Makes the change one step of its own, after closing the step under way. The change may
        apply settings (SettingsSnapshot::apply) and change the companion's state; nothing it
        does is taken for a change of the user's. */
    void makeStep (const std::function<void()>& change);

    /** Makes a change that keeps every setting and changes only how one is stored (a space's copy
        moving into the library, UserSpaces::setStoredFormChangeMaker): no step, and every kept
        snapshot holding a child as it was before takes the child as it is after, so that no undo
        brings the former form back. The change alters the tree's children in place. */
    void makeStoredFormChange (const std::function<void()>& change);

    /** Keeps that companion's state with every step; nullptr for none. The history starts anew. */
    void setCompanion (Companion* newCompanion);

    /** Tells the history that the host is about to replace the state with one it restores, so that
        it starts anew rather than take the replacement for a preset change. Any thread but the
        audio thread. */
    void noteHostRestore() noexcept { restoredByHost = true; }

private:
    // The settings at one moment, with the companion's state then.
    struct Moment
    {
        SettingsSnapshot settings;
        juce::var companionState;

        bool isEquivalentTo (const Moment& other) const;
    };

    Moment takeMoment();
    void apply (const Moment& moment);
    void beginStep();
    void noteActivity (bool changed);
    void takeGestureActivity();
    // Whether the step under way, or a gesture not yet looked at, changed something.
    bool changesUnderWay() const { return stepChanged || (gestureActivityPending && changedInGesture); }
    void record (const Moment& after);
    void settle();
    void rebaseChangesOutsideSteps();
    void startAnew();
    void notifyIfCountsChanged();
    // Ticks the timer from now on, until everything has settled.
    void keepSettling();
    bool isSettingsChild (const juce::ValueTree& child) const;
    void spacesChanged();

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    PresetManager& presetManager;
    const juce::Array<juce::AudioProcessorParameter*> parameters;
    Companion* companion = nullptr;

    // The settings between the steps, oldest first; position is the one the plug-in is at. The
    // snapshots are this class's own copies, which it alone changes in place.
    std::deque<Moment> moments;
    size_t position = 0;

    // The step under way: the settings at its latest activity, when that was, whether it changed
    // anything, and how many gestures are held.
    bool stepUnderWay = false;
    Moment latestOfStep;
    double lastActivityMs = 0.0;
    // When the history last saw something happen, which keeps its timer ticking a while.
    double lastWakeMs = 0.0;
    bool stepChanged = false;
    int gesturesHeld = 0;
    // A gesture began or ended, or a value moved inside one, since the history last looked.
    bool gestureActivityPending = false;
    bool changedInGesture = false;

    // A preset replaced the tree; the settings after it are taken once its load has finished.
    bool presetChangePending = false;
    // A save gave the current preset another name, which the current snapshot takes over.
    bool presetRenamed = false;
    // Set while the history or its companion applies settings, so that their changes are no step.
    bool applying = false;
    std::pair<int, int> notifiedCounts { 0, 0 };

    // Per parameter index, written from any thread: whether the window holds a gesture on it, and
    // whether its value changed outside a step since the last settling.
    const std::unique_ptr<std::atomic<bool>[]> gestureHeld;
    const std::unique_ptr<std::atomic<bool>[]> changedOutside;
    std::atomic<bool> restoredByHost { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsHistory)
};
