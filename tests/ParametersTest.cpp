/*
 * Checks a processor's parameters from outside, through the calls a host, a typed value or a saved
 * state would make. Some tests compare the live parameters with a table of expected rows, some
 * check ranges, snapping and text, and some write arbitrary normalised values and expect stepped
 * parameters to land on a step and survive a save and restore. The last ones feed stored text to
 * the functions that turn a saved tree into numbers. Values come in two forms: normalised 0 to 1,
 * as hosts write them, and real units, as the table holds them.
 */
#include "PluginProcessor.h"
#include "state/Parameters.h"

#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using expected::ParameterKind;

// Tells the concrete class by dynamic_cast, so it checks what kind of parameter the layout really
// built and not merely its range. A null parameter gives false for each kind.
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

// GoogleTest builds a new fixture for each test, so writes made by one test can't reach the
// processor of another.
class ParametersTest : public testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* found = processor.parameterState.getParameter (id);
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
    // Must stop here on a mismatch, because the loop uses one index for both lists and would run
    // past the table if the processor had more parameters.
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
        if (row.kind == ParameterKind::floating)
        {
            EXPECT_FLOAT_EQ (range.interval, row.interval);
        }

        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.parameterState.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (ranged->getCurrentValueAsText(), row.defaultText);
    }
}

TEST_F (ParametersTest, FilterRangesPutTheirCentreFrequencyAtMidTravel)
{
    // Half travel gives start + (end - start) * 0.5^(1 / skew). For Highpass that is 60 + 1940 *
    // 0.2268 = 500, for Lowpass 2000 + 16000 * 0.1875 = 5000.
    EXPECT_NEAR (parameter ("Highpass").convertFrom0to1 (0.5f), 500.0f, 0.5f);
    EXPECT_NEAR (parameter ("Lowpass").convertFrom0to1 (0.5f), 5000.0f, 0.5f);

    // Solves that mapping for the skew. For Lowpass it is log(0.5) / log(3000 / 16000), about
    // 0.41407. The centre must lie strictly between start and end.
    const auto skewFor = [] (float start, float end, float centre)
    { return std::log (0.5f) / std::log ((centre - start) / (end - start)); };
    EXPECT_NEAR (Parameters::highpassRange.skew, skewFor (60.0f, 2000.0f, 500.0f), 1.0e-6f);
    EXPECT_NEAR (Parameters::lowpassRange.skew, skewFor (2000.0f, 18000.0f, 5000.0f), 1.0e-6f);
    EXPECT_NEAR (Parameters::highpassRange.skew, 0.4671847f, 1.0e-6f);
    EXPECT_NEAR (Parameters::lowpassRange.skew, 0.4140722f, 1.0e-6f);
}

TEST_F (ParametersTest, StepsSnapToTheirIntervals)
{
    EXPECT_FLOAT_EQ (parameter ("Drive").convertFrom0to1 (0.123f), 0.12f);
    // The range spans 36 dB around 0, so this travel asks for 0.26 dB and the step of 0.1 dB
    // rounds it to 0.3.
    EXPECT_NEAR (parameter ("OutGain").convertFrom0to1 (0.5f + 0.26f / 36.0f), 0.3f, 1.0e-5f);
    EXPECT_FLOAT_EQ (parameter ("PreDelay").convertFrom0to1 (0.123f), 12.0f);
}

TEST_F (ParametersTest, ValueTextsFollowTheirUnits)
{
    struct Case { const char* id; float value; const char* text; };
    // Values are in real units, which for Time is still 0 to 1: its texts follow 300 + 3700 *
    // value, so 0.5 reads 2150 ms.
    const Case cases[] = {
        { "Time", 0.0f, "300 ms" },        { "Time", 0.5f, "2150 ms" },     { "Time", 1.0f, "4000 ms" },
        { "Highpass", 60.0f, "60 Hz" },    { "Lowpass", 18000.0f, "18000 Hz" },
        { "OutGain", 0.0f, "0.0 dB" },     { "OutGain", -18.0f, "-18.0 dB" }, { "OutGain", 2.1f, "2.1 dB" },
        { "BlendAmount", 1.0f, "100%" },   { "Drive", 0.07f, "7%" },          { "Width", 0.5f, "50%" },
        { "PreDelay", 42.0f, "42 ms" },
        { "OverSampling", 0.0f, "OFF" },   { "OverSampling", 1.0f, "2X" },    { "OverSampling", 2.0f, "4X" },
        { "Bypass", 1.0f, "On" },          { "DriveOn", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.text);
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 1024), c.text);
    }
}

TEST_F (ParametersTest, TypedTextIsReadAsTheRealValueAndClamped)
{
    struct Case { const char* id; const char* text; float expected; };
    // Text is read in the parameter's own unit, not the one on display: "50" for Drive means 50,
    // not 50%, and is clamped to 1, as is "2150" for Time. A trailing unit such as Hz is ignored,
    // and a choice is found by its name.
    const Case cases[] = {
        { "Drive", "0.5", 0.5f },     { "Drive", "50", 1.0f },        { "Time", "2150", 1.0f },
        { "Highpass", "250 Hz", 250.0f }, { "OutGain", "-30", -18.0f }, { "PreDelay", "12", 12.0f },
        { "OverSampling", "2X", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " <- " + c.text);
        auto& p = parameter (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.expected, 1.0e-4f);
    }
}

namespace
{
// The step nearest to a normalised value, for a parameter of whole steps (switch, choice, count).
float nearestStep (const expected::Parameter& row, float normalised)
{
    // A three-way choice from 0 to 2 with interval 1 has lastStep 2, so 0.3 becomes round(0.6) / 2
    // = 0.5. std::round takes halves away from zero, so a switch written 0.5 goes to 1. The row's
    // start and end must differ, or this divides by zero.
    const auto lastStep = std::round ((row.end - row.start) / row.interval);
    return std::round (normalised * lastStep) / lastStep;
}
} // namespace

TEST_F (ParametersTest, SteppedParametersHoldOneOfTheirStepsWhateverAHostWrites)
{
    // 0.4999 and 0.5 lie on either side of a switch's threshold; 0.3, 0.65 and 0.8 miss the steps
    // of a three-way choice too.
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
            // Moves a switch to its other end first, so that the next write is a real change. The
            // middle of a three-way choice stays put, as 1 - 0.5 is 0.5.
            p.setValueNotifyingHost (1.0f - step);
            p.setValueNotifyingHost (value);
            EXPECT_EQ (p.getValue(), step);
            EXPECT_FLOAT_EQ (raw->load(), row.start + step * (row.end - row.start));
        }
    }
}

// A host's state test: set, save, set again, restore. Whatever a stepped parameter held when saved
// is what it holds after the restore, however far the value written in between was from a step.
TEST_F (ParametersTest, StateRestoreBringsEverySteppedParameterBackAsSaved)
{
    struct Case { float saved, between; };
    // For a switch, the first and third pairs stay on one step and the others cross over, so the
    // restore is tested with and without a change in between.
    const Case cases[] = { { 0.65f, 0.8f }, { 0.65f, 0.3f }, { 0.2f, 0.45f }, { 0.2f, 0.9f }, { 0.380438f, 0.6f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.saved) + " then " + std::to_string (c.between));
        std::map<juce::String, float> savedValues;
        for (const auto& row : expected::parameters)
            if (row.kind != ParameterKind::floating)
            {
                parameter (row.id).setValueNotifyingHost (c.saved);
                // The expectation is the value held after snapping, read back from the parameter,
                // not the number written.
                savedValues[row.id] = parameter (row.id).getValue();
            }

        juce::MemoryBlock state;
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
    struct Case { juce::var stored; double expected; };
    // A leading space or plus sign is accepted and trailing text is dropped. Words, overflow, an
    // empty var and a stored infinity give zero, while twenty nines stay finite and round to
    // 1.0e20.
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
    juce::ValueTree stored ("Parameters");
    // Name stays text even when it looks like a number, whereas Dirty on the next line must come
    // back as a number.
    stored.setProperty ("Name", "1e999", nullptr);
    stored.setProperty ("Dirty", "0E5844671510", nullptr);
    stored.setProperty ("Other", "kept nowhere", nullptr);
    const auto param = [] (const char* id) { return juce::ValueTree ("PARAM").setProperty ("id", id, nullptr); };
    stored.appendChild (param ("Drive").setProperty ("value", "1e999", nullptr), nullptr);
    // With no value property this child is dropped, while Drive above has a value, though an
    // unusable one, and stays as zero.
    stored.appendChild (param ("Width"), nullptr);
    stored.appendChild (param ("Time").setProperty ("value", "0.25 s", nullptr), nullptr);
    // A known parameter id doesn't help a child of another type, and the PARAM type on the next
    // line doesn't help an unknown id.
    stored.appendChild (juce::ValueTree ("A").setProperty ("id", "Lowpass", nullptr).setProperty ("value", "0E5844671510", nullptr), nullptr);
    stored.appendChild (param ("Unknown").setProperty ("value", "0.5", nullptr), nullptr);
    stored.appendChild (param ("Highpass").setProperty ("value", 300.0, nullptr).setProperty ("extra", "abc", nullptr), nullptr);

    const auto tree = Parameters::treeFromStored (stored, processor.parameterState);

    EXPECT_EQ (tree.getType().toString(), "Parameters");
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getProperty ("Name"), juce::var ("1e999"));
    EXPECT_TRUE (tree.getProperty ("Dirty").isDouble());

    struct Expected { const char* id; double value; };
    const Expected children[] = { { "Drive", 0.0 }, { "Time", 0.25 }, { "Highpass", 300.0 } };
    ASSERT_EQ (tree.getNumChildren(), (int) std::size (children));
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getProperty ("id").toString(), children[i].id);
        EXPECT_TRUE (child.getProperty ("value").isDouble()) << children[i].id;
        EXPECT_EQ ((double) child.getProperty ("value"), children[i].value) << children[i].id;
    }
}
