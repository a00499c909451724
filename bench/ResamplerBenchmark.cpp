// What preparing a user's long response at the host rate takes in the band-limited resampler: a
// 30 s file from 96 to 48 kHz in four channels, from 44.1 to 48 kHz in two, and at a ratio of no
// short period (a 48 kHz file at size 137 %, played at 48 kHz), each against the resampler as it
// was before its polyphase filter and its vector-wide sums, kept here alone as the measured
// reference, and how far the two outputs lie apart.
#include "dsp/ImpulseResampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <numeric>
#include <numbers>
#include <vector>

namespace
{
// The reference: every output sample a scalar sum in double, channel by channel, over weights that
// between whole rates of a period up to 4096 outputs are worked out once per place in the period.
namespace reference
{
    constexpr double stopBandRejectionDb = 110.0;
    constexpr double passBandEdge = 0.9 * 0.5;
    constexpr double stopBandEdge = 0.5;
    constexpr double cutoff = 0.5 * (passBandEdge + stopBandEdge);
    constexpr double kaiserBeta = 0.1102 * (stopBandRejectionDb - 8.7);
    const double halfWidth = 0.5 * (stopBandRejectionDb - 7.95) / (2.285 * 2.0 * std::numbers::pi * (stopBandEdge - passBandEdge));
    constexpr int tablePointsPerSample = 2048;

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; term > 1.0e-17 * sum; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    std::vector<double> makeKernelTable()
    {
        const auto points = (size_t) std::ceil (halfWidth * tablePointsPerSample) + 2;
        std::vector<double> table (points);
        const auto windowScale = 1.0 / besselI0 (kaiserBeta);
        for (size_t i = 0; i < points; ++i)
        {
            const auto distance = (double) i / tablePointsPerSample;
            const auto x = distance / halfWidth;
            if (x >= 1.0)
                continue;
            const auto phase = 2.0 * std::numbers::pi * cutoff * distance;
            const auto sinc = i == 0 ? 1.0 : std::sin (phase) / phase;
            table[i] = 2.0 * cutoff * sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - x * x)) * windowScale;
        }
        return table;
    }

    juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate)
    {
        static const auto table = makeKernelTable();

        const auto scale = std::min (sourceRate, targetRate) / sourceRate;
        const auto step = sourceRate / targetRate;
        const auto reach = halfWidth * sourceRate / std::min (sourceRate, targetRate);
        const auto numSource = source.getNumSamples();
        const auto numChannels = source.getNumChannels();
        const auto length = std::max (1, juce::roundToInt (numSource / step));
        const auto taps = (size_t) std::ceil (2.0 * reach) + 2;

        const auto weigh = [&] (double time, int first, int last, double* weights)
        {
            for (int k = first; k <= last; ++k)
            {
                const auto position = std::abs (time - k) * scale * tablePointsPerSample;
                const auto index = (size_t) position;
                const auto fraction = position - (double) index;
                weights[k - first] = scale * (table[index] + fraction * (table[index + 1] - table[index]));
            }
        };

        const auto wholeRates = sourceRate == std::round (sourceRate) && targetRate == std::round (targetRate);
        const auto divisor = wholeRates ? std::gcd ((juce::int64) sourceRate, (juce::int64) targetRate) : 1;
        const auto period = wholeRates ? (int) ((juce::int64) targetRate / divisor) : 0;
        const auto sourcePerPeriod = wholeRates ? (int) ((juce::int64) sourceRate / divisor) : 0;
        constexpr int longestPeriod = 4096;
        const auto usePhases = wholeRates && period <= longestPeriod;

        struct Phase
        {
            int firstOffset = 0, count = 0;
        };
        std::vector<Phase> phases (usePhases ? (size_t) period : 0);
        std::vector<double> phaseWeights (usePhases ? (size_t) period * taps : 0);
        for (int p = 0; p < (int) phases.size(); ++p)
        {
            const auto time = p * step;
            const auto first = (int) std::ceil (time - reach);
            const auto last = (int) std::floor (time + reach);
            phases[(size_t) p] = { first, last - first + 1 };
            weigh (time, first, last, phaseWeights.data() + (size_t) p * taps);
        }

        juce::AudioBuffer<float> result (numChannels, length);
        std::vector<double> weights (taps);
        for (int n = 0; n < length; ++n)
        {
            const auto time = n * step;
            int first = 0, last = -1;
            const double* w = nullptr;
            if (usePhases)
            {
                const auto& phase = phases[(size_t) (n % period)];
                first = (n / period) * sourcePerPeriod + phase.firstOffset;
                last = first + phase.count - 1;
                w = phaseWeights.data() + (size_t) (n % period) * taps;
            }
            if (w == nullptr || first < 0 || last >= numSource)
            {
                first = std::max (0, (int) std::ceil (time - reach));
                last = std::min (numSource - 1, (int) std::floor (time + reach));
                weigh (time, first, last, weights.data());
                w = weights.data();
            }

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* samples = source.getReadPointer (channel) + first;
                double sum = 0.0;
                for (int k = 0; k <= last - first; ++k)
                    sum += w[k] * samples[k];
                result.setSample (channel, n, (float) sum);
            }
        }
        return result;
    }
} // namespace reference

struct ResamplerCase
{
    double sourceRate, targetRate;
    int channels;
};

constexpr double fileSeconds = 30.0;

const ResamplerCase resamplerCases[] = {
    { 96000.0, 48000.0, 4 },
    { 44100.0, 48000.0, 2 },
    { 48000.0 / 1.37, 48000.0, 2 },
};

// A long hall's worth of noise, falling by 60 dB over the file, so that no sample is denormal.
const juce::AudioBuffer<float>& sourceFor (int caseIndex)
{
    static std::map<int, juce::AudioBuffer<float>> sources;
    auto& source = sources[caseIndex];
    if (source.getNumSamples() == 0)
    {
        const auto& c = resamplerCases[caseIndex];
        juce::Random random (11);
        source.setSize (c.channels, juce::roundToInt (fileSeconds * c.sourceRate));
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (channel, i, (float) ((2.0 * random.nextDouble() - 1.0) * std::pow (10.0, -3.0 * i / (c.sourceRate * fileSeconds))));
    }
    return source;
}

// The largest difference between the shipped output and the reference's, in shares of the
// reference's peak; worked out once per case, outside the timed loops.
double largestDifferenceFor (int caseIndex)
{
    static std::map<int, double> differences;
    if (const auto found = differences.find (caseIndex); found != differences.end())
        return found->second;

    const auto& c = resamplerCases[caseIndex];
    const auto& source = sourceFor (caseIndex);
    const auto shipped = ImpulseResampler::resample (source, c.sourceRate, c.targetRate);
    const auto before = reference::resample (source, c.sourceRate, c.targetRate);
    double largest = 0.0, peak = 0.0;
    for (int channel = 0; channel < before.getNumChannels(); ++channel)
        for (int i = 0; i < before.getNumSamples(); ++i)
        {
            peak = std::max (peak, (double) std::abs (before.getSample (channel, i)));
            largest = std::max (largest, (double) std::abs (shipped.getSample (channel, i) - before.getSample (channel, i)));
        }
    return differences[caseIndex] = largest / peak;
}

// Arguments: the case, and 1 for the shipped resampler or 0 for the reference.
void BM_Resample (benchmark::State& state)
{
    const auto caseIndex = (int) state.range (0);
    const auto shipped = state.range (1) == 1;
    const auto& c = resamplerCases[caseIndex];
    const auto& source = sourceFor (caseIndex);
    for (auto _ : state)
    {
        auto output = shipped ? ImpulseResampler::resample (source, c.sourceRate, c.targetRate)
                              : reference::resample (source, c.sourceRate, c.targetRate);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    state.counters["seconds"] = fileSeconds;
    state.counters["sourceRate"] = c.sourceRate;
    state.counters["targetRate"] = c.targetRate;
    state.counters["channels"] = c.channels;
    state.counters["polyphaseKernels"] = shipped ? ImpulseResampler::polyphaseKernels (c.sourceRate, c.targetRate) : 0;
    state.counters["largestDifference"] = largestDifferenceFor (caseIndex);
}

void resamplerArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "case", "shipped" })->Iterations (1)->Unit (benchmark::kMillisecond);
    for (int caseIndex = 0; caseIndex < (int) std::size (resamplerCases); ++caseIndex)
        for (const auto shipped : { 0, 1 })
            benchmark->Args ({ caseIndex, shipped });
}

BENCHMARK (BM_Resample)->Apply (resamplerArguments);
} // namespace
