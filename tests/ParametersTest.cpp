/*
 * Checks a plug-in processor's parameters against a table of expected rows, then checks the static
 * parameter descriptions against both the built parameters and that table. Tests that need live
 * parameters run on a fixture holding a processor, while those that concern only descriptions or
 * stored numbers run without one. Values travel in two forms, normalised from 0 to 1 and in the
 * parameter's own unit, and much of the code converts between them before comparing. Small helpers
 * work out by their own arithmetic where a value should land on its interval, so expectations do
 * not come from the function being tested. The later tests write host values, save and restore
 * state, and feed in malformed text and stored trees.
 */
#include "PluginProcessor.h"
#include "state/Parameters.h"

#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace
{
using expected::ParameterKind;

// Tells the kind by the concrete JUCE class, since the base class pointer alone does not reveal
// it. A null pointer fails each cast and so gives false.
bool hasKind (juce::RangedAudioParameter* parameter, ParameterKind kind)
{
    switch (kind)
    {
        case ParameterKind::boolean:  return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
        case ParameterKind::choice:   return dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        case ParameterKind::floating: return dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        case ParameterKind::integer:  return dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr;
    }
    return false;
}

// GoogleTest constructs a new fixture for each test, so a processor starts at its defaults and
// values written by one test do not reach the next.
class ParametersTest : public testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* found = processor.parameterState.getParameter (id);
        // Throwing lets callers take a reference without a null check: a mistyped id ends the test
        // with the id in the message instead of a null dereference.
        if (found == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *found;
    }

    MarovineVerbAudioProcessor processor;
};
} // namespace

TEST_F (ParametersTest, HostSeesTheTableInOrderWithItsRangesAndDefaults)
{
    const auto& parameters = processor.getParameters();
    // This has to be fatal, because the loop uses one index for both lists and would read past the
    // table if the processor had more parameters than rows.
    ASSERT_EQ (parameters.size(), expected::parameterCount);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = expected::parameters[index];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_EQ (ranged->getName (100), row.id);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (hasKind (ranged, row.kind));
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        // The built range's interval is compared for floating parameters only; the intervals of
        // the other kinds are compared through their descriptions in a later test.
        if (row.kind == ParameterKind::floating)
        {
            EXPECT_FLOAT_EQ (range.interval, row.interval);
        }

        // The default is reported normalised while the table holds it in the parameter's unit, so
        // it is converted first. The raw value on the next line is already in that unit, and it
        // shows that a new processor starts at the default.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.parameterState.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (ranged->getCurrentValueAsText(), row.defaultText);
    }
}

TEST_F (ParametersTest, FilterRangesPutTheirCentreFrequencyAtMidTravel)
{
    struct Case { const char* id; float start, end, centre; };
    const Case cases[] = { { "Highpass", 60.0f, 2000.0f, 500.0f }, { "Lowpass", 2000.0f, 18000.0f, 5000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        // Half of the travel must give the centre, not the arithmetic middle: for Highpass that is
        // 500 Hz, where an unskewed range would give 1030 Hz.
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), c.centre, 0.5f);
        // The skew solves 0.5 ^ (1 / skew) = (centre - start) / (end - start). For Highpass the
        // share is 440 / 1940, about 0.227, giving a skew near 0.467; for Lowpass it is 3000 /
        // 16000, giving about 0.414.
        EXPECT_NEAR (p.getNormalisableRange().skew, std::log (0.5f) / std::log ((c.centre - c.start) / (c.end - c.start)), 1.0e-6f);
    }
}

TEST_F (ParametersTest, StepsSnapToTheirIntervals)
{
    EXPECT_FLOAT_EQ (parameter ("Drive").convertFrom0to1 (0.123f), 0.12f);
    // The travel spans 36 dB with 0 dB in the middle, so this position means 0.26 dB, and the
    // nearest step is 0.3. The expected result is close to zero, hence an absolute tolerance.
    EXPECT_NEAR (parameter ("OutGain").convertFrom0to1 (0.5f + 0.26f / 36.0f), 0.3f, 1.0e-5f);
    EXPECT_FLOAT_EQ (parameter ("PreDelay").convertFrom0to1 (0.123f), 12.0f);
}

TEST_F (ParametersTest, ValueTextsFollowTheirUnits)
{
    struct Case { const char* id; float value; const char* text; };
    // Values are in the parameter's own unit, which for Time is a share of the span from 300 to
    // 4000 ms: 0.5 reads as 300 + 0.5 * 3700 = 2150 ms.
    const Case cases[] = {
        { "Time", 0.0f, "300 ms" },        { "Time", 0.5f, "2150 ms" },     { "Time", 1.0f, "4000 ms" },
        { "Highpass", 60.0f, "60 Hz" },    { "Lowpass", 18000.0f, "18000 Hz" },
        { "OutGain", 0.0f, "0.0 dB" },     { "OutGain", -18.0f, "-18.0 dB" }, { "OutGain", 2.1f, "2.1 dB" },
        { "BlendAmount", 1.0f, "100%" },   { "Drive", 0.07f, "7%" },          { "Width", 0.5f, "50%" },
        { "PreDelay", 42.0f, "42 ms" },
        // 0.53 of the travel is a hair under 53 ms in floats: a whole number is rounded, not cut.
        { "PreDelay", 53.0f, "53 ms" },    { "PreDelay", 59.0f, "59 ms" },
        { "OverSampling", 0.0f, "OFF" },   { "OverSampling", 1.0f, "2X" },    { "OverSampling", 2.0f, "4X" },
        { "Bypass", 1.0f, "On" },          { "DriveOn", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.text);
        auto& p = parameter (c.id);
        // The value goes through its normalised form first, as getText expects, so float error
        // from that conversion is part of what is tested. 1024 is only a length limit, far above
        // these texts.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 1024), c.text);
    }
}

namespace
{
// Finds a row by id instead of position, so callers do not depend on the table's order. An unknown
// id throws, as there is no row to refer to.
const expected::Parameter& expectedRow (const juce::String& id)
{
    for (const auto& row : expected::parameters)
        if (id == row.id)
            return row;
    throw std::runtime_error ("no expected row for " + id.toStdString());
}

// Translates the descriptions' kinds into the table's, so that both can be compared with each
// other and passed to hasKind. The return after the switch is reached only by a value outside the
// four enumerators.
ParameterKind kindOf (Parameters::Kind kind)
{
    switch (kind)
    {
        case Parameters::Kind::toggle:       return ParameterKind::boolean;
        case Parameters::Kind::choice:       return ParameterKind::choice;
        case Parameters::Kind::continuous:   return ParameterKind::floating;
        case Parameters::Kind::wholeNumbers: return ParameterKind::integer;
    }
    return ParameterKind::floating;
}

// Where a value the user means lands: clamped into the expected range and put on its interval.
double onGrid (const expected::Parameter& row, double meant)
{
    // Clamping comes before rounding so that a value outside the range lands on its nearest end.
    // In a range from 0 to 100 with interval 1, 120 becomes 100 and 12.4 becomes 12.
    const auto clamped = std::clamp (meant, (double) row.start, (double) row.end);
    // Steps are counted from the start of the range, not from zero. The interval must not be zero,
    // and the end is itself a step only when the range holds a whole number of intervals.
    return row.start + row.interval * std::round ((clamped - row.start) / row.interval);
}

// A filter's frequency at a share of its travel, its centre frequency at half of it.
double skewedAt (double start, double end, double centre, double normalised)
{
    // The centre must lie strictly between start and end, or the logarithms have no usable value.
    // With 60, 2000 and 500, half the travel gives 60 + 1940 * 0.2268, which is 500.
    const auto skew = std::log (0.5) / std::log ((centre - start) / (end - start));
    return start + (end - start) * std::pow (normalised, 1.0 / skew);
}

// Wraps the lookup for tests that need a description to exist: find answers an unknown id with
// null, and here that becomes an exception naming the id.
const Parameters::Description& describedAs (const char* id)
{
    const auto* description = Parameters::find (id);
    if (description == nullptr)
        throw std::runtime_error (std::string ("no description of ") + id);
    return *description;
}
} // namespace

TEST_F (ParametersTest, EveryDescriptionIsTheParameterTheLayoutBuilt)
{
    const auto& parameters = processor.getParameters();
    // Descriptions and built parameters are paired by index below, so equal counts come first. The
    // loop then also proves that both lists have the same order.
    ASSERT_EQ ((int) Parameters::descriptions.size(), parameters.size());

    for (size_t index = 0; index < Parameters::descriptions.size(); ++index)
    {
        const auto& description = Parameters::descriptions[index];
        auto* built = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) index]);
        ASSERT_NE (built, nullptr);
        const auto id = built->getParameterID();
        SCOPED_TRACE (id);
        const auto& row = expectedRow (id);

        EXPECT_EQ (description.id.toString(), id);
        // Compares addresses, so the lookup must return the array's own entry; an equal copy, or
        // another entry with the same id, would fail.
        EXPECT_EQ (Parameters::find (id), &description);
        EXPECT_EQ (kindOf (description.kind), row.kind);
        EXPECT_TRUE (hasKind (built, kindOf (description.kind)));
        // Holds in both directions: a choice parameter must list its choices and the other kinds
        // must list none.
        EXPECT_EQ (description.choices.empty(), description.kind != Parameters::Kind::choice);

        const auto& range = built->getNormalisableRange();
        EXPECT_FLOAT_EQ (description.range.start, range.start);
        EXPECT_FLOAT_EQ (description.range.end, range.end);
        // The start and end are compared with the built range, but the interval with the expected
        // row, which covers the kinds whose built interval the first test leaves out.
        EXPECT_FLOAT_EQ (description.range.interval, row.interval);
        EXPECT_FLOAT_EQ (description.defaultValue, built->convertFrom0to1 (built->getDefaultValue()));
        EXPECT_EQ (Parameters::textOf (description, description.defaultValue), row.defaultText);

        // The ends agree whatever the skew, so the three positions between them are what reveals a
        // description whose curve differs from the built parameter's.
        for (const auto normalised : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            EXPECT_NEAR (description.range.convertFrom0to1 (normalised), range.convertFrom0to1 (normalised), 1.0e-3f) << normalised;
            // textOf takes a value in the parameter's unit while getText takes a normalised one,
            // so only the first argument is converted.
            EXPECT_EQ (Parameters::textOf (description, built->convertFrom0to1 (normalised)), built->getText (normalised, 1024)) << normalised;
        }
    }

    // The lookup is exact: a different case, a trailing space or an empty id finds nothing.
    for (const auto* unknown : { "", "drive", "Drive ", "Unknown" })
        EXPECT_EQ (Parameters::find (unknown), nullptr) << unknown;
}

TEST (ParameterDescriptionsTest, TitlesAndHelpAreTheWindowsOwn)
{
    struct Case { const char* id; const char* title; };
    const Case cases[] = {
        { "Drive", "Drive" },         { "PreDelay", "Pre-delay" },        { "Highpass", "High-pass" },     { "Lowpass", "Low-pass" },
        { "BlendAmount", "Blend" },   { "OutGain", "Output" },            { "Time", "Time" },              { "Width", "Width" },
        { "Bypass", "Bypass" },       { "OverSampling", "Oversampling" }, { "DriveOn", "Drive on" },       { "WidthOn", "Width on" },
        { "TimeOn", "Time on" },      { "LowPassOn", "Low-pass on" },     { "HighPassOn", "High-pass on" }, { "PreDelayOn", "Pre-delay on" },
    };
    // The ids above are all different and each one is looked up, so equal counts mean that no
    // description is left without a case. A new parameter therefore needs a row here too.
    ASSERT_EQ (std::size (cases), Parameters::descriptions.size());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& description = describedAs (c.id);
        EXPECT_STREQ (description.title, c.title);
        const juce::String help (description.help);
        EXPECT_TRUE (help.isNotEmpty());
        // The help must stay on one line, so neither kind of line break character may occur in it.
        EXPECT_FALSE (help.containsAnyOf ("\r\n"));
    }
}

TEST (ParameterDescriptionsTest, StageSwitchesAreTogglesOnByDefaultInTheLayoutsOrder)
{
    // Counts the switches met so far. It advances only when a description matches the next
    // expected switch, so a switch that is absent or out of order leaves it short and the final
    // comparison fails. The size is tested first to keep the index within the list.
    size_t next = 0;
    for (const auto& description : Parameters::descriptions)
        if (next < Parameters::stageSwitches.size() && description.id == Parameters::stageSwitches[next])
        {
            EXPECT_EQ (description.kind, Parameters::Kind::toggle) << description.title;
            EXPECT_EQ (description.defaultValue, 1.0f) << description.title;
            ++next;
        }
    EXPECT_EQ (next, Parameters::stageSwitches.size());
}

TEST (ParameterDescriptionsTest, EveryValueReadsBackFromTheTextItShows)
{
    for (const auto& description : Parameters::descriptions)
    {
        const auto& range = description.range;
        // The ends and the default are joined by three inner positions, which are snapped because
        // a value between two steps could be shown rounded and would then not read back as itself.
        std::vector<float> values { range.start, range.end, description.defaultValue };
        for (const auto normalised : { 0.13f, 0.3f, 0.77f })
            values.push_back (range.snapToLegalValue (range.convertFrom0to1 (normalised)));

        for (const auto value : values)
        {
            const auto text = Parameters::textOf (description, value);
            SCOPED_TRACE (juce::String (description.title) + " " + juce::String (value) + " as " + text);
            const auto reading = Parameters::readTyped (description, text);
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            // The tolerance is 0.0001 for values up to 1 and grows in proportion above that, so at
            // 18000 it allows 1.8.
            EXPECT_NEAR (*reading.value, value, 1.0e-4 * std::max (1.0, std::abs ((double) value)));
            EXPECT_TRUE (reading.problem.isEmpty());
        }
    }
}

TEST_F (ParametersTest, TypedTextIsReadInTheParametersUnitClampedAndSnapped)
{
    // meant: the value the text means in the parameter's own unit, before clamping and snapping;
    // nothing when the text is refused.
    struct Case { const char* id; const char* text; std::optional<double> meant; };
    // A bare number is taken in the unit that is shown: "45" for Drive means 45 %, so 0.45. For
    // Time, "2 s" is 2000 ms, stored as 1700 / 3700 of its span. A unit of another quantity, such
    // as "2 ms" for Highpass, is refused.
    const Case cases[] = {
        { "Highpass", "2k", 2000.0 },           { "Highpass", "2 kHz", 2000.0 },     { "Highpass", "2000 Hz", 2000.0 },
        { "Highpass", "2000", 2000.0 },         { "Highpass", "250.4 Hz", 250.4 },   { "Highpass", "10 Hz", 10.0 },
        { "Highpass", "3k", 3000.0 },           { "Highpass", "2 ms", {} },          { "Lowpass", "20k", 20000.0 },
        { "Lowpass", "5,5 kHz", 5500.0 },       { "Lowpass", "1 k", 1000.0 },
        { "OutGain", "-3", -3.0 },              { "OutGain", "-3 dB", -3.0 },        { "OutGain", "+4.26 dB", 4.26 },
        { "OutGain", "-30", -30.0 },            { "OutGain", "40 dB", 40.0 },        { "OutGain", "3 Hz", {} },
        { "PreDelay", "12 ms", 12.0 },          { "PreDelay", "0.012 s", 12.0 },     { "PreDelay", "12", 12.0 },
        { "PreDelay", "12.4", 12.4 },           { "PreDelay", "120 ms", 120.0 },     { "PreDelay", "0.12 s", 120.0 },
        { "PreDelay", "120", 120.0 },           { "PreDelay", "-5", -5.0 },          { "PreDelay", "2 kHz", {} },
        { "Time", "2 s", (2000.0 - 300.0) / 3700.0 },      { "Time", "2000 ms", (2000.0 - 300.0) / 3700.0 },
        { "Time", "2150", (2150.0 - 300.0) / 3700.0 },     { "Time", "0.3 s", 0.0 },  { "Time", "10 s", (10000.0 - 300.0) / 3700.0 },
        { "Time", "100 ms", (100.0 - 300.0) / 3700.0 },    { "Time", "20 %", {} },
        { "Drive", "45 %", 0.45 },              { "Drive", "45", 0.45 },             { "Drive", "150 %", 1.5 },
        { "Drive", "-5%", -0.05 },              { "Width", "45%", 0.45 },            { "BlendAmount", "12.34", 0.1234 },
        { "BlendAmount", "45 dB", {} },
        { "Bypass", "on", 1.0 },                { "Bypass", "off", 0.0 },            { "Bypass", "1", 1.0 },
        { "Bypass", "0", 0.0 },                 { "Bypass", " ON ", 1.0 },           { "DriveOn", "Off", 0.0 },
        { "Bypass", "yes", {} },                { "Bypass", "2", {} },
        { "OverSampling", "OFF", 0.0 },         { "OverSampling", "off", 0.0 },      { "OverSampling", "2X", 1.0 },
        { "OverSampling", "2x", 1.0 },          { "OverSampling", "4X", 2.0 },       { "OverSampling", "1", 0.0 },
        { "OverSampling", "2", 1.0 },           { "OverSampling", "4", 2.0 },        { "OverSampling", "3", {} },
        { "OverSampling", "8X", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " <- \"" + c.text + "\"");
        const auto& description = describedAs (c.id);
        const auto reading = Parameters::readTyped (description, c.text);

        // The host reads the same text the same way; refused, it keeps the value it has.
        auto& host = parameter (c.id);
        // Gives the parameter a known position before each case, so that neither the default nor
        // an earlier case decides the result when the text is refused.
        host.setValueNotifyingHost (0.7f);
        const auto hostValue = host.convertFrom0to1 (host.getValueForText (c.text));

        if (c.meant.has_value())
        {
            // Out-of-range text is accepted and clamped, not refused: "10 Hz" for Highpass is
            // expected as 60 and "3k" as 2000.
            const auto expectedValue = onGrid (expectedRow (c.id), *c.meant);
            ASSERT_TRUE (reading.value.has_value()) << reading.problem;
            EXPECT_NEAR (*reading.value, expectedValue, 1.0e-4);
            EXPECT_TRUE (reading.problem.isEmpty());
            // The host's result has been normalised to a float and converted back, so it is given
            // ten times the tolerance of the direct reading.
            EXPECT_NEAR (hostValue, expectedValue, 1.0e-3);
        }
        else
        {
            // The streamed value is evaluated only when the check fails, which is when the
            // optional does hold one.
            EXPECT_FALSE (reading.value.has_value()) << *reading.value;
            EXPECT_TRUE (reading.problem.isNotEmpty());
            // Compares with what the parameter now holds and not with 0.7, since a stepped
            // parameter settles on its nearest step: a switch set to 0.7 holds 1.
            EXPECT_EQ (hostValue, host.convertFrom0to1 (host.getValue()));
        }
    }
}

TEST_F (ParametersTest, TextThatIsNoValueIsRefusedByEveryParameterAndChangesNothing)
{
    // Covers empty and blank text, words, numbers too large for a double, the non-finite names, a
    // unit without a number and a very long run of digits.
    const juce::String refusedTexts[] = { "", "   ", "abc", "1e400", "-1e400", "nan", "inf", "-inf", "Hz", juce::String::repeatedString ("9", 5000) };

    for (const auto& description : Parameters::descriptions)
    {
        auto& host = parameter (description.id.toString().toRawUTF8());
        host.setValueNotifyingHost (0.3f);
        // Read back after the write, because a stepped parameter holds its nearest step instead of
        // 0.3. Refused text must return exactly this value.
        const auto before = host.getValue();
        for (const auto& text : refusedTexts)
        {
            // Only the first 20 characters are shown, so the text of 5000 digits does not flood a
            // failure message.
            SCOPED_TRACE (juce::String (description.title) + " <- \"" + text.substring (0, 20) + "\"");
            const auto reading = Parameters::readTyped (description, text);
            EXPECT_FALSE (reading.value.has_value());
            EXPECT_TRUE (reading.problem.isNotEmpty());
            EXPECT_EQ (host.getValueForText (text), before);
        }
    }
}

TEST (ParameterDescriptionsTest, StepsMoveTheirShareOfTravelAndAtLeastOneInterval)
{
    enum class Step { fine, normal, coarse };
    // meant: where the move lands before clamping and snapping, in the parameter's own unit.
    struct Case { const char* id; float from; Step step; float direction; double meant; };
    // A share smaller than one interval still moves a whole one: a fine step of PreDelay is 0.1
    // ms, yet 40 goes to 39. Filters move along their skewed travel, so a normal step up from 500
    // Hz goes to position 0.51, about 519 Hz. A meant value beyond the range, such as 3 for
    // OverSampling, is clamped to the last step.
    const Case cases[] = {
        { "PreDelay", 40.0f, Step::normal, 1.0f, 41.0 },   { "PreDelay", 40.0f, Step::coarse, 1.0f, 50.0 },
        { "PreDelay", 40.0f, Step::fine, -1.0f, 39.0 },    { "PreDelay", 100.0f, Step::normal, 1.0f, 101.0 },
        { "Drive", 0.5f, Step::normal, 1.0f, 0.51 },       { "Drive", 0.5f, Step::fine, 1.0f, 0.51 },
        { "Drive", 0.5f, Step::coarse, -1.0f, 0.4 },       { "Time", 0.0f, Step::normal, -1.0f, -0.01 },
        { "BlendAmount", 1.0f, Step::coarse, -1.0f, 0.9 }, { "Highpass", 60.0f, Step::fine, 1.0f, 61.0 },
        { "Lowpass", 18000.0f, Step::fine, -1.0f, skewedAt (2000.0, 18000.0, 5000.0, 1.0 - 0.001) },
        { "Highpass", 500.0f, Step::normal, 1.0f, skewedAt (60.0, 2000.0, 500.0, 0.5 + 0.01) },
        { "OutGain", 0.0f, Step::fine, 1.0f, 0.1 },        { "OutGain", 0.0f, Step::normal, -1.0f, -0.01 * 36.0 },
        { "OutGain", 0.0f, Step::coarse, 1.0f, 0.1 * 36.0 },
        { "OverSampling", 0.0f, Step::normal, 1.0f, 1.0 }, { "OverSampling", 2.0f, Step::coarse, 1.0f, 3.0 },
        { "OverSampling", 1.0f, Step::fine, -1.0f, 0.0 },  { "Bypass", 0.0f, Step::fine, 1.0f, 1.0 },
        { "Bypass", 1.0f, Step::normal, -1.0f, 0.0 },      { "WidthOn", 1.0f, Step::coarse, 1.0f, 2.0 },
    };

    for (const auto& c : cases)
    {
        const auto& description = describedAs (c.id);
        // Steps are shares of the whole travel and belong to each description, so the same step
        // size can mean different distances: a coarse one moves OutGain by 0.1 * 36 = 3.6 dB.
        const auto share = c.step == Step::fine ? description.fineStep : c.step == Step::normal ? description.step : description.coarseStep;
        SCOPED_TRACE (std::string (c.id) + " from " + std::to_string (c.from) + " by " + std::to_string (c.direction * share));
        EXPECT_NEAR (Parameters::moved (description, c.from, c.direction * share), onGrid (expectedRow (c.id), c.meant), 1.0e-4);
    }
}

TEST (ParameterDescriptionsTest, EveryStepLandsOnTheIntervalInRangeAndMovesWhereItCan)
{
    for (const auto& description : Parameters::descriptions)
    {
        const auto& row = expectedRow (description.id.toString());
        SCOPED_TRACE (row.id);
        EXPECT_FLOAT_EQ (description.fineStep * 10.0f, description.step);
        // The small allowance lets the coarse step equal the normal one but not fall below it.
        EXPECT_LT (description.step, description.coarseStep + 1.0e-6f);
        // For the other kinds one normal step is one interval: a choice running from 0 to 2 by 1
        // needs a step of 0.5, and a switch needs 1.
        if (row.kind == ParameterKind::floating)
            EXPECT_FLOAT_EQ (description.step, 0.01f); // a knob's arrow: 1 % of its travel
        else
            EXPECT_NEAR (description.step * (row.end - row.start), row.interval, 1.0e-4f); // one of its steps

        const auto& range = description.range;
        // Starts at both ends, the default and the middle of the travel. The middle is put on the
        // interval first, so that the distance moved is measured from a legal value.
        for (const auto from : { row.start, row.defaultValue, (float) onGrid (row, range.convertFrom0to1 (0.5f)), row.end })
            for (const auto share : { description.fineStep, description.step, description.coarseStep, -description.fineStep, -description.step, -description.coarseStep })
            {
                SCOPED_TRACE (std::to_string (from) + " by " + std::to_string (share));
                const auto to = Parameters::moved (description, from, share);
                // A value that onGrid leaves unchanged is both inside the range and on a step, so
                // this one comparison checks both.
                EXPECT_NEAR (to, onGrid (row, to), 1.0e-4f);
                // Only an outward move from an end may stay put, and then exactly. Elsewhere the
                // difference is multiplied by the direction's sign, so progress counts as positive
                // both ways, and the factor 0.999 leaves room for float rounding.
                const auto atTheEnd = share > 0.0f ? from == row.end : from == row.start;
                if (atTheEnd)
                    EXPECT_EQ (to, from);
                else
                    EXPECT_GE ((to - from) * (share > 0.0f ? 1.0f : -1.0f), row.interval * 0.999f);
            }
    }
}

namespace
{
// The step nearest to a normalised value, for a parameter of whole steps (switch, choice, count).
float nearestStep (const expected::Parameter& row, float normalised)
{
    // The number of the last step, counted from zero: a range from 0 to 2 by 1 gives 2, so 0.3
    // becomes round (0.6) / 2 = 0.5. Halves round up, so 0.5 turns a switch on while 0.4999 leaves
    // it off.
    const auto lastStep = std::round ((row.end - row.start) / row.interval);
    return std::round (normalised * lastStep) / lastStep;
}
} // namespace

TEST_F (ParametersTest, SteppedParametersHoldOneOfTheirStepsWhateverAHostWrites)
{
    // Includes both sides of a switch's turning point, 0.4999 and 0.5, as well as positions that
    // are steps of no switch.
    const float written[] = { 0.0f, 0.3f, 0.380438f, 0.4999f, 0.5f, 0.65f, 0.8f, 1.0f };

    for (const auto& row : expected::parameters)
    {
        if (row.kind == ParameterKind::floating)
            continue;

        auto& p = parameter (row.id);
        const auto* raw = processor.parameterState.getRawParameterValue (row.id);
        for (const auto value : written)
        {
            SCOPED_TRACE (std::string (row.id) + " <- " + std::to_string (value));
            const auto step = nearestStep (row, value);

            // What a VST3 host's automation does, then what a window's attachment does.
            p.setValue (value);
            EXPECT_EQ (p.getValue(), step);
            // Moves a parameter resting on its first or last step to the opposite end, so that the
            // next write is a real change and not a repeat of the held value.
            p.setValueNotifyingHost (1.0f - step);
            p.setValueNotifyingHost (value);
            EXPECT_EQ (p.getValue(), step);
            // The raw value is in the parameter's unit, so the normalised step is scaled back: 0.5
            // on a range from 0 to 2 must load as 1. It must follow the same snapping as getValue.
            EXPECT_FLOAT_EQ (raw->load(), row.start + step * (row.end - row.start));
        }
    }
}

// A host's state test: set, save, set again, restore. Whatever a stepped parameter held when saved
// is what it holds after the restore, however far the value written in between was from a step.
TEST_F (ParametersTest, StateRestoreBringsEverySteppedParameterBackAsSaved)
{
    struct Case { float saved, between; };
    // The value in between may land on the saved step or on another one. For a switch saved at
    // 0.65, which holds 1, 0.8 gives the same step and 0.3 the opposite; for a range of three
    // steps, 0.8 is the one that differs.
    const Case cases[] = { { 0.65f, 0.8f }, { 0.65f, 0.3f }, { 0.2f, 0.45f }, { 0.2f, 0.9f }, { 0.380438f, 0.6f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.saved) + " then " + std::to_string (c.between));
        // Records what each parameter reports after the write, not the number written, because the
        // restore has to match the step that was held.
        std::map<juce::String, float> savedValues;
        for (const auto& row : expected::parameters)
            if (row.kind != ParameterKind::floating)
            {
                parameter (row.id).setValueNotifyingHost (c.saved);
                savedValues[row.id] = parameter (row.id).getValue();
            }

        juce::MemoryBlock state;
        // The state is taken after all the values are set and before any is overwritten; changing
        // that order would save the values written in between.
        processor.getStateInformation (state);

        for (const auto& [id, value] : savedValues)
            parameter (id.toRawUTF8()).setValueNotifyingHost (c.between);

        processor.setStateInformation (state.getData(), (int) state.getSize());

        for (const auto& [id, value] : savedValues)
            EXPECT_EQ (parameter (id.toRawUTF8()).getValue(), value) << id;
    }
}

TEST_F (ParametersTest, LayoutIsTheSameEveryTimeItIsBuilt)
{
    // Lives alongside the fixture's processor, so anything shared between two instances that
    // altered the second layout would show up as a difference.
    MarovineVerbAudioProcessor second;
    const auto& a = processor.getParameters();
    const auto& b = second.getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i]->getName (100), b[i]->getName (100));
        EXPECT_EQ (a[i]->getDefaultValue(), b[i]->getDefaultValue());
        EXPECT_EQ (a[i]->getNumSteps(), b[i]->getNumSteps());
    }
}

// Stored numbers come from hosts' projects and users' files: read them like the parameter state
// does, but never let hostile text reach the framework's number parsing.
TEST (StoredNumbersTest, ReadTheLeadingNumberAndTurnAnythingElseIntoZero)
{
    // A var lets one table mix text, numbers, a boolean and an absent value, as stored properties
    // may have any of these types.
    struct Case { juce::var stored; double expected; };
    // Unlike typed text, stored text is never refused: the leading number counts and the rest is
    // ignored, so "0.5 dB" gives 0.5. Without a finite number the result is 0, also for an
    // infinite value stored as a double.
    const Case cases[] = {
        { "0.3400000035762787", 0.3400000035762787 }, { "-1.5", -1.5 }, { "412.0", 412.0 }, { " 7", 7.0 },
        { "+0.75", 0.75 }, { "0.5 dB", 0.5 }, { "", 0.0 }, { "abc", 0.0 }, { "nan", 0.0 }, { "inf", 0.0 },
        { "1e999", 0.0 }, { "-1e999", 0.0 }, { "0e1899999999976158142", 0.0 }, { "99999999999999999999", 1.0e20 },
        { juce::var(), 0.0 }, { 2.5, 2.5 }, { true, 1.0 }, { std::numeric_limits<double>::infinity(), 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Parameters::readStoredNumber (c.stored), c.expected) << c.stored.toString();
}

TEST_F (ParametersTest, TreeFromStoredKeepsOnlyOurParametersAsNumbers)
{
    // Each entry tests one rule. "Name" stays text although it looks like a number, "Dirty"
    // becomes a number, and "Other" is dropped.
    juce::ValueTree stored ("Parameters");
    stored.setProperty ("Name", "1e999", nullptr);
    stored.setProperty ("Dirty", "0E5844671510", nullptr);
    stored.setProperty ("Other", "kept nowhere", nullptr);
    // A ValueTree is a handle to shared data and setProperty returns the tree itself, which allows
    // the chained calls below.
    const auto param = [] (const char* id) { return juce::ValueTree ("PARAM").setProperty ("id", id, nullptr); };
    // An overflowing value keeps its child and becomes 0, whereas the next child, having no value
    // at all, is left out.
    stored.appendChild (param ("Drive").setProperty ("value", "1e999", nullptr), nullptr);
    stored.appendChild (param ("Width"), nullptr);
    stored.appendChild (param ("Time").setProperty ("value", "0.25 s", nullptr), nullptr);
    // Dropped for its type although its id is a real parameter; the child after it has the right
    // type but an unknown id and is dropped as well.
    stored.appendChild (juce::ValueTree ("A").setProperty ("id", "Lowpass", nullptr).setProperty ("value", "0E5844671510", nullptr), nullptr);
    stored.appendChild (param ("Unknown").setProperty ("value", "0.5", nullptr), nullptr);
    stored.appendChild (param ("Highpass").setProperty ("value", 300.0, nullptr).setProperty ("extra", "abc", nullptr), nullptr);

    const auto tree = Parameters::treeFromStored (stored, processor.parameterState);

    EXPECT_EQ (tree.getType().toString(), "Parameters");
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getProperty ("Name"), juce::var ("1e999"));
    EXPECT_TRUE (tree.getProperty ("Dirty").isDouble());

    struct Expected { const char* id; double value; };
    // The children that are kept stay in their stored order, so they can be compared by index.
    // "0.25 s" becomes 0.25, as a stored number has no unit conversion.
    const Expected children[] = { { "Drive", 0.0 }, { "Time", 0.25 }, { "Highpass", 300.0 } };
    ASSERT_EQ (tree.getNumChildren(), (int) std::size (children));
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        // Only the id and the value may remain, which is how the test sees that "extra" was
        // removed from Highpass.
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getProperty ("id").toString(), children[i].id);
        EXPECT_TRUE (child.getProperty ("value").isDouble()) << children[i].id;
        EXPECT_EQ ((double) child.getProperty ("value"), children[i].value) << children[i].id;
    }
}
