#include "dsp/DriveStage.h"
#include "dsp/Exponential.h"
#include "dsp/WaveShaper.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
// Position of a float on the line of representable floats; +0 and -0 share a position.
std::int64_t floatPosition (float value)
{
    const auto bits = std::bit_cast<std::int32_t> (value);
    return bits < 0 ? -static_cast<std::int64_t> (bits & 0x7fffffff) : bits;
}

std::int64_t ulpDistance (float a, float b)
{
    const auto distance = floatPosition (a) - floatPosition (b);
    return distance < 0 ? -distance : distance;
}

// A zero must match in sign too; anything else may be off by the tolerance.
testing::AssertionResult isCloseInUlps (float actual, float expected, std::int64_t toleranceUlps)
{
    if (expected == 0.0f)
    {
        if (actual == 0.0f && std::signbit (actual) == std::signbit (expected))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << actual << " where a zero of sign "
                                           << (std::signbit (expected) ? "-" : "+") << " was expected";
    }

    const auto distance = ulpDistance (actual, expected);

    if (distance <= toleranceUlps)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << std::setprecision (9) << actual << " is " << distance
                                       << " ULP from " << expected << " (tolerance " << toleranceUlps << ")";
}

enum class Table
{
    shaper,
    clipper
};

struct CurveCase
{
    Table table;
    int index;
    float drive;
    float asymmetry;
    float input;
    float expected;
    std::int64_t toleranceUlps;
};

// Expected values come from the curves' own definitions, worked out apart from this code: where a
// curve evaluates in single precision, every step of it rounded to float.
const CurveCase curveCases[] = {
    // Signed exponential: odd, built on the float nearest e raised by powf.
    { Table::shaper, 0, 20.0f, 1.0f, 0.0f, 0.0f, 0 },
    { Table::shaper, 0, 20.0f, 1.0f, 1.0f, 1.0f, 0 },
    { Table::shaper, 0, 20.0f, 1.0f, -1.0f, -1.0f, 0 },
    { Table::shaper, 0, 20.0f, 1.0f, 0.5f, 0.377540648f, 1 },
    { Table::shaper, 0, 20.0f, 1.0f, 2.0f, 3.71828175f, 0 },
    { Table::shaper, 0, 20.0f, 1.0f, -0.3f, -0.20360966f, 1 },
    // Single-precision cancellation near 0: the exact curve is 234 ULP away here.
    { Table::shaper, 0, 20.0f, 1.0f, 0.001f, 0.000582281442f, 1 },
    // The power of the float e, not expf: an exponential would land 3 ULP higher.
    { Table::shaper, 0, 20.0f, 1.0f, 10.0f, 12818.3047f, 1 },
    // Exponential rise: no symmetry, unbounded below.
    { Table::shaper, 1, 20.0f, 1.0f, 0.0f, 0.0f, 0 },
    { Table::shaper, 1, 20.0f, 1.0f, 1.0f, 1.0f, 0 },
    { Table::shaper, 1, 20.0f, 1.0f, 0.5f, 0.622459352f, 1 },
    { Table::shaper, 1, 20.0f, 1.0f, -1.0f, -2.71828175f, 0 },
    { Table::shaper, 1, 20.0f, 1.0f, 2.0f, 1.36787951f, 1 },
    { Table::shaper, 1, 20.0f, 1.0f, 0.999f, 0.999417722f, 1 },
    // Signed square.
    { Table::shaper, 2, 20.0f, 1.0f, 1.1f, 1.21000004f, 0 },
    { Table::shaper, 2, 20.0f, 1.0f, -1.1f, -1.21000004f, 0 },
    { Table::shaper, 2, 20.0f, 1.0f, 0.1f, 0.0100000007f, 0 },
    { Table::shaper, 2, 20.0f, 1.0f, -0.5f, -0.25f, 0 },
    { Table::shaper, 2, 20.0f, 1.0f, 0.0f, 0.0f, 0 },
    // Cube.
    { Table::shaper, 3, 20.0f, 1.0f, -2.0f, -8.0f, 0 },
    { Table::shaper, 3, 20.0f, 1.0f, 1.1f, 1.33100009f, 1 },
    { Table::shaper, 3, 20.0f, 1.0f, -0.3f, -0.0270000026f, 1 },
    // Hard clip at +-0.5, the limits themselves passing through.
    { Table::shaper, 4, 20.0f, 1.0f, 0.5f, 0.5f, 0 },
    { Table::shaper, 4, 20.0f, 1.0f, -0.5f, -0.5f, 0 },
    { Table::shaper, 4, 20.0f, 1.0f, 0.6f, 0.5f, 0 },
    { Table::shaper, 4, 20.0f, 1.0f, -0.7f, -0.5f, 0 },
    { Table::shaper, 4, 20.0f, 1.0f, 0.25f, 0.25f, 0 },
    // Half-wave rectifier.
    { Table::shaper, 5, 20.0f, 1.0f, -0.75f, 0.0f, 0 },
    { Table::shaper, 5, 20.0f, 1.0f, 0.75f, 0.75f, 0 },
    { Table::shaper, 5, 20.0f, 1.0f, 0.3f, 0.300000012f, 0 },
    // Full-wave rectifier.
    { Table::shaper, 6, 20.0f, 1.0f, -0.75f, 0.75f, 0 },
    { Table::shaper, 6, 20.0f, 1.0f, 0.3f, 0.300000012f, 0 },
    // Square.
    { Table::shaper, 7, 20.0f, 1.0f, -3.0f, 9.0f, 0 },
    { Table::shaper, 7, 20.0f, 1.0f, 0.1f, 0.0100000007f, 0 },
    { Table::shaper, 7, 20.0f, 1.0f, 0.5f, 0.25f, 0 },
    // Root of magnitude.
    { Table::shaper, 8, 20.0f, 1.0f, -4.0f, 2.0f, 0 },
    { Table::shaper, 8, 20.0f, 1.0f, 2.0f, 1.41421354f, 0 },
    { Table::shaper, 8, 20.0f, 1.0f, 0.25f, 0.5f, 0 },
    { Table::shaper, 8, 20.0f, 1.0f, -0.3f, 0.547722578f, 0 },

    // Asymmetric fast tanh, normalised; at drive 20 the approximation runs far outside its range.
    { Table::clipper, 0, 20.0f, 1.0f, 1.0f, 1.0f, 0 },
    { Table::clipper, 0, 20.0f, 1.0f, 0.5f, 0.890330613f, 1 },
    { Table::clipper, 0, 20.0f, 1.0f, -1.0f, -1.0f, 0 },
    { Table::clipper, 0, 20.0f, 1.0f, 0.0f, 0.0f, 0 },
    { Table::clipper, 0, 20.0f, 1.0f, 0.01f, 0.174132049f, 1 },
    { Table::clipper, 0, 2.0f, 0.5f, -0.5f, -0.482330084f, 1 },
    { Table::clipper, 0, 2.0f, 0.5f, -1.0f, -0.5f, 1 },
    { Table::clipper, 0, 3.0f, 0.7f, -0.25f, -0.55319345f, 1 },
    // Hyperbolic tangent, whatever the settings hold.
    { Table::clipper, 1, 20.0f, 1.0f, 1.0f, 0.761594176f, 1 },
    { Table::clipper, 1, 2.0f, 0.5f, 1.0f, 0.761594176f, 1 },
    { Table::clipper, 1, 2.0f, 0.5f, -0.5f, -0.462117165f, 1 },
    { Table::clipper, 1, 3.0f, 0.7f, 0.25f, 0.244918659f, 1 },
    // Asymmetric logistic, not normalised on the positive half.
    { Table::clipper, 2, 2.0f, 1.0f, 1.0f, 0.761594117f, 1 },
    { Table::clipper, 2, 2.0f, 1.0f, -1.0f, -1.0f, 1 },
    { Table::clipper, 2, 2.0f, 1.0f, 0.5f, 0.462117225f, 1 },
    { Table::clipper, 2, 2.0f, 0.5f, -1.0f, -0.50000006f, 1 },
    { Table::clipper, 2, 3.0f, 0.7f, -0.25f, -0.352384448f, 1 },
    { Table::clipper, 2, 20.0f, 1.0f, 1.0f, 1.0f, 0 },
    // The sum 1 + E rounds to float before the double-precision rest: the exact curve is 231 and
    // 98 ULP away from these.
    { Table::clipper, 2, 2.0f, 1.0f, 0.001f, 0.000999972806f, 1 },
    { Table::clipper, 2, 2.0f, 0.5f, -0.001f, -0.00103732478f, 1 },
    // Asymmetric exponential, normalised.
    { Table::clipper, 3, 20.0f, 1.0f, 0.0f, 0.0f, 0 },
    { Table::clipper, 3, 20.0f, 1.0f, 1.0f, 1.0f, 0 },
    { Table::clipper, 3, 20.0f, 1.0f, -1.0f, -1.0f, 0 },
    { Table::clipper, 3, 2.0f, 1.0f, 0.0f, 0.0f, 0 },
    { Table::clipper, 3, 2.0f, 1.0f, 1.0f, 1.0f, 0 },
    { Table::clipper, 3, 2.0f, 1.0f, 0.5f, 0.731058598f, 1 },
    { Table::clipper, 3, 2.0f, 1.0f, 0.001f, 0.00231073075f, 1 },
    { Table::clipper, 3, 2.0f, 0.5f, -1.0f, -0.5f, 1 },
    { Table::clipper, 3, 3.0f, 0.7f, -0.25f, -0.466659784f, 1 },
    // -0 passes the x >= 0 test: the positive half gives +0 where the negative half would give -0.
    { Table::clipper, 3, 20.0f, 1.0f, -0.0f, 0.0f, 0 },
};

TEST (UlpDistance, CountsRepresentableFloatsBetweenValues)
{
    EXPECT_EQ (ulpDistance (1.0f, 1.0f), 0);
    EXPECT_EQ (ulpDistance (1.0f, std::nextafter (1.0f, 2.0f)), 1);
    EXPECT_EQ (ulpDistance (std::nextafter (1.0f, 0.0f), std::nextafter (1.0f, 2.0f)), 2);
    EXPECT_EQ (ulpDistance (0.0f, -0.0f), 0);
    EXPECT_EQ (ulpDistance (-std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()), 2);
}

// The curves' own exponential stands in for the C library's: in double it stays within a few
// units of the last place of the library's e^t, so rounded to float it is the same value, across
// the whole range where a float result is neither 0 nor infinite.
TEST (Exponential, MatchesTheLibraryAndRoundsToTheSameFloat)
{
    int floatsThatDiffer = 0;
    double worstRelativeError = 0.0;

    for (double t = -103.0; t <= 88.5; t += 0.000731)
    {
        const auto expected = std::exp (t);
        const auto actual = Exponential::exp (t);
        worstRelativeError = std::max (worstRelativeError, std::abs (actual - expected) / expected);

        const auto distance = ulpDistance (static_cast<float> (actual), static_cast<float> (expected));
        ASSERT_LE (distance, 1) << "at t = " << t;
        floatsThatDiffer += distance != 0 ? 1 : 0;
    }

    EXPECT_LT (worstRelativeError, 1.0e-15);
    EXPECT_EQ (floatsThatDiffer, 0);
}

// The same for the hyperbolic tangent, across the joint of its series and its exponential form,
// into the range where it is 1 in float.
TEST (Exponential, HyperbolicTangentRoundsToTheSameFloatAsTheLibrary)
{
    int floatsThatDiffer = 0;
    for (double x = -12.0; x <= 12.0; x += 0.0000917)
        for (const auto input : { x, x * 1.0e-3, x * 1.0e-7 })
        {
            const auto distance = ulpDistance (static_cast<float> (Exponential::tanh (input)), static_cast<float> (std::tanh (input)));
            ASSERT_LE (distance, 1) << "at x = " << input;
            floatsThatDiffer += distance != 0 ? 1 : 0;
        }

    EXPECT_EQ (floatsThatDiffer, 0);
    EXPECT_TRUE (std::signbit (Exponential::tanh (-0.0)));
    EXPECT_TRUE (std::isnan (Exponential::tanh (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (Exponential::tanh (std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ (Exponential::tanh (-std::numeric_limits<double>::infinity()), -1.0);
}

TEST (Exponential, KeepsItsEdges)
{
    EXPECT_EQ (Exponential::exp (0.0), 1.0);
    EXPECT_EQ (Exponential::exp (-0.0), 1.0);
    EXPECT_TRUE (std::isnan (Exponential::exp (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (static_cast<float> (Exponential::exp (-1000.0)), 0.0f);
    EXPECT_EQ (static_cast<float> (Exponential::exp (-std::numeric_limits<double>::infinity())), 0.0f);
    EXPECT_EQ (static_cast<float> (Exponential::exp (1000.0)), std::numeric_limits<float>::infinity());
    EXPECT_EQ (static_cast<float> (Exponential::exp (std::numeric_limits<double>::infinity())),
               std::numeric_limits<float>::infinity());
    // Either side of the points where the reduction moves to the next table entry, it stays exact.
    for (const auto step : { -6000, -1, 0, 5000 })
    {
        const auto boundary = (step + 0.5) * std::log (2.0) / 64.0;
        for (const auto t : { std::nextafter (boundary, -1000.0), std::nextafter (boundary, 1000.0) })
            EXPECT_NEAR (Exponential::exp (t) / std::exp (t), 1.0, 1.0e-15) << "at t = " << t;
    }
}

TEST (WaveshaperFx, EveryCurveMatchesItsDefinition)
{
    // One bank for the whole table: each row only rewrites the settings, so the parametric
    // clippers must read drive and asymmetry at every call.
    DriveSettings settings;
    WaveshaperFx bank (&settings);

    for (const auto& row : curveCases)
    {
        SCOPED_TRACE (testing::Message() << (row.table == Table::shaper ? "shaper " : "clipper ") << row.index
                                         << " drive " << row.drive << " asymmetry " << row.asymmetry
                                         << " input " << row.input);
        settings.drive = row.drive;
        settings.asymmetry = row.asymmetry;

        const auto* curves = row.table == Table::shaper ? bank.waveShapers.data() : bank.clipers.data();
        EXPECT_TRUE (isCloseInUlps (curves[row.index] (row.input), row.expected, row.toleranceUlps));
    }
}

TEST (WaveshaperFx, EveryCurvePassesNotANumberOn)
{
    // NaN fails x >= 0, so the parametric clippers take their negative half; both halves carry
    // the NaN through, so a bad sample stays visibly bad instead of turning into a level.
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    DriveSettings settings;
    WaveshaperFx bank (&settings);

    for (const auto& curve : bank.waveShapers)
        EXPECT_TRUE (std::isnan (curve (notANumber)));

    for (const auto& curve : bank.clipers)
        EXPECT_TRUE (std::isnan (curve (notANumber)));
}

TEST (WaveshaperFx, PrepareTruncatesTheSelectionAndKeepsTheSpec)
{
    DriveSettings settings;
    settings.shaperIndex = 7.9f;
    settings.clipperIndex = 2.99f;
    WaveshaperFx bank (&settings);

    EXPECT_EQ (bank.selectedShaper, 0);
    EXPECT_EQ (bank.selectedClipper, 0);

    bank.prepare ({ 96000.0, 256, 2 });

    EXPECT_EQ (bank.selectedShaper, 7);
    EXPECT_EQ (bank.selectedClipper, 2);
    EXPECT_EQ (bank.spec.sampleRate, 96000.0);
    EXPECT_EQ (bank.spec.maximumBlockSize, 256u);
    EXPECT_EQ (bank.spec.numChannels, 2u);
}

struct StageCase
{
    float input;
    float expected;
    std::int64_t toleranceUlps;
};

// The processor's settings: signed exponential, then tanh.
const StageCase defaultPathCases[] = {
    { 1.0f, 0.761594176f, 1 },
    { -1.0f, -0.761594176f, 1 },
    { 0.5f, 0.360569745f, 1 },
    { 0.0f, 0.0f, 0 },
    { 3.0f, 1.0f, 0 },
    { -3.0f, -1.0f, 0 },
    { -0.2f, -0.128142878f, 1 },
};

juce::AudioBuffer<float> makeBuffer (int numChannels, const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (numChannels, static_cast<int> (samples.size()));

    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < samples.size(); ++i)
            buffer.setSample (channel, static_cast<int> (i), samples[i]);

    return buffer;
}

std::vector<float> rampSamples (int numSamples)
{
    std::vector<float> samples;

    for (int i = 0; i < numSamples; ++i)
        samples.push_back (-2.0f + 4.0f * static_cast<float> (i) / static_cast<float> (numSamples));

    return samples;
}

void processInPlace (DisotrtionEffect& stage, juce::AudioBuffer<float>& buffer, bool bypassed = false)
{
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    context.isBypassed = bypassed;
    stage.process (context);
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::bit_cast<std::uint32_t> (a.getSample (channel, i)) != std::bit_cast<std::uint32_t> (b.getSample (channel, i)))
                return false;

    return true;
}

TEST (DisotrtionEffect, DefaultSettingsShapeThenClipEverySample)
{
    DriveSettings settings;
    DisotrtionEffect stage (&settings);
    stage.prepare ({ 44100.0, 16, 2 });

    std::vector<float> inputs;

    for (const auto& row : defaultPathCases)
        inputs.push_back (row.input);

    auto buffer = makeBuffer (2, inputs);
    processInPlace (stage, buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < std::size (defaultPathCases); ++i)
        {
            const auto& row = defaultPathCases[i];
            SCOPED_TRACE (testing::Message() << "channel " << channel << " input " << row.input);
            EXPECT_TRUE (isCloseInUlps (buffer.getSample (channel, static_cast<int> (i)), row.expected, row.toleranceUlps));
        }
}

TEST (DisotrtionEffect, BypassedContextLeavesTheBlockUntouched)
{
    DriveSettings settings;
    DisotrtionEffect stage (&settings);
    stage.prepare ({ 44100.0, 64, 2 });

    const auto original = makeBuffer (2, rampSamples (64));
    auto buffer = original;
    processInPlace (stage, buffer, true);

    EXPECT_TRUE (sameSamples (buffer, original));
}

TEST (DisotrtionEffect, EmptyBlocksLeaveTheDataUntouched)
{
    struct EmptyShape
    {
        size_t numChannels;
        size_t numSamples;
    };

    const EmptyShape shapes[] = { { 0, 0 }, { 0, 32 }, { 2, 0 } };

    DriveSettings settings;
    DisotrtionEffect stage (&settings);
    stage.prepare ({ 44100.0, 32, 2 });

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (testing::Message() << shape.numChannels << " channels, " << shape.numSamples << " samples");
        const auto original = makeBuffer (2, rampSamples (32));
        auto buffer = original;

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), shape.numChannels, shape.numSamples);
        stage.process (juce::dsp::ProcessContextReplacing<float> (block));

        EXPECT_TRUE (sameSamples (buffer, original));
    }
}

TEST (DisotrtionEffect, ResetBetweenBlocksChangesNothing)
{
    DriveSettings settings;
    DisotrtionEffect resetStage (&settings);
    DisotrtionEffect plainStage (&settings);
    resetStage.prepare ({ 44100.0, 64, 2 });
    plainStage.prepare ({ 44100.0, 64, 2 });

    for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
    {
        auto withReset = makeBuffer (2, rampSamples (64));
        auto withoutReset = withReset;

        processInPlace (resetStage, withReset);
        resetStage.reset();
        processInPlace (plainStage, withoutReset);

        EXPECT_TRUE (sameSamples (withReset, withoutReset)) << "block " << blockIndex;
    }
}

TEST (DisotrtionEffect, SelectionChangesOnlyAtTheNextPrepare)
{
    DriveSettings settings;
    DisotrtionEffect stage (&settings);
    stage.prepare ({ 44100.0, 1, 1 });

    // Full-wave rectifier, then the normalised exponential clipper: -1 would become exactly +1.
    settings.shaperIndex = 6.0f;
    settings.clipperIndex = 3.0f;

    auto beforePrepare = makeBuffer (1, { -1.0f });
    processInPlace (stage, beforePrepare);
    EXPECT_TRUE (isCloseInUlps (beforePrepare.getSample (0, 0), -0.761594176f, 1));

    stage.prepare ({ 44100.0, 1, 1 });
    auto afterPrepare = makeBuffer (1, { -1.0f });
    processInPlace (stage, afterPrepare);
    EXPECT_EQ (afterPrepare.getSample (0, 0), 1.0f);
}

TEST (DisotrtionEffect, ProcessTouchesNoHeapWithAnyCurvePair)
{
    DriveSettings settings;
    DisotrtionEffect stage (&settings);
    auto buffer = makeBuffer (2, rampSamples (512));

    for (int shaper = 0; shaper < 9; ++shaper)
        for (int clipper = 0; clipper < 4; ++clipper)
        {
            SCOPED_TRACE (testing::Message() << "shaper " << shaper << " clipper " << clipper);
            settings.shaperIndex = static_cast<float> (shaper);
            settings.clipperIndex = static_cast<float> (clipper);
            stage.prepare ({ 44100.0, 512, 2 });

            juce::dsp::AudioBlock<float> block (buffer);
            const juce::dsp::ProcessContextReplacing<float> context (block);

            const ScopedAllocationCounter counter;
            stage.process (context);
            const auto allocations = counter.getNumAllocations();
            const auto deallocations = counter.getNumDeallocations();

            EXPECT_EQ (allocations, 0u);
            EXPECT_EQ (deallocations, 0u);
        }
}
} // namespace
