// Undo, redo and the A/B comparison, driven as the window drives them: gestures around parameter
// changes, preset loads, files loaded into spaces and shapes given to them. Undo brings back the
// host's state block as it was before a step, byte for byte, and redo the one after; automation
// is no step and no undo takes it back; the big copies of responses are shared, never copied.
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/StoredImpulse.h"
#include "state/UserImpulseFile.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using Slot = SettingsComparison::Slot;

// Takes the block the host would save. Two equal blocks are how the tests tell that settings came
// back, so whatever getStateInformation writes takes part in the comparison, not only parameter
// values.
juce::MemoryBlock stateOf (MarovineVerbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Dereferences the lookup unchecked: the id must name a parameter of this processor.
juce::RangedAudioParameter& parameterOf (MarovineVerbAudioProcessor& processor, const juce::Identifier& id)
{
    return *processor.parameterState.getParameter (id.toString());
}

// Reads the atomic value in the parameter's own units, not the 0 to 1 range that the host side
// uses.
float realValue (MarovineVerbAudioProcessor& processor, const juce::Identifier& id)
{
    return processor.parameterState.getRawParameterValue (id.toString())->load();
}

// One gesture of the window's: the attachments begin and end one around every change.
void gesture (MarovineVerbAudioProcessor& processor, const juce::Identifier& id, std::vector<float> realValues)
{
    auto& parameter = parameterOf (processor, id);
    parameter.beginChangeGesture();
    // The whole list goes inside one gesture, each value converted to the 0 to 1 range
    // setValueNotifyingHost expects. Three values, such as 0.1, 0.25 and 0.4, act as a drag; a
    // single one acts as a click or a typed number.
    for (const auto value : realValues)
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

// The host's automation: a value without a gesture.
void automate (MarovineVerbAudioProcessor& processor, const juce::Identifier& id, float realValue)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
}

// The state blocks of two settings the comparison holds: A with Drive moved, then B, selected for
// the first time, with Width moved too; B stays the active slot.
struct BothSlots
{
    juce::MemoryBlock a, b;
};

// Neither gesture is closed by hand, so the switch to B has to end the Drive step itself, and the
// Width step may still be under way when this returns.
BothSlots fillBothSlots (MarovineVerbAudioProcessor& processor)
{
    gesture (processor, Parameters::ids.Drive, { 0.3f });
    // Has to be read before the switch: afterwards the live state belongs to B.
    auto a = stateOf (processor);
    processor.comparison->select (SettingsComparison::Slot::b);
    gesture (processor, Parameters::ids.Width, { 0.8f });
    return { std::move (a), stateOf (processor) };
}

// Replaces a file of the same name, so a loop may call this once per case and begin each time with
// the file present, even after an earlier case deleted it.
juce::File writeResponse (const juce::String& name, juce::int64 seed)
{
    const auto folder = temporaryHomeFolder().getChildFile ("settings-history");
    // Writing a file does not create its parent folder, so the folder must exist first.
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    const auto bytes = wav (decayingNoise (2, 48000.0, 0.5, seed), 48000.0, 24);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The text of a space's stored copy as the live state holds it.
const void* responseTextOf (const juce::ValueTree& tree, int space)
{
    // A juce::String shares its reference-counted characters when copied, so the address taken
    // through the temporary is that of the text the tree holds. It stays valid while some string
    // still holds that text, and two equal addresses then mean one text in memory, not two equal
    // ones.
    for (const auto& child : tree)
        if (StoredImpulse::spaceOf (child, UserSpaces::numSpaces) == space)
            return child.getProperty (StoredImpulse::audio).toString().getCharPointer().getAddress();
    // No stored copy for this space. Callers must rule null out before comparing addresses, or two
    // missing copies would pass for a shared one.
    return nullptr;
}

// Differs from a default ImpulseShape in two fields, so setting it is a change and setting {}
// afterwards is a change back.
ImpulseShape reversedAndShort()
{
    ImpulseShape shape;
    shape.reverse = true;
    shape.lengthSeconds = 0.3f;
    return shape;
}

// Runs the message loop until the spaces have no work left. ASSERT_TRUE returns from this helper
// alone: on a timeout the test is marked failed, but its caller goes on.
void waitForSpaces (MarovineVerbAudioProcessor& processor)
{
    ASSERT_TRUE (runMessagesUntil ([&] { return ! processor.userSpaces->isBusy(); }));
}
} // namespace

// Every case gets a fresh processor and the same course: prepare, close the step, take the state,
// change, close again, take the state once more. Undo must then give the first block and redo the
// second.
TEST (SettingsHistoryTest, UndoAndRedoBringBackTheStateAroundEachKindOfStep)
{
    using Action = std::function<void (MarovineVerbAudioProcessor&)>;
    const auto& ids = Parameters::ids;
    struct Case
    {
        const char* step;
        Action before; // what the step needs, a step of its own
        Action change;
    };
    const auto nothing = [] (MarovineVerbAudioProcessor&) {};
    // Serves twice: as the change under test, and as the preparation for putting the space back to
    // built-in, which needs a loaded file to have any effect.
    const auto loadIntoPlate = [] (MarovineVerbAudioProcessor& processor)
    { ASSERT_TRUE (processor.userSpaces->loadNow (1, writeResponse ("plate.wav", 11)).wasOk()); };

    const Case cases[] = {
        { "a drag", nothing, [&] (auto& processor) { gesture (processor, ids.Drive, { 0.1f, 0.25f, 0.4f }); } },
        { "a typed value", nothing, [&] (auto& processor) { gesture (processor, ids.Lowpass, { 5123.0f }); } },
        { "a switch", nothing, [&] (auto& processor) { gesture (processor, ids.DriveOn, { 0.0f }); } },
        { "a modified preset's change", [&] (auto& processor) { gesture (processor, ids.Width, { 0.7f }); },
          [] (auto& processor) { processor.presetManager->loadPreset (PresetManager::factoryPresetNames[1]); } },
        { "a file loaded at once", nothing, loadIntoPlate },
        { "a file loaded by the window",
          nothing,
          [] (auto& processor)
          {
              // Empty until the callback has run. The loop can therefore wait for the answer
              // itself, and a load that failed is told apart from one that has not finished.
              std::optional<juce::Result> result;
              processor.userSpaces->load (3, writeResponse ("hall.wav", 12), [&] (const juce::Result& outcome) { result = outcome; });
              ASSERT_TRUE (runMessagesUntil ([&] { return result.has_value(); }));
              ASSERT_TRUE (result->wasOk());
          } },
        { "a space put back to built-in", loadIntoPlate, [] (auto& processor) { processor.userSpaces->useBuiltIn (1); } },
        { "a shape change", nothing, [] (auto& processor) { processor.userSpaces->setShape (2, reversedAndShort()); } },
        { "a shape changed back", [] (auto& processor) { processor.userSpaces->setShape (2, reversedAndShort()); },
          [] (auto& processor) { processor.userSpaces->setShape (2, {}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        c.before (processor);
        // Ends the preparation's step. Gestures that follow each other closely join, so without
        // this the Width gesture and the preset load could become one step, and undo would go back
        // too far.
        history.closeStep();
        // 0 for the cases without preparation, 1 for those with it; the checks below count from
        // here.
        const auto stepsBefore = history.getNumUndoSteps();
        const auto before = stateOf (processor);

        c.change (processor);
        history.closeStep();
        const auto after = stateOf (processor);
        // Without a real difference the checks below would prove nothing, as an undo that did
        // nothing would pass them too.
        ASSERT_NE (before, after);
        // One step, however many values moved: the drag sets three in a row and the preset load
        // may move many parameters.
        EXPECT_EQ (history.getNumUndoSteps(), stepsBefore + 1);

        history.undo();
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_EQ (history.getNumUndoSteps(), stepsBefore);
        EXPECT_EQ (history.getNumRedoSteps(), 1);

        history.redo();
        EXPECT_EQ (stateOf (processor), after);
        EXPECT_FALSE (history.canRedo());
        // Undo and redo may have set the spaces to work again; let that finish before the
        // processor goes out of scope.
        waitForSpaces (processor);
    }
}

// Makes seven steps more than the history can hold, then undoes as far as it goes, comparing every
// state on the way. Were the bound 100, 107 steps would be made and the first seven forgotten.
TEST (SettingsHistoryTest, KeepsTheLatestStepsUpToItsBoundAndDropsTheOldest)
{
    // Checked when compiling: the bound may grow, but not fall below a hundred steps.
    static_assert (SettingsHistory::maxSteps >= 100);
    constexpr int stepsMade = SettingsHistory::maxSteps + 7;
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;

    // Element k is the state after k steps and element 0 the one before the first, so the list
    // ends up with stepsMade + 1 entries.
    std::vector<juce::MemoryBlock> states { stateOf (processor) };
    for (int step = 1; step <= stepsMade; ++step)
    {
        // A tenth of a dB apart: every step leaves other settings.
        gesture (processor, Parameters::ids.OutGain, { -18.0f + 0.1f * (float) step });
        // The gestures come faster than the quiet time; without closing each one they would all
        // join into a single step.
        history.closeStep();
        states.push_back (stateOf (processor));
    }
    EXPECT_EQ (history.getNumUndoSteps(), SettingsHistory::maxSteps);

    for (int undone = 1; undone <= SettingsHistory::maxSteps; ++undone)
    {
        ASSERT_TRUE (history.canUndo());
        history.undo();
        // With a bound of 100 and 107 steps made, the first undo must give states[106] and the
        // hundredth states[7].
        ASSERT_EQ (stateOf (processor), states[(size_t) (stepsMade - undone)]) << undone << " steps undone";
    }
    EXPECT_FALSE (history.canUndo());
    // One undo too many: it must neither move the settings nor add a step to redo, which the next
    // two checks tell.
    history.undo();
    EXPECT_EQ (stateOf (processor), states[(size_t) (stepsMade - SettingsHistory::maxSteps)]);
    EXPECT_EQ (history.getNumRedoSteps(), SettingsHistory::maxSteps);
}

TEST (SettingsHistoryTest, ANewStepAfterAnUndoDropsTheStepsUndone)
{
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    const auto& ids = Parameters::ids;

    gesture (processor, ids.Drive, { 0.3f });
    history.closeStep();
    const auto afterFirst = stateOf (processor);
    // This gesture and the next have no closed step between them, so they make one step, and the
    // single undo below takes back both Width and Time.
    gesture (processor, ids.Width, { 0.6f });
    gesture (processor, ids.Time, { 0.9f });
    history.closeStep();
    history.undo();
    ASSERT_EQ (history.getNumRedoSteps(), 1);

    // The change that has to drop the undone step. Redo is checked before this step is closed and
    // again after, since it must already be gone while the step is open.
    gesture (processor, ids.PreDelay, { 40.0f });
    EXPECT_FALSE (history.canRedo()) << "a step under way that changed something drops them";
    history.closeStep();
    const auto afterNew = stateOf (processor);
    EXPECT_EQ (history.getNumRedoSteps(), 0);
    // The Drive step and the PreDelay step; the dropped one of Width and Time no longer counts.
    EXPECT_EQ (history.getNumUndoSteps(), 2);

    // Nothing is left to redo, so the settings must stay as the new step made them.
    history.redo();
    EXPECT_EQ (stateOf (processor), afterNew);
    history.undo();
    EXPECT_EQ (stateOf (processor), afterFirst);
    // Width is back where it was before its gesture, so the dropped step left nothing behind.
    EXPECT_EQ (realValue (processor, ids.Width), 0.0f);
}

// Three small Drive gestures, with something different between them in each case. They join while
// the step stays open, and only a closed step or the quiet time parts them.
TEST (SettingsHistoryTest, GesturesWithinTheQuietTimeMakeOneStep)
{
    enum class Between
    {
        nothing,
        closeStep,
        quietTime,
        gestureThatMovesNothing
    };
    struct Case
    {
        const char* name;
        Between between;
        // Also the number of undos that must lead back to the start, so no step may be empty or
        // hold too much.
        int expectedSteps;
    };
    const Case cases[] = {
        { "wheel notches that follow each other", Between::nothing, 1 },
        { "notches with a closed step between", Between::closeStep, 3 },
        { "notches with the quiet time between", Between::quietTime, 3 },
        { "notches with a click that moves nothing between", Between::gestureThatMovesNothing, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        const auto start = stateOf (processor);
        auto& drive = parameterOf (processor, Parameters::ids.Drive);

        for (int notch = 1; notch <= 3; ++notch)
        {
            // The notches set 0.05, 0.1 and 0.15, so each moves the value and could be a step of
            // its own.
            gesture (processor, Parameters::ids.Drive, { 0.05f * (float) notch });
            // The gesture has ended but its step has not: it stays open so that the next notch can
            // join it.
            EXPECT_TRUE (history.isStepUnderWay());
            if (c.between == Between::closeStep)
                history.closeStep();
            else if (c.between == Between::quietTime)
                ASSERT_TRUE (runMessagesUntil ([&] { return ! history.isStepUnderWay(); }));
            else if (c.between == Between::gestureThatMovesNothing)
            {
                // A gesture with no value in it, such as a click on a knob. It must neither end
                // the open step nor begin another.
                drive.beginChangeGesture();
                drive.endChangeGesture();
            }
        }
        // Closes what the last notch left open. In the cases that closed it already this must add
        // nothing, or the count would be 4 and not 3.
        history.closeStep();
        EXPECT_EQ (history.getNumUndoSteps(), c.expectedSteps);

        for (int step = 0; step < c.expectedSteps; ++step)
            history.undo();
        EXPECT_EQ (stateOf (processor), start);
    }
}

// A Drive step is followed by automation of Width, sent once from the message thread and once from
// another. Undo and redo must move Drive alone, although Width changed after the step had ended.
TEST (SettingsHistoryTest, AutomationIsNoStepAndNoUndoTakesItBack)
{
    const auto& ids = Parameters::ids;
    struct Case
    {
        const char* from;
        bool otherThread;
    };
    const Case cases[] = { { "the message thread", false }, { "the host's audio thread", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        const auto driveBefore = realValue (processor, ids.Drive);

        gesture (processor, ids.Drive, { 0.45f });
        history.closeStep();
        // Joined at once, so the value has been written before the test goes on; what is tried
        // here is the calling thread, not a race.
        if (c.otherThread)
            std::thread ([&] { automate (processor, ids.Width, 0.6f); }).join();
        else
            automate (processor, ids.Width, 0.6f);
        // Closing with only automation since the last step must not make a step of it.
        history.closeStep();
        EXPECT_EQ (history.getNumUndoSteps(), 1);

        // The settings from before the step were taken when Width still had its old value. Undo
        // must bring back Drive from them and yet keep the 0.6 that the host has set since.
        history.undo();
        EXPECT_EQ (realValue (processor, ids.Drive), driveBefore);
        EXPECT_FLOAT_EQ (realValue (processor, ids.Width), 0.6f);

        history.redo();
        EXPECT_FLOAT_EQ (realValue (processor, ids.Drive), 0.45f);
        EXPECT_FLOAT_EQ (realValue (processor, ids.Width), 0.6f);

        // A step after the automation starts from its value too.
        gesture (processor, ids.Time, { 0.9f });
        // The Time step has not been closed here: undo must end the step under way and take back
        // that one, not the Drive step before it.
        history.undo();
        EXPECT_FLOAT_EQ (realValue (processor, ids.Width), 0.6f);
        EXPECT_FLOAT_EQ (realValue (processor, ids.Drive), 0.45f);
    }
}

// A change of how a setting is stored, not of what it is (a copy moving into the library), is no
// step; and the steps before it take its new form, so that no undo brings the old one back.
TEST (SettingsHistoryTest, AChangeOfHowASettingIsStoredIsNoStepAndEveryStepTakesItsNewForm)
{
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    // Gives the state a stored copy to change the form of, and makes the first of two steps; the
    // Drive gesture makes the second.
    ASSERT_TRUE (processor.userSpaces->loadNow (1, writeResponse ("plate.wav", 11)).wasOk());
    history.closeStep();
    gesture (processor, Parameters::ids.Drive, { 0.45f });
    history.closeStep();
    ASSERT_EQ (history.getNumUndoSteps(), 2);

    // Looks the child up anew on each call, because undo and redo may replace the children of the
    // state, and a ValueTree kept from before would still show the old one. Only the plate has
    // been loaded, so the first child of this type is its copy; without one the result is an
    // invalid tree.
    const auto stored = [&] { return processor.parameterState.state.getChildWithName (StoredImpulse::type); };
    const juce::Identifier newForm ("newForm");
    // The state changes through this call and not in a gesture. The history thereby knows that the
    // change is one of form and has to be carried into the steps it keeps.
    history.makeStoredFormChange ([&] { stored().setProperty (newForm, true, nullptr); });
    history.closeStep();
    EXPECT_EQ (history.getNumUndoSteps(), 2);
    EXPECT_FALSE (history.canRedo());

    // Takes back the Drive step, whose earlier settings were recorded before the property existed.
    // Finding the property there shows that recorded steps were changed too, not just the live
    // state.
    history.undo();
    EXPECT_FLOAT_EQ (realValue (processor, Parameters::ids.Drive), (float) parameterOf (processor, Parameters::ids.Drive).convertFrom0to1 (parameterOf (processor, Parameters::ids.Drive).getDefaultValue()));
    EXPECT_TRUE (stored().hasProperty (newForm)) << "the step before the change keeps its new form";
    history.redo();
    EXPECT_TRUE (stored().hasProperty (newForm));
    // The first of these undoes Drive again, the second the load, and with the load the stored
    // copy itself must go, new form or not.
    history.undo();
    history.undo();
    EXPECT_FALSE (stored().isValid()) << "before the load, the plate played its built-in response";
}

// Watches isSettling go on and off again after a change. Automation is among the cases because the
// history has to notice it although it makes no step.
TEST (SettingsHistoryTest, ItsTimerTicksOnlyFromAChangeUntilItHasSettled)
{
    const auto& ids = Parameters::ids;
    struct Case
    {
        const char* change;
        std::function<void (MarovineVerbAudioProcessor&)> make;
    };
    const Case cases[] = {
        { "a gesture", [&] (auto& processor) { gesture (processor, ids.Drive, { 0.4f }); } },
        { "automation on the message thread", [&] (auto& processor) { automate (processor, ids.Width, 0.6f); } },
        { "automation on the host's audio thread", [&] (auto& processor) { std::thread ([&] { automate (processor, ids.Width, 0.6f); }).join(); } },
        { "a preset change", [] (auto& processor) { processor.presetManager->loadPreset (PresetManager::factoryPresetNames[1]); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        // Building the processor may itself set the history settling. Waiting for that to end
        // makes sure that the settling seen next comes from the change.
        ASSERT_TRUE (runMessagesUntil ([&] { return ! history.isSettling(); }));

        c.make (processor);
        // Waited for, not checked at once: a change made on another thread reaches the message
        // thread only once messages run.
        EXPECT_TRUE (runMessagesUntil ([&] { return history.isSettling(); }));
        EXPECT_TRUE (runMessagesUntil ([&] { return ! history.isSettling(); }));
    }
}

TEST (SettingsHistoryTest, AutomationFromTheAudioThreadIsKeptBeforeALaterPresetChange)
{
    const auto& ids = Parameters::ids;
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    gesture (processor, ids.Drive, { 0.45f });
    history.closeStep();
    // Lets the Drive step settle first, so that the settling awaited below can only come from the
    // automation.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! history.isSettling(); }));

    // Nothing on the message thread hears of it but the parameter state's writing into its tree.
    std::thread ([&] { automate (processor, ids.Width, 0.6f); }).join();
    // First settling must begin, then end. After that the history has to know the automated Width,
    // even though no gesture told it.
    ASSERT_TRUE (runMessagesUntil ([&] { return history.isSettling(); }));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! history.isSettling(); }));

    processor.presetManager->loadPreset (PresetManager::factoryPresetNames[1]);
    history.closeStep();
    // If the preset left Width at 0.6, the last check would pass whether or not the history had
    // kept the automation.
    ASSERT_NE (realValue (processor, ids.Width), 0.6f) << "the preset must move what the automation set";
    // Must go back to the settings right before the preset, automation included, and not to those
    // at the end of the Drive step, when Width had not yet moved.
    history.undo();
    EXPECT_FLOAT_EQ (realValue (processor, ids.Drive), 0.45f);
    EXPECT_FLOAT_EQ (realValue (processor, ids.Width), 0.6f);
}

// The save comes after the Drive step is closed and changes the state block by writing the
// preset's name. It must join the current settings without a step, so that undo followed by redo
// ends on the saved state.
TEST (SettingsHistoryTest, SavingAPresetIsNoStepAndTheCurrentSettingsKeepItsName)
{
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    auto& presets = *processor.presetManager;
    const auto before = stateOf (processor);

    gesture (processor, Parameters::ids.Drive, { 0.35f });
    // Set before the step closes, so that the save has a flag to clear and undo has an earlier,
    // clear one to bring back.
    presets.isDirty = true;
    history.closeStep();
    ASSERT_TRUE (presets.savePreset ("Kept by the history", processor.parameterState.copyState()).wasOk());
    history.closeStep();
    // Taken after the save, as the block now holds the preset's name; this is what redo has to
    // reach.
    const auto saved = stateOf (processor);
    EXPECT_EQ (history.getNumUndoSteps(), 1);

    history.undo();
    // The single undo goes back past both the save and the gesture, to the state before Drive
    // moved.
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_FALSE (presets.isDirty);
    history.redo();
    EXPECT_EQ (stateOf (processor), saved);
    EXPECT_EQ (processor.parameterState.state.getProperty (Names::Preset).toString(), "Kept by the history");
    EXPECT_FALSE (presets.isDirty);
}

TEST (SettingsHistoryTest, AStateTheHostRestoresStartsTheHistoryAnew)
{
    struct Case
    {
        const char* from;
        bool otherThread;
    };
    const Case cases[] = { { "the message thread", false }, { "another thread", true } };

    // A second processor makes the state to restore, so its settings owe nothing to the history
    // under test.
    MarovineVerbAudioProcessor source;
    gesture (source, Parameters::ids.Time, { 0.2f });
    const auto restored = stateOf (source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        gesture (processor, Parameters::ids.Drive, { 0.5f });
        history.closeStep();
        gesture (processor, Parameters::ids.Width, { 0.5f });
        history.closeStep();
        // Leaves the Drive step to undo and the Width step to redo, so the test sees both lists
        // emptied and not just one.
        history.undo();
        ASSERT_TRUE (history.canUndo() && history.canRedo());

        const auto restore = [&] { processor.setStateInformation (restored.getData(), (int) restored.getSize()); };
        if (c.otherThread)
            std::thread (restore).join();
        else
            restore();
        // Waited for because a restore on another thread may reach the history only through the
        // message loop.
        ASSERT_TRUE (runMessagesUntil ([&] { return ! history.canUndo() && ! history.canRedo(); }));
        EXPECT_EQ (stateOf (processor), restored);

        gesture (processor, Parameters::ids.Drive, { 0.8f });
        // The step after a restore starts from the restored settings; nothing from before the
        // restore may come back with it.
        history.undo();
        EXPECT_EQ (stateOf (processor), restored);
        waitForSpaces (processor);
    }
}

TEST (SettingsHistoryTest, TellsItsListenersWhenUndoOrRedoBecomesPossible)
{
    struct Heard : juce::ChangeListener
    {
        // A ChangeBroadcaster delivers its messages later on the message thread and may merge
        // several into one. The test therefore asks for more calls than before, not for an exact
        // number.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    Heard heard;
    history.addChangeListener (&heard);

    // The order matters: the undo needs the step made before it, and the redo needs that undo.
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "a step", [&] { gesture (processor, Parameters::ids.Drive, { 0.5f }); history.closeStep(); } },
        { "an undo", [&] { history.undo(); } },
        { "a redo", [&] { history.redo(); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        const auto heardBefore = heard.count;
        change();
        EXPECT_TRUE (runMessagesUntil ([&] { return heard.count > heardBefore; }));
    }
    // The listener is a local declared after the processor, so it is destroyed first and must be
    // taken off before that.
    history.removeChangeListener (&heard);
}

// Follows the address of one response's text through undo, redo, switches and a copy between
// slots. An equal text at another address would fail, as it would mean the big string had been
// made a second time.
TEST (SettingsHistoryTest, TheResponsesCopiesAreSharedNotCopied)
{
    constexpr int room = 0;
    MarovineVerbAudioProcessor processor;
    auto& history = *processor.history;
    ASSERT_TRUE (processor.userSpaces->loadNow (room, writeResponse ("room.wav", 21)).wasOk());
    history.closeStep();
    const auto* loaded = responseTextOf (processor.parameterState.state, room);
    ASSERT_NE (loaded, nullptr);
    // copyState makes new tree nodes, but the strings in them still share their characters.
    EXPECT_EQ (responseTextOf (processor.parameterState.copyState(), room), loaded);

    // These run one after the other on the same processor: the second ends on A, and the third
    // copies from there and ends on B.
    const std::vector<std::pair<const char*, std::function<void()>>> roundTrips {
        { "an undo and a redo", [&] { history.undo(); history.redo(); } },
        { "a switch to B and back", [&] { processor.comparison->select (Slot::b); processor.comparison->select (Slot::a); } },
        { "a copy of A onto B and a switch to B", [&] { processor.comparison->copy (Slot::a, Slot::b); processor.comparison->select (Slot::b); } },
    };
    for (const auto& [name, roundTrip] : roundTrips)
    {
        SCOPED_TRACE (name);
        roundTrip();
        EXPECT_EQ (responseTextOf (processor.parameterState.state, room), loaded);
    }
    waitForSpaces (processor);
}

// What the user's spaces do when the history changes them: they play the stored copies, never the
// files, and decode only a copy the space does not play already.
TEST (SettingsHistoryTest, TheSpacesFollowUndoAndRedoFromTheStoredCopies)
{
    constexpr int spring = 2;
    struct Case
    {
        const char* step;
        bool loadedBefore;
        std::function<void (UserSpaces&, const juce::File&)> change;
        // A decode is needed only when a stored copy has to come back to a space playing something
        // else. Undoing a load goes to built-in, so 0, and redoing it costs 1; for a space put
        // back to built-in it is the other way round. A shape change keeps the same copy, so 0
        // both ways.
        int decodesOnUndo, decodesOnRedo;
    };
    const Case cases[] = {
        { "a file loaded", false, [] (UserSpaces& spaces, const juce::File& file) { ASSERT_TRUE (spaces.loadNow (spring, file).wasOk()); }, 0, 1 },
        { "a space put back to built-in", true, [] (UserSpaces& spaces, const juce::File&) { spaces.useBuiltIn (spring); }, 1, 0 },
        { "a shape change", true, [] (UserSpaces& spaces, const juce::File&) { spaces.setShape (spring, reversedAndShort()); }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        MarovineVerbAudioProcessor processor;
        auto& history = *processor.history;
        auto& spaces = *processor.userSpaces;
        const auto file = writeResponse ("spring.wav", 31);
        if (c.loadedBefore)
        {
            ASSERT_TRUE (spaces.loadNow (spring, file).wasOk());
        }
        history.closeStep();
        waitForSpaces (processor);
        const auto nameBefore = spaces.getFileName (spring);

        c.change (spaces, file);
        history.closeStep();
        waitForSpaces (processor);
        const auto nameAfter = spaces.getFileName (spring);
        // The file is gone before the first undo, so a space that tried to read it again could not
        // come back.
        ASSERT_TRUE (file.deleteFile());

        const std::vector<std::tuple<const char*, std::function<void()>, int, juce::String>> moves {
            { "undo", [&] { history.undo(); }, c.decodesOnUndo, nameBefore },
            { "redo", [&] { history.redo(); }, c.decodesOnRedo, nameAfter },
        };
        for (const auto& [move, apply, decodes, name] : moves)
        {
            SCOPED_TRACE (move);
            // The counter is a running total and is not reset between cases, so only the
            // difference across one move counts.
            const auto decodesBefore = UserImpulseFile::getNumDecodes();
            apply();
            // The spaces must be idle before their name and the decodes are read, or work still
            // under way would be missed.
            waitForSpaces (processor);
            EXPECT_EQ (spaces.getFileName (spring), name);
            EXPECT_EQ (UserImpulseFile::getNumDecodes() - decodesBefore, decodes);
        }
    }
}

TEST (SettingsHistoryTest, SwitchingBetweenAAndBGivesBackEachSlotsSettings)
{
    MarovineVerbAudioProcessor processor;
    auto& comparison = *processor.comparison;
    gesture (processor, Parameters::ids.Drive, { 0.3f });
    const auto settingsOfA = stateOf (processor);

    comparison.select (Slot::b);
    EXPECT_EQ (comparison.getActive(), Slot::b);
    EXPECT_EQ (stateOf (processor), settingsOfA) << "B starts as a copy of A";
    gesture (processor, Parameters::ids.Time, { 0.9f });
    // Shapes belong to a slot just as parameters do, so B gets one that A lacks.
    processor.userSpaces->setShape (3, reversedAndShort());
    const auto settingsOfB = stateOf (processor);
    ASSERT_NE (settingsOfA, settingsOfB);

    // B is active here, so each round is a real switch. Going to each slot twice also shows that
    // leaving a slot stores its settings unharmed.
    for (const auto slot : { Slot::a, Slot::b, Slot::a, Slot::b })
    {
        SCOPED_TRACE (SettingsComparison::nameOf (slot).toStdString());
        comparison.select (slot);
        EXPECT_EQ (comparison.getActive(), slot);
        EXPECT_EQ (stateOf (processor), slot == Slot::a ? settingsOfA : settingsOfB);
    }
    waitForSpaces (processor);
}

TEST (SettingsHistoryTest, ACopyMakesBothSlotsHoldTheSameSettings)
{
    struct Case
    {
        Slot active, from, to;
    };
    // Both directions with either slot active: the copy's target is at times the slot being heard
    // and at times the one at rest.
    const Case cases[] = {
        { Slot::a, Slot::a, Slot::b },
        { Slot::a, Slot::b, Slot::a },
        { Slot::b, Slot::a, Slot::b },
        { Slot::b, Slot::b, Slot::a },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("on " + SettingsComparison::nameOf (c.active) + ", " + SettingsComparison::nameOf (c.from) + " onto "
                      + SettingsComparison::nameOf (c.to));
        MarovineVerbAudioProcessor processor;
        auto& comparison = *processor.comparison;
        auto& history = *processor.history;
        const auto [settingsOfA, settingsOfB] = fillBothSlots (processor);
        comparison.select (c.active);
        // Read after the select, so it makes no difference whether that switch added a step.
        const auto stepsBefore = history.getNumUndoSteps();

        comparison.copy (c.from, c.to);
        // One step even when the active slot is the source and nothing heard changes, as the other
        // slot's settings have been replaced.
        EXPECT_EQ (history.getNumUndoSteps(), stepsBefore + 1);
        EXPECT_EQ (comparison.getActive(), c.active);
        const auto& copied = c.from == Slot::a ? settingsOfA : settingsOfB;
        // The live state equals the source in all four cases: either the active slot is the source
        // and stays, or it is the target and takes its settings.
        EXPECT_EQ (stateOf (processor), copied);
        // A switch made here is a step of its own, so the loop below undoes down to a count and
        // not just once.
        for (const auto slot : { Slot::a, Slot::b })
        {
            comparison.select (slot);
            EXPECT_EQ (stateOf (processor), copied) << SettingsComparison::nameOf (slot);
        }

        // Undone, the copy gives both slots back as they were.
        while (history.getNumUndoSteps() > stepsBefore)
            history.undo();
        EXPECT_EQ (comparison.getActive(), c.active);
        comparison.select (Slot::a);
        EXPECT_EQ (stateOf (processor), settingsOfA);
        comparison.select (Slot::b);
        EXPECT_EQ (stateOf (processor), settingsOfB);
    }
}

TEST (SettingsHistoryTest, ASwitchBetweenAAndBIsAStepThatUndoesWithBothSlots)
{
    MarovineVerbAudioProcessor processor;
    auto& comparison = *processor.comparison;
    auto& history = *processor.history;
    // The history now holds the Drive gesture, the first switch to B and the Width gesture. The
    // switch to A below is the fourth step, and the undos walk back through all four.
    const auto [settingsOfA, settingsOfB] = fillBothSlots (processor);
    const auto stepsBefore = history.getNumUndoSteps();

    comparison.select (Slot::a);
    EXPECT_EQ (history.getNumUndoSteps(), stepsBefore + 1);
    EXPECT_EQ (stateOf (processor), settingsOfA);

    history.undo();
    EXPECT_EQ (comparison.getActive(), Slot::b);
    EXPECT_EQ (stateOf (processor), settingsOfB);
    history.redo();
    EXPECT_EQ (comparison.getActive(), Slot::a);
    EXPECT_EQ (stateOf (processor), settingsOfA);

    // Back before the change on B, and then before B was first selected: A's settings in both.
    history.undo();
    history.undo();
    EXPECT_EQ (comparison.getActive(), Slot::b);
    EXPECT_EQ (stateOf (processor), settingsOfA);
    history.undo();
    EXPECT_EQ (comparison.getActive(), Slot::a);
    EXPECT_EQ (stateOf (processor), settingsOfA);
    // With every step undone B counts as never used, so it starts as a copy of A again, without
    // the Width of 0.8 it once had.
    comparison.select (Slot::b);
    EXPECT_EQ (stateOf (processor), settingsOfA);
}
