// The impulse-response resampler at the host rates a user meets, up, down and at a ratio of no
// small integers: tones inside the band come out at their frequency, level and time with nothing
// beside them, the pass band is flat up to its edge, tones above the new Nyquist frequency do not
// come out, a decaying noise keeps its decay time and its octave-band energies, the output keeps
// the source's length in time, and the polyphase filter gives what weighing every output anew
// gives.
#include "dsp/ImpulseResampler.h"

#include "../tools/analysis/RoomAcoustics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace marovine::acoustics;

struct RateCase
{
    const char* label;
    double from, to;
    bool hasShortPeriod; // whole rates whose ratio reduces to small numbers

    double lowerNyquist() const { return 0.5 * std::min (from, to); }
};

void PrintTo (const RateCase& c, std::ostream* os) { *os << c.label; }

const RateCase rateCases[] = {
    { "From44k1To48k", 44100.0, 48000.0, true },
    { "From48kTo44k1", 48000.0, 44100.0, true },
    { "From44k1To96k", 44100.0, 96000.0, true },
    { "From96kTo44k1", 96000.0, 44100.0, true },
    { "From96kTo48k", 96000.0, 48000.0, true },
    { "From88k2To44k1", 88200.0, 44100.0, true },
    { "From48kTo96k", 48000.0, 96000.0, true },
    { "From192kTo48k", 192000.0, 48000.0, true },
    { "From44k1ToSquareRootOfTwoTimesAsFast", 44100.0, 44100.0 * std::numbers::sqrt2, false },
    { "From48kAtSize137Percent", 48000.0 / 1.37, 48000.0, false },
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
    double delaySamples; // how late the tone comes, in samples of its rate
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
    // a sin (wt) + b cos (wt) is the tone sin (w (t - delay)) when tan (w delay) = -b / a.
    const auto delay = -std::atan2 (b, a) / (2.0 * std::numbers::pi * frequency / rate);
    return { std::hypot (a, b), std::sqrt (residual / (end - margin)), delay };
}

int outputMargin (const RateCase& c)
{
    return (int) std::ceil (ImpulseResampler::kernelHalfWidth (c.from, c.to) * c.to / c.from) + 1;
}

std::vector<double> toVector (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// White noise under an exponential decay of 0.8 s to -60 dB, a fixed seed, each channel its own.
juce::AudioBuffer<float> decayingNoise (double rate, int channels = 1)
{
    constexpr double t60 = 0.8;
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (channels, juce::roundToInt (1.2 * rate));
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (float) ((2.0 * random.nextDouble() - 1.0) * std::pow (10.0, -3.0 * i / (rate * t60))));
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

// As flat as the header promises: every tone of the band within 0.0001 dB of its level.
TEST_P (ImpulseResamplerTest, PassBandIsFlatUpToItsEdge)
{
    const auto& c = GetParam();
    double lowestDb = 1000.0, highestDb = -1000.0;
    for (const auto share : { 0.02, 0.2, 0.4, 0.6, 0.8, 0.9 })
    {
        const auto frequency = share * c.lowerNyquist();
        const auto fit = fitSine (ImpulseResampler::resample (sine (frequency, c.from, 0.25), c.from, c.to), frequency, c.to, outputMargin (c));
        const auto levelDb = toDb (fit.amplitude / 0.5);
        lowestDb = std::min (lowestDb, levelDb);
        highestDb = std::max (highestDb, levelDb);
    }
    EXPECT_LT (highestDb - lowestDb, 1.0e-4);
    EXPECT_LT (std::max (std::abs (lowestDb), std::abs (highestDb)), 1.0e-4);
    RecordProperty ("passBandRippleDb", std::to_string (highestDb - lowestDb));
}

// The output's first sample stands at the time of the source's first: no latency, whichever filter
// the ratio takes, and the buffer lasts as long as the source.
TEST_P (ImpulseResamplerTest, KeepsTheSourcesTimeAndLength)
{
    const auto& c = GetParam();
    const auto frequency = 0.5 * c.lowerNyquist();
    const auto fit = fitSine (ImpulseResampler::resample (sine (frequency, c.from, 0.25), c.from, c.to), frequency, c.to, outputMargin (c));
    EXPECT_LT (std::abs (fit.delaySamples), 1.0e-6);
    RecordProperty ("delaySamples", juce::String (fit.delaySamples, 2, true).toStdString());

    for (const auto sourceLength : { 1, 2, 3, 100, 4801, 48001 })
    {
        SCOPED_TRACE (std::to_string (sourceLength) + " source samples");
        const juce::AudioBuffer<float> source (2, sourceLength);
        const auto output = ImpulseResampler::resample (source, c.from, c.to);
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), std::max (1, juce::roundToInt (sourceLength * c.to / c.from)));
    }
}

// Both ways of weighing must agree wherever the polyphase filter can run, in every channel, the
// ends of the source included; a ratio of no short period always weighs anew.
TEST_P (ImpulseResamplerTest, PolyphaseFilterAgreesWithWeighingEveryOutputAnew)
{
    const auto& c = GetParam();
    ASSERT_EQ (ImpulseResampler::polyphaseKernels (c.from, c.to) > 0, c.hasShortPeriod);
    if (! c.hasShortPeriod)
        return;

    const auto source = decayingNoise (c.from, 4);
    const auto polyphase = ImpulseResampler::resample (source, c.from, c.to);
    const auto anew = ImpulseResampler::resampleAtAnyRatio (source, c.from, c.to);
    ASSERT_EQ (polyphase.getNumSamples(), anew.getNumSamples());
    ASSERT_EQ (polyphase.getNumChannels(), anew.getNumChannels());
    double largestDifference = 0.0;
    for (int channel = 0; channel < anew.getNumChannels(); ++channel)
        for (int i = 0; i < anew.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, (double) std::abs (polyphase.getSample (channel, i) - anew.getSample (channel, i)));
    // A few float roundings of samples that peak near one.
    EXPECT_LT (largestDifference, 1.0e-6);
    RecordProperty ("largestDifference", juce::String (largestDifference, 2, true).toStdString());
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
        { 96000.0, 48000.0, 24000.0 },
        { 96000.0, 48000.0, 30000.0 },
        { 96000.0, 48000.0, 47000.0 },
        { 88200.0, 44100.0, 22050.0 },
        { 88200.0, 44100.0, 40000.0 },
        { 192000.0, 48000.0, 24000.0 },
        { 192000.0, 48000.0, 60000.0 },
        { 192000.0, 48000.0, 95000.0 },
        { 96000.0, 96000.0 / std::numbers::sqrt2, 40000.0 },
    };
    double weakestRejectionDb = 1000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to) + " Hz, a tone at " + std::to_string (c.frequency));
        const auto output = ImpulseResampler::resample (sine (c.frequency, c.from, 0.5), c.from, c.to);
        const auto margin = outputMargin ({ "", c.from, c.to, false });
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
