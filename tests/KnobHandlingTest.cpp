// The knobs as a professional's hands and keyboard meet them in the window, each of the eight:
// arrows, Page and Home/End by the parameter's own steps, fine moves with Shift, resets, typed
// values, the menu, the tooltip, and a change gesture for each move the host sees.
#include "state/Parameters.h"

#include "support/ExpectedParameters.h"
#include "support/GestureCounter.h"
#include "support/GuiEvents.h"
#include "support/WindowFixture.h"

#include <cmath>

namespace
{
// Pointers to the shared identifiers, so the tests walk one list and compare *id with
// Parameters::ids.Time where that knob needs its own expectations. A knob left out here is left
// out of each loop over this list.
const juce::Identifier* const knobIds[] = {
    &Parameters::ids.Drive,    &Parameters::ids.Width,   &Parameters::ids.Time,        &Parameters::ids.PreDelay,
    &Parameters::ids.Highpass, &Parameters::ids.Lowpass, &Parameters::ids.BlendAmount, &Parameters::ids.OutGain,
};

// Looks the id up in the tests' own table of expected values, so defaults are checked against
// something other than the plugin's descriptions. A missing row throws with the id's name, because
// a reference has no empty value to return.
const expected::Parameter& expectedOf (const juce::Identifier& id)
{
    for (const auto& parameter : expected::parameters)
        if (id.toString() == parameter.id)
            return parameter;
    throw std::runtime_error ("no expected row for " + id.toString().toStdString());
}

// Where a step (a share of the travel) takes a value: onto the interval, and at least one interval
// in the step's direction unless at the range's end.
float afterStep (const juce::NormalisableRange<float>& range, float value, float share)
{
    // The share is added in normalised travel and not in the parameter's unit, so on a skewed
    // range the same step covers a different amount at each place. The clamp holds the ends: 0.95
    // plus a share of 0.1 gives 1.0.
    const auto shifted = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value) + share);
    auto target = range.snapToLegalValue (range.convertFrom0to1 (shifted));
    // Snapping can round a small step back to where it began. On a linear range of 0 to 100 with
    // interval 1, a share of 0.001 takes 50 to 50.1, which snaps to 50, so the target becomes 51.
    // At the range's end min leaves the value as it is.
    if (share > 0.0f && target <= value)
        target = std::min (range.end, value + range.interval);
    // The same downwards: the test is on the share's sign, so a share of zero is left to the
    // snapping alone.
    if (share < 0.0f && target >= value)
        target = std::max (range.start, value - range.interval);
    return target;
}

// The share of travel one interval takes at a value: what snapping may add to or take from a move.
float intervalShareAt (const juce::NormalisableRange<float>& range, float value)
{
    // Both neighbours are held inside the range. At an end one of them is the value itself and its
    // share is zero, so the maximum below takes the other side. On a skewed range the two sides
    // differ and the larger counts; on a linear 0 to 100 with interval 1 both are 0.01.
    const auto above = std::min (range.end, value + range.interval);
    const auto below = std::max (range.start, value - range.interval);
    return std::max (range.convertTo0to1 (above) - range.convertTo0to1 (value), range.convertTo0to1 (value) - range.convertTo0to1 (below));
}

juce::MouseEvent eventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, juce::Time time)
{
    return mouseEventAt (component, position, modifiers, time, position, time);
}

// Adds to the window fixture a counter of the change gestures the processor reports, and helpers
// that address a knob's parameter by its identifier. A test usually calls setNormalised, acts on
// the knob, then reads the value and the counter.
struct KnobHandlingTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The counter is built on the fixture's processor, so it comes after the base set-up and
        // goes before the base tear-down.
        gestures = std::make_unique<GestureCounter> (processor);
    }

    void TearDown() override
    {
        gestures.reset();
        WindowFixture::TearDown();
    }

    // Throws on an unknown id instead of handing back null, so callers can keep the reference
    // without checking it.
    const Parameters::Description& descriptionOf (const juce::Identifier& id)
    {
        const auto* description = Parameters::find (id.toString());
        if (description == nullptr)
            throw std::runtime_error ("no description of " + id.toString().toStdString());
        return *description;
    }

    const juce::NormalisableRange<float>& rangeOf (const juce::Identifier& id) { return parameter (id).getNormalisableRange(); }

    // Puts the parameter at a starting point as the host would, then clears the counter so that
    // only the user's move under test is counted. Callers read the value back afterwards, since a
    // parameter with an interval may not hold exactly the share it was given.
    void setNormalised (const juce::Identifier& id, float normalised)
    {
        parameter (id).setValueNotifyingHost (normalised);
        gestures->begun = gestures->ended = 0;
    }

    float normalisedOf (const juce::Identifier& id) { return parameter (id).getValue(); }

    // Types the text into the knob's open field as a user would (over the selected value) and
    // presses Return, then lets the field answer.
    void typeAndReturn (RotaryKnob& knob, const juce::String& text)
    {
        // The field must already be open, and this helper does not open it. The text replaces the
        // value only because the field opens with its text selected.
        auto* field = knob.getValueField();
        ASSERT_NE (field, nullptr);
        field->insertTextAtCaret (text);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The answer to Return comes through the message loop, so messages are dispatched until
        // one of the two outcomes shows: the field has gone, or a refusal stands beside it.
        ASSERT_TRUE (dispatchUntil ([&] { return knob.getValueField() == nullptr || knob.getRefusal().isNotEmpty(); }));
    }

    // Held by pointer so that its life can begin and end inside SetUp and TearDown, not with the
    // fixture object.
    std::unique_ptr<GestureCounter> gestures;
};

// One move of the user's: the value changed, as one complete gesture.
#define EXPECT_ONE_GESTURE()                \
    do                                      \
    {                                       \
        EXPECT_EQ (gestures->begun, 1);     \
        EXPECT_EQ (gestures->ended, 1);     \
    } while (false)
} // namespace

// Each key starts from the middle of the travel, where both directions have room, and its result
// is compared with afterStep, which works out the same rule apart from the knob.
TEST_F (KnobHandlingTest, KeysMoveByTheParametersStepsOntoItsIntervalAsOneGestureEach)
{
    struct Case
    {
        const char* what;
        int keyCode;
        juce::ModifierKeys modifiers;
        // A pointer to member lets one table name which of the description's three step sizes a
        // key uses; it is applied to each knob's own description in the loop.
        float Parameters::Description::*step; // nullptr: to an end of the range
        // The sign of the step. For Home and End, which have no step, it chooses the end: -1 is
        // the range's start, 1 its end.
        float direction;
    };
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier);
    const Case cases[] = {
        { "Up", juce::KeyPress::upKey, none, &Parameters::Description::step, 1.0f },
        { "Right", juce::KeyPress::rightKey, none, &Parameters::Description::step, 1.0f },
        { "Down", juce::KeyPress::downKey, none, &Parameters::Description::step, -1.0f },
        { "Left", juce::KeyPress::leftKey, none, &Parameters::Description::step, -1.0f },
        { "Shift+Up", juce::KeyPress::upKey, shift, &Parameters::Description::fineStep, 1.0f },
        { "Shift+Left", juce::KeyPress::leftKey, shift, &Parameters::Description::fineStep, -1.0f },
        { "Page Up", juce::KeyPress::pageUpKey, none, &Parameters::Description::coarseStep, 1.0f },
        { "Page Down", juce::KeyPress::pageDownKey, none, &Parameters::Description::coarseStep, -1.0f },
        { "Home", juce::KeyPress::homeKey, none, nullptr, -1.0f },
        { "End", juce::KeyPress::endKey, none, nullptr, 1.0f },
    };

    for (const auto* id : knobIds)
    {
        auto& knob = this->knob (*id);
        const auto& description = descriptionOf (*id);
        const auto& range = rangeOf (*id);
        EXPECT_TRUE (knob.getWantsKeyboardFocus()) << id->toString() << ": Tab must reach it";
        for (const auto& c : cases)
        {
            SCOPED_TRACE (id->toString() + " " + c.what);
            setNormalised (*id, 0.5f);
            const auto before = valueOf (*id);
            // The expectation starts from the value read back, not from 0.5, because the interval
            // decides where the middle really lies.
            const auto expected = c.step == nullptr ? (c.direction > 0.0f ? range.end : range.start)
                                                    : afterStep (range, before, c.direction * (description.*c.step));

            EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.keyCode, c.modifiers, 0)));
            // A hundredth of an interval allows for float rounding but not for landing on a
            // neighbouring interval.
            EXPECT_NEAR (valueOf (*id), expected, range.interval * 0.01f);
            // Multiplying by the direction makes one check serve both ways: Down from 50 to 49
            // gives -1 times -1, which is above zero.
            EXPECT_GT ((valueOf (*id) - before) * c.direction, 0.0f) << "a step always moves";
            EXPECT_ONE_GESTURE();
        }

        // The fine step is finer than the plain one, the coarse coarser.
        setNormalised (*id, 0.5f);
        const auto middle = valueOf (*id);
        // Distances are compared in the parameter's unit after snapping. The fine step and the
        // plain one may both be lifted to a single interval and so be equal, hence LE for the
        // first pair; the coarse step must be strictly longer.
        const auto distance = [&] (float Parameters::Description::*step) { return afterStep (range, middle, description.*step) - middle; };
        EXPECT_LE (distance (&Parameters::Description::fineStep), distance (&Parameters::Description::step)) << id->toString();
        EXPECT_LT (distance (&Parameters::Description::step), distance (&Parameters::Description::coarseStep)) << id->toString();

        // At an end a step further changes nothing, and so tells the host of no gesture.
        setNormalised (*id, 1.0f);
        // The key still counts as handled although nothing can move, so it does not travel on to
        // the window.
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_FLOAT_EQ (normalisedOf (*id), 1.0f) << id->toString();
        EXPECT_EQ (gestures->begun, 0) << id->toString();

        // The window's and the host's shortcuts keep their keys.
        EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0))) << id->toString();
    }
}

// Makes the same move plain, with Shift and with Alt from the same start, and compares how far
// each went in normalised travel.
TEST_F (KnobHandlingTest, ShiftMovesATenthAsFarByDragAndByWheel)
{
    using Move = std::function<void (RotaryKnob&, juce::ModifierKeys)>;
    struct Case
    {
        const char* what;
        // Chosen so that the plain move stays inside the range: the drag goes from 0.1 to about
        // 0.9 and the wheel from 0.3 to about 0.45. A move cut off at an end would spoil the ratio
        // of ten.
        float start; // normalised
        Move move;
    };
    // 200 px of drag is 0.8 of the travel; a wheel's unit 0.15 of it, as the framework's sliders.
    const Case cases[] = {
        { "drag", 0.1f, [] (RotaryKnob& knob, juce::ModifierKeys modifiers)
          {
              MouseSimulation mouse (knob, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
              const auto centre = knob.getLocalBounds().getCentre().toFloat();
              mouse.down (centre);
              // Right and up both turn the knob further, so 150 px right and 50 px up add to the
              // 200 px of the comment above.
              mouse.drag (centre.translated (150.0f, -50.0f));
              mouse.up (centre.translated (150.0f, -50.0f));
          } },
        { "wheel", 0.3f, [] (RotaryKnob& knob, juce::ModifierKeys modifiers)
          {
              // Each turn at a time of its own: a copy of a notch comes at the same time, and is dropped.
              static juce::int64 turn = 0;
              // The growing number is added to the clock because two turns can fall within one
              // millisecond and would then carry the same time.
              const auto time = juce::Time (juce::Time::currentTimeMillis() + ++turn);
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 1.0f;
              knob.mouseWheelMove (eventAt (knob, knob.getLocalBounds().getCentre().toFloat(), modifiers, time), wheel);
          } },
    };

    for (const auto* id : knobIds)
    {
        auto& knob = this->knob (*id);
        const auto& range = rangeOf (*id);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (id->toString() + " " + c.what);
            auto snapping = 0.0f; // the most one interval takes of the travel where the moves begin and end
            // Returns how far one move went. The starting point is set anew each time, so the
            // three moves do not build on each other, while snapping keeps the largest interval
            // share met in any of them.
            const auto moveWith = [&] (juce::ModifierKeys modifiers)
            {
                setNormalised (*id, c.start);
                const auto before = normalisedOf (*id);
                snapping = std::max (snapping, intervalShareAt (range, valueOf (*id)));
                c.move (knob, modifiers);
                snapping = std::max (snapping, intervalShareAt (range, valueOf (*id)));
                EXPECT_ONE_GESTURE();
                return normalisedOf (*id) - before;
            };
            const auto plain = moveWith ({});
            const auto fine = moveWith (juce::ModifierKeys::shiftModifier);
            // Alt, which switched the framework's velocity mode on some systems, changes nothing.
            const auto withAlt = moveWith (juce::ModifierKeys::altModifier);

            // Checked apart from the ratio, whose tolerance could otherwise let a fine move of
            // nothing pass on a coarse interval.
            EXPECT_GT (fine, 0.0f);
            // Snapping can shift each move by up to one interval. The fine move's error is
            // multiplied by ten and the plain move's is added once, which makes eleven; with an
            // interval share of 0.005 the ratio may be off by 0.055.
            EXPECT_NEAR (plain, 10.0f * fine, 11.0f * snapping + 1e-4f) << "plain " << plain << ", fine " << fine;
            EXPECT_NEAR (withAlt, plain, 1e-6f);
        }
    }
}

// One drag passes through four segments, with Shift changing between them, and the value is
// checked after each one. Were the whole distance measured anew at the fine rate, the second
// segment would fall back to 0.18 instead of reaching 0.54.
TEST_F (KnobHandlingTest, ShiftPressedOrLetGoInTheMiddleOfADragChangesTheRateWithoutAJump)
{
    struct Segment
    {
        float pixelsRight;
        bool shift;
    };
    // With a sensitivity of 250 px for the whole travel, the segments add 0.4, 0.04, 0.2 and
    // -0.02, so a start at 0.1 passes 0.5, 0.54 and 0.74 and ends at 0.72.
    const Segment segments[] = { { 100.0f, false }, { 100.0f, true }, { 50.0f, false }, { -50.0f, true } };

    for (const auto* id : knobIds)
    {
        SCOPED_TRACE (id->toString());
        auto& knob = this->knob (*id);
        const auto& range = rangeOf (*id);
        setNormalised (*id, 0.1f);
        const auto start = normalisedOf (*id);
        const auto sensitivity = (float) knob.getMouseDragSensitivity();

        MouseSimulation plainHand (knob);
        // Two simulated hands work on one knob because a simulation carries fixed modifiers. The
        // plain hand presses and releases; the other only drags, which is how a Shift pressed in
        // mid-drag reaches the knob.
        MouseSimulation shiftedHand (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
        auto position = knob.getLocalBounds().getCentre().toFloat();
        plainHand.down (position);
        auto expected = start;
        for (const auto& segment : segments)
        {
            position = position.translated (segment.pixelsRight, 0.0f);
            (segment.shift ? shiftedHand : plainHand).drag (position);
            expected += segment.pixelsRight / sensitivity * (segment.shift ? 0.1f : 1.0f);
            // The expected sum is not snapped and the tolerance stays at one interval throughout,
            // so rounding in the knob must not pile up from one segment to the next.
            EXPECT_NEAR (normalisedOf (*id), expected, intervalShareAt (range, valueOf (*id))) << "after " << segment.pixelsRight << (segment.shift ? " with Shift" : "");
        }
        plainHand.up (position);
        // Changing the rate must not split the drag: the host sees one gesture from press to
        // release.
        EXPECT_ONE_GESTURE();
    }
}

TEST_F (KnobHandlingTest, DoubleClickAndCtrlClickResetAsOneGestureAndAClickChangesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (RotaryKnob&)> press;
        bool resets;
    };
    const auto centreOf = [] (RotaryKnob& knob) { return knob.getLocalBounds().getCentre().toFloat(); };
    const Case cases[] = {
        { "double-click", [&] (RotaryKnob& knob) { MouseSimulation (knob).doubleClick (centreOf (knob)); }, true },
        { "Ctrl-click", [&] (RotaryKnob& knob)
          { MouseSimulation (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier)).click (centreOf (knob)); },
          true },
        { "click", [&] (RotaryKnob& knob) { MouseSimulation (knob).click (centreOf (knob)); }, false },
    };

    for (const auto* id : knobIds)
    {
        auto& knob = this->knob (*id);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (id->toString() + " " + c.what);
            setNormalised (*id, 0.3f); // no knob's default
            const auto before = valueOf (*id);
            c.press (knob);
            if (c.resets)
            {
                // The default comes from the tests' own table, so a wrong default in the plugin's
                // description would show here.
                EXPECT_FLOAT_EQ (valueOf (*id), expectedOf (*id).defaultValue);
                EXPECT_ONE_GESTURE();
            }
            else
            {
                // Exact equality is right here, since a plain click should write no value at all.
                EXPECT_EQ (valueOf (*id), before);
                EXPECT_EQ (gestures->begun, 0);
            }
        }
    }
}

// Checks the reader alone on known texts first, then uses its answers to judge what the knob's
// field does with each text.
TEST_F (KnobHandlingTest, ATypedValueIsReadInTheParametersUnitOrRefusedWithItsReason)
{
    // A few the reader must take or refuse, so that the sweep below cannot pass on refusals alone.
    struct Known
    {
        // A reference to the shared identifier; the rows live only as long as this test.
        const juce::Identifier& id;
        const char* text;
        bool taken;
    };
    const Known known[] = {
        { Parameters::ids.Highpass, "2k", true },    { Parameters::ids.OutGain, "-3 dB", true }, { Parameters::ids.PreDelay, "120 ms", true },
        { Parameters::ids.Time, "2000 ms", true },   { Parameters::ids.Drive, "45 %", true },    { Parameters::ids.Drive, "abc", false },
        { Parameters::ids.Width, "", false },        { Parameters::ids.Lowpass, "1e400", false }, { Parameters::ids.BlendAmount, "nan", false },
    };
    for (const auto& k : known)
        EXPECT_EQ (Parameters::readTyped (descriptionOf (k.id), k.text).value.has_value(), k.taken) << k.id.toString() << " \"" << k.text << "\"";

    // Each text goes to every knob whatever its unit, so "-3 dB" is typed into Time as well. The
    // last two are a number of 100000 digits, far beyond a float, and a 5 among control
    // characters.
    const juce::String texts[] = {
        "2k", "-3 dB", "120 ms", "2000 ms", "45 %", "abc", "", "1e400", "nan", "-inf", juce::String::repeatedString ("9", 100000),
        juce::String::charToString (1) + "\t" + juce::String::charToString (0x7f) + "5",
    };
    for (const auto* id : knobIds)
    {
        auto& knob = this->knob (*id);
        const auto& description = descriptionOf (*id);
        juce::StringArray reported;
        // The callback writes to a list that belongs to this round of the loop, so it is taken off
        // the knob before the round ends.
        knob.onRefusal = [&] (const juce::String& reason) { reported.add (reason); };
        for (const auto& text : texts)
        {
            // The trace shows at most 20 characters, or the long number would fill the output.
            SCOPED_TRACE (id->toString() + " \"" + text.substring (0, 20) + "\"");
            setNormalised (*id, 0.5f);
            const auto before = valueOf (*id);
            // The field is expected to agree with the reader called directly, both on the value
            // and on the wording of a refusal.
            const auto reading = Parameters::readTyped (description, text);
            reported.clear();

            knob.showValueField();
            typeAndReturn (knob, text);
            if (reading.value.has_value())
            {
                EXPECT_EQ (knob.getValueField(), nullptr) << "a value closes the field";
                EXPECT_NEAR (valueOf (*id), *reading.value, rangeOf (*id).interval * 0.01f);
                EXPECT_TRUE (knob.getRefusal().isEmpty());
                // Typing the value the knob already has closes the field but tells the host of no
                // gesture, so the count depends on whether the value moved.
                EXPECT_EQ (gestures->begun, valueOf (*id) != before ? 1 : 0);
                EXPECT_EQ (gestures->ended, gestures->begun);
            }
            else
            {
                ASSERT_NE (knob.getValueField(), nullptr) << "a refusal keeps the field";
                EXPECT_EQ (knob.getValueField()->getText(), text);
                EXPECT_FALSE (knob.getRefusal().isEmpty());
                // The refusal must read the same in three places: on the knob, in the field's
                // tooltip and through the callback, which reports it exactly once.
                EXPECT_EQ (knob.getRefusal(), reading.problem);
                EXPECT_EQ (knob.getValueField()->getTooltip(), reading.problem);
                EXPECT_EQ (reported, juce::StringArray (reading.problem));
                EXPECT_EQ (valueOf (*id), before);
                EXPECT_EQ (gestures->begun, 0);
                // A refused field stays open, so it is closed here before the next text opens its
                // own.
                knob.getValueField()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                EXPECT_TRUE (dispatchUntil ([&] { return knob.getValueField() == nullptr; }));
            }
        }
        knob.onRefusal = nullptr;
    }
}

TEST_F (KnobHandlingTest, TheFieldOpensOverTheKnobInItsParentWithTheValueOrTheFirstCharacter)
{
    struct Case
    {
        const char* what;
        // The third argument is the character typed, which may differ from the key: the plus comes
        // from the '=' key with Shift. The knob therefore has to go by the character.
        juce::KeyPress key;
        juce::String firstCharacter; // empty: the value's text, selected
    };
    const Case cases[] = {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), {} },
        { "a digit", juce::KeyPress ('7', {}, '7'), "7" },
        { "a minus", juce::KeyPress ('-', {}, '-'), "-" },
        { "a plus", juce::KeyPress ('=', juce::ModifierKeys::shiftModifier, '+'), "+" },
        { "a point", juce::KeyPress ('.', {}, '.'), "." },
    };

    for (const auto* id : knobIds)
    {
        auto& knob = this->knob (*id);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (id->toString() + " " + c.what);
            EXPECT_TRUE (knob.keyPressed (c.key));
            auto* field = knob.getValueField();
            ASSERT_NE (field, nullptr);
            // Over the small arc knobs the field is wider than the knob: the panel holds it.
            EXPECT_EQ (field->getParentComponent(), &panel());
            EXPECT_GE (field->getWidth(), 64);
            EXPECT_GE (field->getHeight(), 22);
            // One pixel is allowed because the centres of integer rectangles are rounded.
            EXPECT_LE (field->getBounds().getCentre().getDistanceFrom (knob.getBounds().getCentre()), 1);
            if (c.firstCharacter.isEmpty())
            {
                EXPECT_EQ (field->getText(), knob.getValueText());
                EXPECT_EQ (field->getHighlightedText(), knob.getValueText());
            }
            else
            {
                EXPECT_EQ (field->getText(), c.firstCharacter);
                EXPECT_TRUE (field->getHighlightedText().isEmpty()) << "what follows goes after it";
            }

            // Escape closes it and changes nothing.
            const auto before = valueOf (*id);
            // The field's text is altered first, so that Escape has something to throw away.
            field->insertTextAtCaret ("5");
            field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_TRUE (dispatchUntil ([&] { return knob.getValueField() == nullptr; }));
            EXPECT_EQ (valueOf (*id), before);
            // The counter is not cleared anywhere in this test, so this covers all the keys and
            // knobs tried so far.
            EXPECT_EQ (gestures->begun, 0);
        }
        // A letter is no value's beginning.
        EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('a', {}, 'a')));
        EXPECT_EQ (knob.getValueField(), nullptr);
    }
}

TEST_F (KnobHandlingTest, LosingTheFocusClosesTheFieldWithNothingChanged)
{
    editor->setVisible (true);
    // Keyboard focus needs a component that is really on screen, so the editor gets a window of
    // its own for this test and gives it up at the end.
    editor->addToDesktop (0);
    auto& time = knob (Parameters::ids.Time);
    auto& drive = knob (Parameters::ids.Drive);
    const auto before = valueOf (Parameters::ids.Time);

    time.grabKeyboardFocus();
    // The system may grant the focus only after messages have been handled, hence the wait.
    ASSERT_TRUE (dispatchUntil ([&] { return time.hasKeyboardFocus (false); }));
    EXPECT_TRUE (time.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (time.getValueField(), nullptr);
    EXPECT_TRUE (time.getValueField()->hasKeyboardFocus (false));
    EXPECT_TRUE (time.isHoveredOrFocused());
    // Typed but not confirmed with Return: losing the focus must drop the text, not take it over.
    time.getValueField()->insertTextAtCaret ("3000 ms");

    drive.grabKeyboardFocus();
    EXPECT_TRUE (dispatchUntil ([&] { return time.getValueField() == nullptr; }));
    EXPECT_EQ (valueOf (Parameters::ids.Time), before);
    EXPECT_EQ (gestures->begun, 0);
    // A closing field could hand the focus back to its own knob and so take it from the one the
    // user has just chosen.
    EXPECT_TRUE (drive.hasKeyboardFocus (false)) << "the focus stays where the user put it";
    editor->removeFromDesktop();
}

TEST_F (KnobHandlingTest, EveryKnobsMenuResetsOrOpensTheFieldAndTimesAlsoHoldsTheSpaces)
{
    for (const auto* id : knobIds)
    {
        SCOPED_TRACE (id->toString());
        auto& knob = this->knob (*id);
        std::vector<juce::PopupMenu> shown;
        // Stands in for showing the menu: each one is kept in the list, where its items can be
        // read and their actions called without a popup on screen.
        knob.showMenu = [&] (juce::PopupMenu menu) { shown.push_back (std::move (menu)); };

        // A right-button drag opens the menu and turns nothing.
        setNormalised (*id, 0.3f);
        const auto before = valueOf (*id);
        MouseSimulation rightHand (knob, juce::ModifierKeys::rightButtonModifier);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        rightHand.down (centre);
        rightHand.drag (centre.translated (60.0f, -60.0f));
        rightHand.up (centre.translated (60.0f, -60.0f));
        EXPECT_EQ (valueOf (*id), before);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));
        // One menu from the whole right-button press, drag and release, and one from Shift+F10.
        ASSERT_EQ (shown.size(), 2u);

        std::vector<juce::PopupMenu::Item> items;
        // The iterator does not go down into submenus by default, so each space counts as one item
        // here.
        for (juce::PopupMenu::MenuItemIterator item (shown[0]); item.next();)
            items.push_back (item.getItem());
        const auto isTime = *id == Parameters::ids.Time;
        // Time's: a separator, then the view of the spaces and a submenu per space, as the space
        // menu makes them.
        const auto spaceItems = isTime ? (size_t) 2 + UserSpaces::numSpaces : 0;
        // Time has its two common items, one separator, two more and the spaces, so the spaces
        // begin at index 5. The other knobs have just two items.
        ASSERT_EQ (items.size(), 2 + (isTime ? 1 + spaceItems : 0));
        EXPECT_EQ (items[0].text, juce::String ("Reset to ") + expectedOf (*id).defaultText);
        EXPECT_EQ (items[1].text, "Type a value...");
        if (isTime)
        {
            EXPECT_TRUE (items[2].isSeparator);
            EXPECT_EQ (items[3].text, "Show spaces...");
            for (int space = 0; space < UserSpaces::numSpaces; ++space)
            {
                const auto& item = items[5 + (size_t) space];
                EXPECT_EQ (item.text, UserSpaces::titleOf (space));
                EXPECT_NE (item.subMenu, nullptr) << item.text;
            }
        }

        items[0].action();
        EXPECT_FLOAT_EQ (valueOf (*id), expectedOf (*id).defaultValue);
        // The counter was last cleared before the right-button drag, so this also shows that
        // neither the drag nor opening the menus began a gesture.
        EXPECT_ONE_GESTURE();
        items[1].action();
        ASSERT_NE (knob.getValueField(), nullptr);
        EXPECT_EQ (knob.getValueField()->getHighlightedText(), knob.getValueText());
        knob.getValueField()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (dispatchUntil ([&] { return knob.getValueField() == nullptr; }));
    }
}

TEST_F (KnobHandlingTest, TheTooltipHoldsTheCurrentValueTheHelpAndTheShortcuts)
{
#if JUCE_MAC
    const juce::String shortcuts = "Shift for fine moves, double-click or Cmd-click to reset, Return to type a value";
#else
    const juce::String shortcuts = "Shift for fine moves, double-click or Ctrl-click to reset, Return to type a value";
#endif
    for (const auto* id : knobIds)
    {
        SCOPED_TRACE (id->toString());
        auto& knob = this->knob (*id);
        const auto& description = descriptionOf (*id);
        // Two positions, so that a tooltip made once and kept would fail on the second.
        for (const auto normalised : { 0.0f, 0.7f })
        {
            setNormalised (*id, normalised);
            const auto lines = juce::StringArray::fromLines (knob.getTooltip());
            // Stops the test before the lines are read by index.
            ASSERT_GE (lines.size(), 3);
            EXPECT_EQ (lines[0], juce::String (description.title) + ": " + parameter (*id).getCurrentValueAsText());
            EXPECT_EQ (lines[1], description.help);
            EXPECT_FALSE (lines[1].isEmpty());
            EXPECT_EQ (lines[2], shortcuts);
            EXPECT_EQ (knob.getValueText(), parameter (*id).getCurrentValueAsText());
            EXPECT_EQ (knob.getTitle(), description.title);
            if (*id == Parameters::ids.Time)
                EXPECT_TRUE (knob.getTooltip().endsWith (panel().getSpaceMenu().describe()));
            else
                EXPECT_EQ (lines.size(), 3);
        }
    }
}

// Hover is given by direct calls and focus through the real focus system. The number of reports
// runs on through the round, so a repeated or missing report shows at the next check.
TEST_F (KnobHandlingTest, HoverAndFocusAreReportedForTheReadout)
{
    editor->setVisible (true);
    editor->addToDesktop (0);
    for (const auto* id : knobIds)
    {
        SCOPED_TRACE (id->toString());
        auto& knob = this->knob (*id);
        int reports = 0;
        knob.onHoverOrFocusChange = [&] { ++reports; };
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();

        EXPECT_FALSE (knob.isHoveredOrFocused());
        knob.mouseEnter (eventAt (knob, centre, {}, now));
        EXPECT_TRUE (knob.isHoveredOrFocused());
        knob.mouseExit (eventAt (knob, centre, {}, now));
        EXPECT_FALSE (knob.isHoveredOrFocused());
        // One report for entering and one for leaving.
        EXPECT_EQ (reports, 2);

        knob.grabKeyboardFocus();
        EXPECT_TRUE (dispatchUntil ([&] { return knob.isHoveredOrFocused(); }));
        EXPECT_EQ (reports, 3);
        // Also leaves the next knob in the list to start without the focus.
        juce::Component::unfocusAllComponents();
        EXPECT_TRUE (dispatchUntil ([&] { return ! knob.isHoveredOrFocused(); }));
        EXPECT_EQ (reports, 4);
        // The callback refers to this round's counter, so it must not outlive it.
        knob.onHoverOrFocusChange = nullptr;
    }
    editor->removeFromDesktop();
}

// Dimming must not disable the knob: a key still moves it and a double-click still resets it.
TEST_F (KnobHandlingTest, ADimmedKnobStillWorks)
{
    for (const auto* id : knobIds)
    {
        SCOPED_TRACE (id->toString());
        auto& knob = this->knob (*id);
        knob.setDimmed (true);
        EXPECT_TRUE (knob.isDimmed());
        setNormalised (*id, 0.5f);
        const auto before = valueOf (*id);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_GT (valueOf (*id), before);
        MouseSimulation (knob).doubleClick (knob.getLocalBounds().getCentre().toFloat());
        EXPECT_FLOAT_EQ (valueOf (*id), expectedOf (*id).defaultValue);
        // The dimming is set by hand here, so it is taken back by hand as well.
        knob.setDimmed (false);
        EXPECT_FALSE (knob.isDimmed());
    }
}
