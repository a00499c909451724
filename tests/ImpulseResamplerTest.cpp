// The impulse-response resampler at the host rates a user meets, up, down and at a ratio of no
// small integers: tones inside the band come out at their frequency and level with nothing beside
// them, tones above the new Nyquist frequency do not come out, and a decaying noise keeps its decay
// time and its octave-band energies.
#include "dsp/ImpulseResampler.h"

#include "../tools/analysis/RoomAcoustics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace marovine::acoustics;

struct RateCase
{
    const char* label;
    double from, to;

    double lowerNyquist() const { return 0.5 * std::min (from, to); }
};

const RateCase rateCases[] = {
    { "From44k1To48k", 44100.0, 48000.0 },
    { "From44k1To96k", 44100.0, 96000.0 },
    { "From96kTo44k1", 96000.0, 44100.0 },
    { "From44k1ToSquareRootOfTwoTimesAsFast", 44100.0, 44100.0 * std::numbers::sqrt2 },
};

juce::AudioBuffer<float> sine (double frequency, double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (1, juce::roundToInt (seconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * std::numbers::pi * frequency * i / rate)));
    return buffer;
}

struct SineFit
{
    double amplitude, residualRms;
};

// Least-squares sine and cosine of exactly this frequency over the samples that the kernel saw
// whole (the edges of a tone that starts and stops at once are broadband); the residual is
// everything else in the output, at any frequency.
SineFit fitSine (const juce::AudioBuffer<float>& buffer, double frequency, double rate, int margin)
{
    const auto* y = buffer.getReadPointer (0);
    const auto end = buffer.getNumSamples() - margin;
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (int i = margin; i < end; ++i)
    {
        const auto phase = 2.0 * std::numbers::pi * frequency * i / rate;
        const auto s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    const auto determinant = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / determinant, b = (yc * ss - ys * sc) / determinant;

    double residual = 0.0;
    for (int i = margin; i < end; ++i)
    {
        const auto phase = 2.0 * std::numbers::pi * frequency * i / rate;
        const auto error = y[i] - a * std::sin (phase) - b * std::cos (phase);
        residual += error * error;
    }
    return { std::hypot (a, b), std::sqrt (residual / (end - margin)) };
}

int outputMargin (const RateCase& c)
{
    return (int) std::ceil (ImpulseResampler::kernelHalfWidth (c.from, c.to) * c.to / c.from) + 1;
}

std::vector<double> toVector (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// White noise under an exponential decay of 0.8 s to -60 dB, a fixed seed.
juce::AudioBuffer<float> decayingNoise (double rate)
{
    constexpr double t60 = 0.8;
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (1, juce::roundToInt (1.2 * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) ((2.0 * random.nextDouble() - 1.0) * std::pow (10.0, -3.0 * i / (rate * t60))));
    return buffer;
}

// Energy per second of audio, so that buffers at different rates compare.
double bandEnergyDb (const std::vector<double>& x, double centre, double rate)
{
    double energy = 0.0;
    for (const auto sample : octaveBand (x, centre, rate))
        energy += sample * sample;
    return 10.0 * std::log10 (energy / rate);
}

class ImpulseResamplerTest : public testing::TestWithParam<RateCase>
{
};

TEST_P (ImpulseResamplerTest, TonesInsideTheBandKeepTheirFrequencyAndLevelWithNothingBeside)
{
    const auto& c = GetParam();
    for (const auto frequency : { 1000.0, 0.9 * c.lowerNyquist() })
    {
        SCOPED_TRACE (std::to_string (frequency) + " Hz");
        const auto output = ImpulseResampler::resample (sine (frequency, c.from, 0.5), c.from, c.to);
        ASSERT_EQ (output.getNumSamples(), juce::roundToInt (0.5 * c.to));

        const auto fit = fitSine (output, frequency, c.to, outputMargin (c));
        const auto levelErrorDb = toDb (fit.amplitude / 0.5);
        const auto residualDb = toDb (fit.residualRms / (0.5 / std::numbers::sqrt2));
        EXPECT_LT (std::abs (levelErrorDb), 0.01);
        // A tone shifted in frequency, or any image of it, would be left over here.
        EXPECT_LT (residualDb, -90.0);
        RecordProperty ("levelErrorDbAt" + std::to_string ((int) frequency), std::to_string (levelErrorDb));
        RecordProperty ("residualDbAt" + std::to_string ((int) frequency), std::to_string (residualDb));
    }
}

TEST_P (ImpulseResamplerTest, DecayingNoiseKeepsItsDecayTimeAndOctaveBandEnergies)
{
    const auto& c = GetParam();
    const auto source = decayingNoise (c.from);
    const auto output = ImpulseResampler::resample (source, c.from, c.to);

    const auto before = toVector (source), after = toVector (output);
    const auto t60Before = decayTime (schroederDecayDb (before, 0), c.from, -5.0, -35.0);
    const auto t60After = decayTime (schroederDecayDb (after, 0), c.to, -5.0, -35.0);
    EXPECT_NEAR (t60After / t60Before, 1.0, 0.02);
    RecordProperty ("decayTimeErrorPercent", std::to_string (100.0 * (t60After / t60Before - 1.0)));

    double largestBandErrorDb = 0.0;
    for (const auto centre : octaveCentres)
    {
        if (centre * std::numbers::sqrt2 >= 0.9 * c.lowerNyquist())
            continue;
        const auto errorDb = bandEnergyDb (after, centre, c.to) - bandEnergyDb (before, centre, c.from);
        EXPECT_LT (std::abs (errorDb), 0.5) << centre << " Hz";
        largestBandErrorDb = std::max (largestBandErrorDb, std::abs (errorDb));
    }
    RecordProperty ("largestOctaveBandErrorDb", std::to_string (largestBandErrorDb));
}

INSTANTIATE_TEST_SUITE_P (Rates, ImpulseResamplerTest, testing::ValuesIn (rateCases),
                          [] (const testing::TestParamInfo<RateCase>& param) { return std::string (param.param.label); });

struct StopBandCase
{
    double from, to, frequency;
};

// Only a higher source rate can hold what the new rate cannot; going up, the images of the
// band's tones are the stop band's work, and the residual above measures them.
TEST (ImpulseResamplerTest, TonesAboveTheNewNyquistFrequencyAreRejectedBy90Db)
{
    const StopBandCase cases[] = {
        { 96000.0, 44100.0, 22050.0 },
        { 96000.0, 44100.0, 24000.0 },
        { 96000.0, 44100.0, 47000.0 },
        { 48000.0, 44100.0, 22300.0 },
        { 96000.0, 48000.0, 30000.0 },
    };
    double weakestRejectionDb = 1000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to) + " Hz, a tone at " + std::to_string (c.frequency));
        const auto output = ImpulseResampler::resample (sine (c.frequency, c.from, 0.5), c.from, c.to);
        const auto margin = outputMargin ({ "", c.from, c.to });
        const auto rms = output.getRMSLevel (0, margin, output.getNumSamples() - 2 * margin);
        const auto rejectionDb = -toDb (rms / (0.5 / std::numbers::sqrt2));
        EXPECT_GT (rejectionDb, 90.0);
        weakestRejectionDb = std::min (weakestRejectionDb, rejectionDb);
    }
    RecordProperty ("weakestRejectionDb", std::to_string (weakestRejectionDb));
}

TEST (ImpulseResamplerTest, SameRateGivesTheSamplesBack)
{
    const auto source = decayingNoise (48000.0);
    const auto output = ImpulseResampler::resample (source, 48000.0, 48000.0);
    ASSERT_EQ (output.getNumSamples(), source.getNumSamples());
    for (int i = 0; i < source.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), source.getSample (0, i));
}
} // namespace
