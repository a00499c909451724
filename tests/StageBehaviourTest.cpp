// What each stage does to the sound, heard the way a user hears it: through the processor, with
// only the stage under test switched on, its parameters set as a host sets them and audio fed in
// blocks. Every expected output is worked out here from what the stage is made to do.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Settings = std::vector<ProcessorHarness::Setting>;

const double hostRates[] = { 44100.0, 48000.0, 96000.0 };

// Every stage off, full wet at 0 dB, then the given settings, each checked to have landed on its
// value (a value between two steps of its parameter would test something else).
void onlyThese (ProcessorHarness& harness, const Settings& settings)
{
    harness.switchEveryStageOff();
    harness.set (settings);
    for (const auto& [id, value] : settings)
        EXPECT_FLOAT_EQ (harness.get (id), value) << id.toString();
}

int samplesIn (double seconds, double rate) { return (int) std::ceil (seconds * rate); }

// What a delay of a fractional number of samples makes of an impulse when it reads between two
// samples by linear interpolation: the impulse split over the two samples around its exact time.
void addDelayedImpulse (juce::AudioBuffer<float>& buffer, int channel, int at, float height, double delaySamples)
{
    const auto whole = (int) std::floor (delaySamples);
    const auto fraction = (float) (delaySamples - whole);
    buffer.addSample (channel, at + whole, height * (1.0f - fraction));
    if (fraction > 0.0f)
        buffer.addSample (channel, at + whole + 1, height * fraction);
}

constexpr float sineLevel = 0.5f;

// A steady sine in both channels, a quarter period out of step so that the channels differ.
juce::AudioBuffer<float> makeSine (double frequency, double rate, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, sineLevel * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + channel * juce::MathConstants<double>::halfPi));
    return buffer;
}

// Amplitude of the sine of this frequency in one channel over [start, start + length): the
// least-squares fit of a sine and a cosine, which needs no whole number of periods in the window.
double sineAmplitude (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double rate, int start, int length)
{
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        const auto s = std::sin (phase), c = std::cos (phase), y = (double) buffer.getSample (channel, i);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y * s;
        yc += y * c;
    }
    const auto determinant = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / determinant;
    const auto b = (yc * ss - ys * sc) / determinant;
    return std::hypot (a, b);
}

double decibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

// The pre-delay holds the signal back by its time in milliseconds, exactly, at any host rate: where
// that time falls between two samples (1 ms is 44.1 samples at 44.1 kHz) the line reads between
// them. The impulses sit at a block's last and the next block's first sample, and most delays are
// longer than the blocks, so the delayed impulses come out in later blocks than they went in, and
// straddle a block boundary where they fall between two samples.
TEST (StageBehaviourTest, PreDelayHoldsTheSignalBackByItsTimeAtEveryRate)
{
    const int times[] = { 0, 1, 7, 33, 100 }; // milliseconds; 100 is the longest
    const int blockSizes[] = { 32, 100, 512, 4096 };

    for (const auto rate : hostRates)
        for (const auto milliseconds : times)
            for (const auto blockSize : blockSizes)
            {
                SCOPED_TRACE (std::to_string (milliseconds) + " ms at " + std::to_string ((int) rate) + " Hz in blocks of "
                              + std::to_string (blockSize));
                ProcessorHarness harness;
                onlyThese (harness, { { "PreDelayOn", 1 }, { "PreDelay", (float) milliseconds } });
                harness.prepare (rate, blockSize);

                // Silence first, long enough for the time to reach its value however it ramps.
                const auto blocksOfSilence = samplesIn (0.1, rate) / blockSize + 1;
                const auto leftAt = blocksOfSilence * blockSize + blockSize - 1, rightAt = leftAt + 1;
                const auto delaySamples = milliseconds * rate / 1000.0;

                juce::AudioBuffer<float> input (2, rightAt + samplesIn (0.1, rate) + blockSize);
                input.clear();
                input.setSample (0, leftAt, 1.0f);
                input.setSample (1, rightAt, -0.5f);

                juce::AudioBuffer<float> expected (2, input.getNumSamples());
                expected.clear();
                addDelayedImpulse (expected, 0, leftAt, 1.0f, delaySamples);
                addDelayedImpulse (expected, 1, rightAt, -0.5f, delaySamples);

                // The line keeps its delay as a float, whose step at 9600 samples is 0.001 sample.
                const auto output = harness.process (input, blockSize);
                EXPECT_LT (maxDifference (output, expected, 0, output.getNumSamples()), 1.0e-3f);
            }
}

// Both cut filters are Linkwitz-Riley filters of 24 dB per octave: two Butterworth sections, each
// at half power at the cutoff, so a sine there keeps half its amplitude (-6.02 dB). Two octaves
// into the pass band a sine passes unchanged to within 0.1 dB; two octaves into the stop band it
// is down by more than 40 dB (the design gives 48).
TEST (StageBehaviourTest, CutFiltersHalveTheCutoffAndPassAndStopTwoOctavesAway)
{
    struct Filter { const char* name; const char* switchId; const char* cutoffId; bool highPass; float cutoffs[3]; };
    const Filter filters[] = {
        { "high-pass", "HighPassOn", "Highpass", true, { 60.0f, 500.0f, 2000.0f } },
        { "low-pass", "LowPassOn", "Lowpass", false, { 2000.0f, 5000.0f, 18000.0f } },
    };
    const auto atCutoffDb = decibels (0.5);
    constexpr double octavesAway = 2.0;

    // The steady gain of the filter at this frequency, in decibels, in each channel.
    const auto gainsAt = [] (const Filter& filter, float cutoff, double rate, double frequency)
    {
        ProcessorHarness harness;
        onlyThese (harness, { { filter.switchId, 1 }, { filter.cutoffId, cutoff } });
        constexpr int blockSize = 512;
        harness.prepare (rate, blockSize);

        // The filters' start-up ringing is gone well before this, even at the lowest frequency.
        const auto settled = samplesIn (0.3, rate), measured = samplesIn (0.6, rate);
        const auto input = makeSine (frequency, rate, settled + measured);
        const auto output = harness.process (input, blockSize);

        std::vector<double> gains;
        for (int channel = 0; channel < 2; ++channel)
            gains.push_back (decibels (sineAmplitude (output, channel, frequency, rate, settled, measured)
                                       / sineAmplitude (input, channel, frequency, rate, settled, measured)));
        return gains;
    };

    for (const auto& filter : filters)
        for (const auto cutoff : filter.cutoffs)
            for (const auto rate : hostRates)
            {
                const auto far = std::pow (2.0, octavesAway);
                const auto passBand = filter.highPass ? cutoff * far : cutoff / far;
                const auto stopBand = filter.highPass ? cutoff / far : cutoff * far;

                for (const auto gain : gainsAt (filter, cutoff, rate, cutoff))
                    EXPECT_NEAR (gain, atCutoffDb, 0.01) << filter.name << " at " << cutoff << " Hz, " << rate << " Hz: at the cutoff";
                for (const auto gain : gainsAt (filter, cutoff, rate, passBand))
                    EXPECT_NEAR (gain, 0.0, 0.1) << filter.name << " at " << cutoff << " Hz, " << rate << " Hz: pass band, " << passBand << " Hz";
                // Beyond the highest cutoffs there is no room for a stop band below half the rate.
                if (stopBand < 0.49 * rate)
                {
                    for (const auto gain : gainsAt (filter, cutoff, rate, stopBand))
                        EXPECT_LT (gain, -40.0) << filter.name << " at " << cutoff << " Hz, " << rate << " Hz: stop band, " << stopBand << " Hz";
                }
            }
}

// Width keeps the mid, (L + R) / 2, and multiplies the side, (L - R) / 2, by 1 + 4.5 x Width, then
// lowers the whole by 2 dB x Width: at 0 stereo passes as it is, at 1 the side is 5.5 times louder.
// A width set before the audio starts holds from the first sample.
TEST (StageBehaviourTest, WidthKeepsTheMidAndWidensTheSide)
{
    const float widths[] = { 0.0f, 0.25f, 0.5f, 1.0f };
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    for (const auto width : widths)
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        ProcessorHarness harness;
        onlyThese (harness, { { "WidthOn", 1 }, { "Width", width } });
        harness.prepare (rate, blockSize);

        // Two independent noises: a side as loud as the mid.
        const auto input = makeNoise (2, samplesIn (0.5, rate), 0.4f, 17);
        const auto output = harness.process (input, blockSize);

        const auto sideGain = 1.0f + 4.5f * width;
        const auto wholeGain = juce::Decibels::decibelsToGain (-2.0f * width);
        juce::AudioBuffer<float> expected (2, input.getNumSamples());
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto left = input.getSample (0, i), right = input.getSample (1, i);
            const auto mid = 0.5f * (left + right), side = 0.5f * (left - right);
            expected.setSample (0, i, wholeGain * (mid + sideGain * side));
            expected.setSample (1, i, wholeGain * (mid - sideGain * side));
        }
        EXPECT_LT (maxDifference (output, expected, 0, output.getNumSamples()), 1.0e-5f);
    }
}

// The output gain multiplies the signal by its decibels, across its whole range; set while the
// audio runs, it glides there and stays.
TEST (StageBehaviourTest, OutputGainMultipliesByItsDecibels)
{
    const float gainsDb[] = { -18.0f, -6.5f, 0.0f, 18.0f }; // the range's ends, its middle and one between
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    for (const auto gainDb : gainsDb)
    {
        SCOPED_TRACE (std::to_string (gainDb) + " dB");
        ProcessorHarness harness;
        onlyThese (harness, {});
        harness.prepare (rate, blockSize);
        harness.set ("OutGain", gainDb);
        ASSERT_FLOAT_EQ (harness.get ("OutGain"), gainDb);

        const auto input = makeNoise (2, samplesIn (1.0, rate), 0.1f, 23);
        const auto output = harness.process (input, blockSize);
        const auto settled = samplesIn (0.5, rate);

        auto expected = input;
        const auto factor = std::pow (10.0f, gainDb / 20.0f);
        expected.applyGain (factor);
        EXPECT_LT (maxDifference (output, expected, settled, output.getNumSamples() - settled), 1.0e-6f * factor);
    }
}

// The blend mixes the dry input with the wet chain's output in proportion, dry x (1 - Blend) +
// wet x Blend: the two ends are the dry input and the wet chain exactly, and the middle is half of
// each (not the 0.71 of each an equal-power mix would give). The wet chain here is a pre-delay and
// an output gain, so that dry and wet are each recognisable in the mix.
TEST (StageBehaviourTest, BlendMixesDryAndWetInProportion)
{
    const float blends[] = { 0.0f, 0.25f, 0.5f, 1.0f };
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int preDelayMs = 10;
    constexpr float wetGainDb = -6.0f;

    for (const auto blend : blends)
    {
        SCOPED_TRACE ("blend " + std::to_string (blend));
        ProcessorHarness harness;
        onlyThese (harness, { { "PreDelayOn", 1 }, { "PreDelay", (float) preDelayMs }, { "OutGain", wetGainDb }, { "BlendAmount", blend } });
        harness.prepare (rate, blockSize);

        // The blend glides to a new value too: compare only after the first 0.25 s.
        const auto input = makeNoise (2, samplesIn (0.5, rate), 0.5f, 31);
        const auto output = harness.process (input, blockSize);
        const auto settled = samplesIn (0.25, rate);

        const auto delay = (int) (preDelayMs * rate / 1000.0);
        const auto wetGain = juce::Decibels::decibelsToGain (wetGainDb);
        juce::AudioBuffer<float> expected (2, input.getNumSamples());
        expected.clear();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = delay; i < input.getNumSamples(); ++i)
                expected.setSample (channel, i, (1.0f - blend) * input.getSample (channel, i) + blend * wetGain * input.getSample (channel, i - delay));

        const auto difference = maxDifference (output, expected, settled, output.getNumSamples() - settled);
        if (blend == 0.0f)
            EXPECT_EQ (difference, 0.0f) << "a dry blend is the input itself";
        else
            EXPECT_LT (difference, 1.0e-6f);
    }
}
