// The reader of typed values in a unit: what it takes, in which multiples, and what it refuses; and
// the strict readers of a plain number and of a switch's words.
#include "state/TypedValue.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using TypedValue::Unit;

// Only labels the trace of a failing row. The switch has no default case, so a compiler that warns
// about unhandled enumerators can point here when a unit is added.
const char* nameOf (Unit unit)
{
    switch (unit)
    {
        case Unit::none: return "none";
        case Unit::percent: return "percent";
        case Unit::decibels: return "decibels";
        case Unit::hertz: return "hertz";
        case Unit::milliseconds: return "milliseconds";
        case Unit::seconds: return "seconds";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}
} // namespace

TEST (TypedValueTest, ReadsNumbersInTheUnitAndItsMultiplesAndRefusesTheRest)
{
    // expected: the number in the unit itself; nothing when the text is refused.
    struct Case { const char* text; Unit unit; std::optional<double> expected; };
    // A bare number counts in the unit asked for, and a multiple is converted into it: "120 ms"
    // read in seconds gives 0.12. Case and spaces around or inside the symbol don't matter. "1e308
    // kHz" fits a double as typed but overflows when multiplied by 1000, so the result has to be
    // checked after the conversion as well. "1e-400" is refused instead of being read as zero.
    const Case cases[] = {
        { "2k", Unit::hertz, 2.0 * 1000.0 },        { "2 kHz", Unit::hertz, 2.0 * 1000.0 },   { "2000 Hz", Unit::hertz, 2000.0 },
        { "2000", Unit::hertz, 2000.0 },            { "2,5 khz", Unit::hertz, 2.5 * 1000.0 }, { "2.5KHZ", Unit::hertz, 2.5 * 1000.0 },
        { "2 k Hz", Unit::hertz, 2.0 * 1000.0 },    { "2 ms", Unit::hertz, {} },              { "2 kHzz", Unit::hertz, {} },
        { "-3", Unit::decibels, -3.0 },             { "-3 dB", Unit::decibels, -3.0 },        { "-3DB", Unit::decibels, -3.0 },
        { "+4.5 dB", Unit::decibels, 4.5 },         { "-3 Hz", Unit::decibels, {} },
        { "120 ms", Unit::milliseconds, 120.0 },    { "0.12 s", Unit::milliseconds, 0.12 * 1000.0 }, { "120", Unit::milliseconds, 120.0 },
        { "120MS", Unit::milliseconds, 120.0 },     { "0.12 s", Unit::seconds, 0.12 },        { "120 ms", Unit::seconds, 120.0 / 1000.0 },
        { "2", Unit::seconds, 2.0 },                { "2 min", Unit::seconds, {} },
        { "45 %", Unit::percent, 45.0 },            { "45", Unit::percent, 45.0 },            { "45%", Unit::percent, 45.0 },
        { "  45  % ", Unit::percent, 45.0 },        { "45 dB", Unit::percent, {} },
        { "2x", Unit::none, 2.0 },                  { "0.25", Unit::none, 0.25 },             { "2 %", Unit::none, {} },
        { "abc", Unit::hertz, {} },                 { "", Unit::decibels, {} },               { "   ", Unit::percent, {} },
        { "1e400", Unit::decibels, {} },            { "-1e400", Unit::hertz, {} },            { "1e-400", Unit::percent, {} },
        { "nan", Unit::percent, {} },               { "inf", Unit::milliseconds, {} },        { "-inf dB", Unit::decibels, {} },
        { "1e308 kHz", Unit::hertz, {} },           { "k", Unit::hertz, {} },                 { "-", Unit::none, {} },
        { "2.5.1", Unit::none, {} },                { "0x10", Unit::none, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\" in " + nameOf (c.unit));
        const auto reading = TypedValue::read (c.text, c.unit);
        if (c.expected.has_value())
        {
            // Ends the test before the dereference below can touch an empty optional.
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            EXPECT_DOUBLE_EQ (*reading.value, *c.expected);
            EXPECT_TRUE (reading.problem.isEmpty());
        }
        else
        {
            // The streamed value is evaluated only if the expectation fails, which means there is
            // a value, so the dereference never meets an empty optional.
            EXPECT_FALSE (reading.value.has_value()) << *reading.value;
            EXPECT_TRUE (reading.problem.isNotEmpty());
        }
    }
}

TEST (TypedValueTest, RefusalsSayWhyAndWhatToType)
{
    struct Case { const char* text; Unit unit; const char* why; const char* whatToType; };
    // The hint names the unit asked for first and then its multiple, so milliseconds end in "ms or
    // s" and seconds in "s or ms". In "3 Hz" the number is fine and the message quotes the symbol
    // that doesn't fit.
    const Case cases[] = {
        { "", Unit::hertz, "Nothing typed", "Hz or kHz" },
        { "abc", Unit::decibels, "Not a number", "dB" },
        { "nan", Unit::percent, "Not a finite number", "%" },
        { "1e400", Unit::milliseconds, "Too large", "ms or s" },
        { "1e-400", Unit::milliseconds, "too small", "ms or s" },
        { "3 Hz", Unit::seconds, "\"Hz\"", "s or ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto problem = TypedValue::read (c.text, c.unit).problem;
        EXPECT_TRUE (problem.contains (c.why)) << problem;
        EXPECT_TRUE (problem.endsWith (c.whatToType)) << problem;
    }
}

// symbolOf and unitOf must be each other's inverse, and read must accept what symbolOf gives. The
// list of units is written out by hand, so a new unit is tested only once it is added here.
TEST (TypedValueTest, EveryUnitIsFoundBackByTheSymbolItIsWrittenWith)
{
    for (const auto unit : { Unit::none, Unit::percent, Unit::decibels, Unit::hertz, Unit::milliseconds, Unit::seconds })
    {
        SCOPED_TRACE (nameOf (unit));
        const auto symbol = TypedValue::symbolOf (unit);
        // Unit::none is the one unit without a symbol; an empty symbol for another unit would make
        // the two impossible to tell apart.
        EXPECT_EQ (symbol.isEmpty(), unit == Unit::none);
        EXPECT_EQ (TypedValue::unitOf (symbol), unit);
        // A number written with its symbol reads back as that number.
        const auto reading = TypedValue::read ("12.5 " + symbol, unit);
        ASSERT_TRUE (reading.value.has_value()) << reading.problem;
        EXPECT_DOUBLE_EQ (*reading.value, 12.5);
    }
    // An unknown symbol also gives Unit::none, so a caller can't tell from that result alone
    // whether the symbol was known.
    EXPECT_EQ (TypedValue::unitOf ("furlong"), Unit::none);
}

TEST (TypedValueTest, APlainNumberIsTheWholeTextWithADotAndNothingElse)
{
    // why: a part of the refusal; empty when the text reads as expected.
    struct Case { const char* text; std::optional<double> expected; const char* why; };
    // Spaces at the ends are dropped, but what follows the number is refused and quoted from the
    // first character not read. "1,5" stops after the 1 and reports ",5"; "1 2" reports the rest
    // with its space; "0x10" reads the 0 and reports "x10", so there is no hexadecimal.
    const Case cases[] = {
        { "12", 12.0, "" },            { " -0.5 ", -0.5, "" },        { "+3", 3.0, "" },             { "2e3", 2.0 * 1000.0, "" },
        { ".25", 0.25, "" },           { "0.3400000035762787", 0.3400000035762787, "" },
        { "", {}, "Empty" },           { "   ", {}, "Empty" },        { "abc", {}, "Not a number" }, { "12x", {}, "\"x\"" },
        { "1,5", {}, "\",5\"" },       { "1 2", {}, "\" 2\"" },       { "0x10", {}, "\"x10\"" },     { "2.5.1", {}, "\".1\"" },
        { "nan", {}, "Not a finite" }, { "inf", {}, "Not a finite" }, { "-inf", {}, "Not a finite" },
        { "1e400", {}, "Too large" },  { "-1e400", {}, "Too large" }, { "1e-400", {}, "too small" },
        { "+-3", {}, "Not a number" }, { "+", {}, "Not a number" },   { "-", {}, "Not a number" },   { "12 dB", {}, "\" dB\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        const auto reading = TypedValue::readNumber (c.text);
        // Compares the optionals whole: both empty, or both holding exactly the same double,
        // without the tolerance used for values with units.
        EXPECT_EQ (reading.value, c.expected);
        // A reading has either a value or a problem, never both and never neither.
        EXPECT_EQ (reading.problem.isEmpty(), c.expected.has_value());
        EXPECT_TRUE (reading.problem.contains (c.why)) << reading.problem;
    }
}

TEST (TypedValueTest, ASwitchReadsItsWordsInAnyCaseAndRefusesTheRestNamingThem)
{
    struct Case { const char* text; std::optional<double> expected; };
    // The text is matched as a word, not as a number, so "1" is on but "1.0" and "2" are refused.
    // Spaces at the ends are dropped; one inside, as in "o n", is not.
    const Case cases[] = {
        { "on", 1.0 },  { "ON", 1.0 },   { " On ", 1.0 }, { "1", 1.0 },  { "true", 1.0 },  { "True", 1.0 },
        { "off", 0.0 }, { "OFF", 0.0 },  { "0", 0.0 },    { "false", 0.0 }, { "FALSE ", 0.0 },
        { "maybe", {} }, { "", {} },     { "2", {} },     { "1.0", {} }, { "yes", {} },    { "o n", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        const auto reading = TypedValue::readSwitch (c.text);
        EXPECT_EQ (reading.value, c.expected);
        // A refusal must list all six accepted words, since its message is what tells the user
        // what can be typed.
        if (! c.expected.has_value())
        {
            for (const auto* word : { "on", "off", "1", "0", "true", "false" })
                EXPECT_TRUE (reading.problem.contains (word)) << reading.problem;
        }
    }
}
