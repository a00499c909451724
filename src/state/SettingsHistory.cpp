#include "SettingsHistory.h"

#include "Parameters.h"

namespace
{
// Often enough that automation's values are in the kept snapshots before the user's next step.
constexpr int settleMilliseconds = 100;
// How long the timer keeps settling after the history last saw something happen: a preset's
// marker may come a moment after the change that set it.
constexpr double awakeAfterActivityMs = SettingsHistory::quietMilliseconds;

bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

void setParameterValue (juce::ValueTree& settings, const juce::String& parameterId, const juce::var& value)
{
    if (auto parameter = settings.getChildWithProperty (Names::Id, parameterId); parameter.isValid())
        parameter.setProperty (Names::Value, value, nullptr);
}
} // namespace

bool SettingsHistory::Moment::isEquivalentTo (const Moment& other) const
{
    // A companion's states are compared by identity, the var's own comparison of objects.
    return companionState == other.companionState && settings.isEquivalentTo (other.settings);
}

SettingsHistory::SettingsHistory (juce::AudioProcessorValueTreeState& state, PresetManager& presets)
    : valueTreeState (state),
      presetManager (presets),
      parameters (state.processor.getParameters()),
      gestureHeld (std::make_unique<std::atomic<bool>[]> ((size_t) parameters.size())),
      changedOutside (std::make_unique<std::atomic<bool>[]> ((size_t) parameters.size()))
{
    moments.push_back (takeMoment());
    for (auto* parameter : parameters)
        parameter->addListener (this);
    valueTreeState.state.addListener (this);
}

SettingsHistory::~SettingsHistory()
{
    stopTimer();
    valueTreeState.state.removeListener (this);
    for (auto* parameter : parameters)
        parameter->removeListener (this);
    cancelPendingUpdate();
}

bool SettingsHistory::canUndo() const { return getNumUndoSteps() > 0; }
bool SettingsHistory::canRedo() const { return getNumRedoSteps() > 0; }

int SettingsHistory::getNumUndoSteps() const
{
    return std::min ((int) position + (changesUnderWay() ? 1 : 0), maxSteps);
}

int SettingsHistory::getNumRedoSteps() const
{
    // A step under way that changed something drops them when it closes.
    return changesUnderWay() ? 0 : (int) (moments.size() - 1 - position);
}

void SettingsHistory::undo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeStep();
    if (position == 0)
        return;

    apply (moments[--position]);
    notifyIfCountsChanged();
}

void SettingsHistory::redo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeStep();
    if (position + 1 >= moments.size())
        return;

    apply (moments[++position]);
    notifyIfCountsChanged();
}

void SettingsHistory::closeStep()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A preset change or a host restore still waiting for its update comes first.
    handleUpdateNowIfNeeded();
    if (stepUnderWay)
        record (takeMoment());
    settle();
    notifyIfCountsChanged();
}

void SettingsHistory::makeStep (const std::function<void()>& change)
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeStep();
    {
        const juce::ScopedValueSetter<bool> applyingNow (applying, true);
        change();
    }
    record (takeMoment());
    notifyIfCountsChanged();
}

void SettingsHistory::makeStoredFormChange (const std::function<void()>& change)
{
    // A copy shares its properties' values, however large, with the tree.
    const auto before = valueTreeState.state.createCopy();
    {
        const juce::ScopedValueSetter<bool> applyingNow (applying, true);
        change();
    }
    const auto& after = valueTreeState.state;
    jassert (before.getNumChildren() == after.getNumChildren());
    for (int index = 0; index < std::min (before.getNumChildren(), after.getNumChildren()); ++index)
    {
        const auto was = before.getChild (index), now = after.getChild (index);
        if (was.isEquivalentTo (now))
            continue;

        const auto takeOver = [&was, &now] (const juce::ValueTree& tree)
        {
            for (auto child : tree)
                if (child.isEquivalentTo (was))
                    child.copyPropertiesFrom (now, nullptr);
        };
        for (auto& moment : moments)
            takeOver (moment.settings.tree);
        if (stepUnderWay)
            takeOver (latestOfStep.settings.tree);
    }
}

void SettingsHistory::setCompanion (Companion* newCompanion)
{
    JUCE_ASSERT_MESSAGE_THREAD
    companion = newCompanion;
    startAnew();
}

SettingsHistory::Moment SettingsHistory::takeMoment()
{
    return { SettingsSnapshot::take (valueTreeState, presetManager),
             companion != nullptr ? companion->getCompanionState() : juce::var() };
}

void SettingsHistory::apply (const Moment& moment)
{
    keepSettling();
    const juce::ScopedValueSetter<bool> applyingNow (applying, true);
    moment.settings.apply (presetManager);
    if (companion != nullptr)
        companion->setCompanionState (moment.companionState);
}

void SettingsHistory::beginStep()
{
    if (stepUnderWay)
        return;

    handleUpdateNowIfNeeded();
    settle();
    stepUnderWay = true;
    stepChanged = false;
    latestOfStep = moments[position];
    lastActivityMs = nowMs();
    keepSettling();
}

void SettingsHistory::noteActivity (bool changed)
{
    keepSettling();
    latestOfStep = takeMoment();
    lastActivityMs = nowMs();
    stepChanged = stepChanged || changed;
    notifyIfCountsChanged();
}

void SettingsHistory::record (const Moment& after)
{
    stepUnderWay = false;
    stepChanged = false;
    // A gesture that moved nothing, or a change undone within its step, makes no step.
    if (after.isEquivalentTo (moments[position]))
        return;

    moments.erase (moments.begin() + (std::ptrdiff_t) position + 1, moments.end());
    moments.push_back (after);
    if (moments.size() > (size_t) maxSteps + 1)
        moments.pop_front();
    position = moments.size() - 1;
}

void SettingsHistory::settle()
{
    rebaseChangesOutsideSteps();
    if (stepUnderWay || presetChangePending)
        return;

    // A save renames the current preset and clears its marker; the window's marker may also come
    // a moment after the change that set it.
    auto& current = moments[position].settings;
    if (std::exchange (presetRenamed, false))
        current.tree.setProperty (Names::Preset, valueTreeState.copyState().getProperty (Names::Preset), nullptr);
    current.isDirty = presetManager.isDirty;
}

void SettingsHistory::rebaseChangesOutsideSteps()
{
    juce::ValueTree now;
    for (int index = 0; index < parameters.size(); ++index)
    {
        if (! changedOutside[(size_t) index].exchange (false))
            continue;

        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameters[index]);
        if (withId == nullptr)
            continue;

        // The value as the tree holds it, so that the snapshots read back as the state would.
        if (! now.isValid())
            now = valueTreeState.copyState();
        const auto value = now.getChildWithProperty (Names::Id, withId->paramID).getProperty (Names::Value);

        for (auto& moment : moments)
            setParameterValue (moment.settings.tree, withId->paramID, value);
        if (stepUnderWay)
            setParameterValue (latestOfStep.settings.tree, withId->paramID, value);
    }
}

void SettingsHistory::startAnew()
{
    for (int index = 0; index < parameters.size(); ++index)
        changedOutside[(size_t) index] = false;
    moments.clear();
    moments.push_back (takeMoment());
    position = 0;
    stepUnderWay = false;
    stepChanged = false;
    presetChangePending = false;
    presetRenamed = false;
    notifyIfCountsChanged();
}

void SettingsHistory::notifyIfCountsChanged()
{
    const std::pair counts { getNumUndoSteps(), getNumRedoSteps() };
    if (counts == notifiedCounts)
        return;

    notifiedCounts = counts;
    sendChangeMessage();
}

bool SettingsHistory::isSettingsChild (const juce::ValueTree& child) const
{
    // The parameters' children change by themselves as the state takes their values over.
    return child.getParent() == valueTreeState.state && ! child.hasType (Names::Param);
}

void SettingsHistory::spacesChanged()
{
    beginStep();
    noteActivity (true);
}

void SettingsHistory::parameterValueChanged (int parameterIndex, float)
{
    if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;

    const auto fromMessageThread = onMessageThread();
    if (fromMessageThread && (applying || presetManager.isLoading))
        return;

    if (gestureHeld[(size_t) parameterIndex])
    {
        if (! fromMessageThread)
            return;
        changedInGesture = true;
        if (stepUnderWay && ! stepChanged)
        {
            stepChanged = true;
            notifyIfCountsChanged();
        }
        return;
    }

    changedOutside[(size_t) parameterIndex] = true;
    // From another thread (the audio thread may post nothing), the parameter state's writing of
    // the value into its tree wakes the timer (valueTreePropertyChanged).
    if (fromMessageThread)
        keepSettling();
}

void SettingsHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The window's gestures come on the message thread; anything else is the host's.
    if (! onMessageThread() || ! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;
    if (gestureHeld[(size_t) parameterIndex].exchange (gestureIsStarting) == gestureIsStarting)
        return;

    gesturesHeld = gestureIsStarting ? gesturesHeld + 1 : std::max (0, gesturesHeld - 1);
    // The parameter holds its listeners' lock here, and a host's restore on another thread takes
    // the parameter state's lock and then this one: the settings are read once it is let go.
    gestureActivityPending = true;
    triggerAsyncUpdate();
}

void SettingsHistory::takeGestureActivity()
{
    if (! std::exchange (gestureActivityPending, false))
        return;
    if (! stepUnderWay)
    {
        // As beginStep, but the marker the gesture may already have set belongs to its step,
        // not to the settings before it.
        rebaseChangesOutsideSteps();
        stepUnderWay = true;
        stepChanged = false;
        latestOfStep = moments[position];
    }
    noteActivity (std::exchange (changedInGesture, false));
}

void SettingsHistory::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (! onMessageThread() || applying)
        return;

    if (isSettingsChild (changed))
        spacesChanged();
    else if (changed == valueTreeState.state && property == Names::Preset)
        presetRenamed = true;
    // A parameter's value, written into the tree by the parameter state, perhaps automation's.
    keepSettling();
}

void SettingsHistory::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onMessageThread() && ! applying && parent == valueTreeState.state && ! child.hasType (Names::Param))
        spacesChanged();
}

void SettingsHistory::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (onMessageThread() && ! applying && parent == valueTreeState.state && ! child.hasType (Names::Param))
        spacesChanged();
}

void SettingsHistory::valueTreeRedirected (juce::ValueTree&)
{
    // Only a host restores a state off the message thread.
    if (! onMessageThread() || restoredByHost)
    {
        restoredByHost = true;
        triggerAsyncUpdate();
        return;
    }
    if (applying)
        return;

    // A preset change: the step under way ended before it, and the preset replaced the values
    // automation had set since the last settling.
    if (stepUnderWay)
        record (latestOfStep);
    for (int index = 0; index < parameters.size(); ++index)
        changedOutside[(size_t) index] = false;

    // The preset's name and marker are set after the tree is replaced.
    presetChangePending = true;
    triggerAsyncUpdate();
}

void SettingsHistory::handleAsyncUpdate()
{
    if (restoredByHost.exchange (false))
    {
        gestureActivityPending = false;
        changedInGesture = false;
        startAnew();
        return;
    }

    if (std::exchange (presetChangePending, false))
        record (takeMoment());
    takeGestureActivity();
    notifyIfCountsChanged();
    keepSettling();
}

void SettingsHistory::keepSettling()
{
    lastWakeMs = nowMs();
    // Tools that run a processor without a message loop have no window to undo from.
    if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (settleMilliseconds);
}

void SettingsHistory::timerCallback()
{
    if (stepUnderWay && gesturesHeld == 0 && nowMs() - lastActivityMs >= quietMilliseconds)
        closeStep();
    else
        settle();

    if (! stepUnderWay && ! gestureActivityPending && ! presetChangePending && nowMs() - lastWakeMs >= awakeAfterActivityMs)
        stopTimer();
}
