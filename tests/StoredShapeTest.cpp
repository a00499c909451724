// A shape setting's value as everybody writes and reads it (StoredShape::textOf, rangeText,
// readTyped), and the stored shape's strict reading of its numbers and switches.
#include "state/StoredShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
// Looks a setting up by name through findKey. A failed ASSERT_ returns without a value, which a
// function returning a reference can't do, so a miss is recorded with EXPECT_NE and the first key
// stands in. The calling test then goes on with a valid reference but the wrong setting, so later
// failures in that run follow from the first one.
const StoredShape::Key& keyNamed (const char* name)
{
    const auto* key = StoredShape::findKey (name);
    EXPECT_NE (key, nullptr) << name;
    return key != nullptr ? *key : StoredShape::keys.front();
}

// Half a step of the last decimal written: what a value may move by when written and read back.
double writtenPrecision (const StoredShape::Key& key)
{
    // With two decimals this is 0.5 * 0.01 = 0.005, with one it is 0.05, and with none 0.5.
    return 0.5 * std::pow (10.0, -key.decimals);
}
} // namespace

// Writes each value with textOf, reads the text with readTyped and writes the result again. The
// number may move by rounding once, but the text must not change the second time.
TEST (StoredShapeTest, EveryValueOfEveryKeyReadsBackAsItWasWritten)
{
    struct Case { const char* key; std::vector<float> values; };
    // Each row holds both ends of the range, and the numeric ones also hold values that fall
    // between two written steps. For example 99.6 in size is written without decimals as 100 and
    // comes back 0.4 away, inside the 0.5 allowed.
    const Case cases[] = {
        { "trim", { 0.0f, 1.0f } },
        { "size", { 50.0f, 51.0f, 99.6f, 100.0f, 137.0f, 199.4f, 200.0f } },
        { "decay", { 0.25f, 0.26f, 0.333f, 0.5f, 0.999f, 1.0f } },
        { "reverse", { 0.0f, 1.0f } },
        { "start", { 0.0f, 0.4f, 1.0f, 20.0f, 123.5f, 499.0f, 500.0f } },
        { "length", { 0.05f, 0.051f, 0.25f, 2.0f, 9.999f, 30.0f, 59.99f, 59.999f, 60.0f } },
        { "fadein", { 0.0f, 5.0f, 77.7f, 199.0f, 200.0f } },
        { "fadeout", { 0.0f, 0.5f, 30.0f, 99.0f, 100.0f } },
        { "level", { -24.0f, -23.95f, -6.0f, -0.04f, 0.0f, 0.05f, 3.3f, 11.96f, 12.0f } },
    };
    // A setting added to the table without a row here stops the test. Only the counts are
    // compared, so a row that repeats a name would hide a missing one.
    ASSERT_EQ (std::size (cases), StoredShape::keys.size());

    for (const auto& c : cases)
    {
        const auto& key = keyNamed (c.key);
        const juce::String unit (key.unit);
        for (const auto value : c.values)
        {
            const auto text = StoredShape::textOf (key, value);
            SCOPED_TRACE (juce::String (c.key) + " " + juce::String (value) + " as \"" + text + "\"");
            const auto reading = StoredShape::readTyped (key, text);
            // The value is dereferenced below, so an unreadable text has to end the test here.
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            EXPECT_TRUE (reading.problem.isEmpty());
            // A key without a number is a switch and must come back exactly. Numbers get the
            // rounding allowance plus a small margin, because a value halfway between two steps,
            // such as 0.05 with one decimal, moves by the full half step and float error can push
            // it just past.
            if (key.number != nullptr)
                EXPECT_NEAR (*reading.value, value, writtenPrecision (key) + 1.0e-6);
            else
                EXPECT_EQ (*reading.value, value);
            // What was read is written the same way again, unit and all.
            EXPECT_EQ (StoredShape::textOf (key, (float) *reading.value), text);
            // The text for the maximum may be a word instead of a number, as with "all" for
            // length, and a word carries no unit.
            if (unit.isNotEmpty() && text != juce::String (key.maximumText))
            {
                EXPECT_TRUE (text.endsWith (" " + unit));
            }
        }
    }
}

TEST (StoredShapeTest, ValuesAndRangesAreWrittenWithTheirUnitsDecimalsAndWords)
{
    struct Case { const char* key; float value; const char* text; };
    // Rounding comes before the choice of words and signs: 59.999 s rounds to 60.00 at two
    // decimals, which is the maximum, so it is written "all". In the same way -0.04 dB rounds to
    // zero and must lose its minus sign.
    const Case cases[] = {
        { "size", 100.0f, "100 %" },    { "size", 137.4f, "137 %" },      { "decay", 0.25f, "0.25" },
        { "decay", 1.0f, "1.00" },      { "start", 20.0f, "20 ms" },      { "length", 0.05f, "0.05 s" },
        { "length", 2.5f, "2.50 s" },   { "length", 59.999f, "all" },     { "length", 60.0f, "all" },
        { "level", 0.0f, "0.0 dB" },    { "level", -0.04f, "0.0 dB" },    { "level", -6.0f, "-6.0 dB" },
        { "trim", 1.0f, "on" },         { "reverse", 0.0f, "off" },
        // Outside the range: written as the end it passed.
        { "level", 99.0f, "12.0 dB" },  { "start", -5.0f, "0 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StoredShape::textOf (keyNamed (c.key), c.value), c.text) << c.key << " " << c.value;

    // A range reads from the written minimum to the written maximum.
    for (const auto& key : StoredShape::keys)
    {
        // The expected text is built from the key's own range, so this loop follows the table when
        // a range changes. It can't notice a mistake in textOf, which is on both sides of the
        // comparison; the two literal ranges after the loop can.
        const auto expected = key.number != nullptr ? StoredShape::textOf (key, key.range.minimum) + " to " + StoredShape::textOf (key, key.range.maximum)
                                                    : juce::String ("off or on");
        EXPECT_EQ (StoredShape::rangeText (key), expected) << key.name;
    }
    EXPECT_EQ (StoredShape::rangeText (keyNamed ("length")), "0.05 s to all");
    EXPECT_EQ (StoredShape::rangeText (keyNamed ("level")), "-24.0 dB to 12.0 dB");
}

TEST (StoredShapeTest, TypedValuesAreReadInTheUnitAndItsMultiplesAndClampedIntoTheRange)
{
    struct Case { const char* key; const char* text; double expected; };
    // The expected numbers are in the setting's own unit, after conversion and clamping. "0.02 s"
    // for start becomes 20 ms, and "90 s" for length is cut to 60. A huge but finite number such
    // as 1e300 is clamped too, not refused.
    const Case cases[] = {
        { "start", "20", 20.0 },          { "start", "0.02 s", 0.02 * 1000.0 },  { "start", " 20MS ", 20.0 },
        { "start", "9000", 500.0 },       { "start", "-3 ms", 0.0 },             { "length", "ALL", 60.0 },
        { "length", " all ", 60.0 },      { "length", "250 ms", 0.25 },          { "length", "90 s", 60.0 },
        { "level", "-100 dB", -24.0 },    { "level", "+3", 3.0 },                { "level", "2,5 dB", 2.5 },
        { "size", "1e300", 200.0 },       { "size", "150%", 150.0 },             { "decay", "0.5x", 0.5 },
        { "trim", "TRUE", 1.0 },          { "trim", " off ", 0.0 },              { "reverse", "1", 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " \"" + c.text + "\"");
        const auto reading = StoredShape::readTyped (keyNamed (c.key), c.text);
        ASSERT_TRUE (reading.value.has_value()) << reading.problem;
        EXPECT_NEAR (*reading.value, c.expected, 1.0e-6);
    }
}

// A refusal gives no value, and its message holds the reason and ends with what can be typed
// instead.
TEST (StoredShapeTest, RefusalsSayWhyAndWhatToType)
{
    struct Case { const char* key; const char* text; const char* why; const char* whatToType; };
    // 1e400 is beyond the range of a double, so there is no number left to clamp and it is
    // refused. The word "all" belongs to length alone: start refuses it, and only the hint for
    // length offers it.
    const Case cases[] = {
        { "start", "", "Nothing typed", "a number in ms or s" },
        { "start", "abc", "Not a number", "a number in ms or s" },
        { "level", "1e400", "Too large", "a number in dB" },
        { "size", "nan", "Not a finite number", "a number in %" },
        { "fadein", "2 kHz", "\"kHz\" is not the unit here", "a number in ms or s" },
        { "fadein", "12x", "\"x\" is not the unit here", "a number in ms or s" },
        { "length", "forever", "Not a number", "a number in s or ms, or all" },
        { "start", "all", "Not a number", "a number in ms or s" },
        { "trim", "maybe", "Not on or off", "on, off, 1, 0, true or false" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " \"" + c.text + "\"");
        const auto reading = StoredShape::readTyped (keyNamed (c.key), c.text);
        EXPECT_FALSE (reading.value.has_value());
        EXPECT_TRUE (reading.problem.contains (c.why)) << reading.problem;
        EXPECT_TRUE (reading.problem.endsWith (c.whatToType)) << reading.problem;
    }
}

// A stored shape's numbers are the tree's plain numbers: read strictly, with a dot, and clamped;
// anything else leaves the setting at its default.
TEST (StoredShapeTest, AStoredShapeReadsItsOwnTreeExactlyAndLeavesUnreadableSettingsAtTheirDefaults)
{
    const ImpulseShape shaped { .startMs = 12.25f, .lengthSeconds = 0.3f, .fadeInMs = 3.0f, .fadeOutPercent = 40.0f,
                                .decay = 0.7f, .reverse = true, .sizePercent = 120.0f, .levelDb = -4.5f, .trim = false };
    const auto tree = StoredShape::toTree (2, shaped);
    // The comparison is exact, so toTree must store each number with enough digits to give the
    // same float again.
    EXPECT_EQ (StoredShape::shapeOf (tree), shaped);
    // XML attributes are text, so here every number and switch comes back as a string and passes
    // through the strict reading.
    EXPECT_EQ (StoredShape::shapeOf (juce::ValueTree::fromXml (tree.toXmlString())), shaped);
    // Switches as 1 and 0, as the state has always kept them.
    EXPECT_EQ (tree.getProperty ("reverse").toString(), "1");
    EXPECT_EQ (tree.getProperty ("trim").toString(), "0");

    struct Case { const char* key; const char* stored; std::optional<float> expected; };
    // An empty expectation means the default. Finite numbers out of range are still clamped, so
    // "-1e30" gives -24, while "1e400" is no finite number and falls back to the default. A
    // decimal comma, a trailing unit and the word "all", which may be typed, are not accepted in a
    // stored tree.
    const Case cases[] = {
        { "start", " 120 ", 120.0f }, { "start", "+40", 40.0f },    { "start", "9000", 500.0f }, { "level", "-1e30", -24.0f },
        { "level", "1e400", {} },     { "start", "12x", {} },       { "start", "1,5", {} },      { "length", "nan", {} },
        { "length", "all", {} },      { "fadein", "", {} },         { "size", "0x10", {} },      { "decay", "1 2", {} },
        { "trim", "false", 0.0f },    { "reverse", "ON", 1.0f },    { "reverse", "maybe", {} },  { "trim", "2", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " \"" + c.stored + "\"");
        const auto& key = keyNamed (c.key);
        // The value is stored as a string, and the tree holds no other setting, so each row tests
        // one reading by itself.
        juce::ValueTree child (StoredShape::type, { { "space", 0 }, { key.name, c.stored } });
        // valueOf picks the one setting out of the whole shape. The match is exact because the
        // numbers expected here are whole or are the default itself.
        EXPECT_EQ (StoredShape::valueOf (key, StoredShape::shapeOf (child)), c.expected.value_or (StoredShape::defaultOf (key)));
    }
}
