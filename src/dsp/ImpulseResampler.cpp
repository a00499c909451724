#include "ImpulseResampler.h"

#include <cmath>
#include <numeric>
#include <numbers>
#include <vector>

namespace
{
// Design in samples of the lower rate, whose Nyquist frequency is 0.5 cycles per sample.
constexpr double stopBandRejectionDb = 110.0;
constexpr double passBandEdge = 0.9 * 0.5;
constexpr double stopBandEdge = 0.5;
constexpr double cutoff = 0.5 * (passBandEdge + stopBandEdge);

// Kaiser's formulas for the window's shape and the length that reaches the rejection.
constexpr double kaiserBeta = 0.1102 * (stopBandRejectionDb - 8.7);
const double halfWidth = 0.5 * (stopBandRejectionDb - 7.95) / (2.285 * 2.0 * std::numbers::pi * (stopBandEdge - passBandEdge));

// The kernel is read between table points by linear interpolation; at this spacing its error
// stays below 1e-6 of the peak, under the stop band's floor.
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

/** The windowed sinc at distances 0, 1/tablePointsPerSample, ... lower-rate samples, up to and
    one point past the half width, so that interpolation never reads beyond the end. */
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
} // namespace

namespace ImpulseResampler
{
double kernelHalfWidth (double sourceRate, double targetRate)
{
    return halfWidth * sourceRate / std::min (sourceRate, targetRate);
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate)
{
    if (sourceRate == targetRate)
        return source;

    static const auto table = makeKernelTable();

    // Distances in source samples become distances in lower-rate samples through the scale; the
    // scale also keeps the gain at one when the kernel spans more than one source sample.
    const auto scale = std::min (sourceRate, targetRate) / sourceRate;
    const auto step = sourceRate / targetRate;
    const auto reach = kernelHalfWidth (sourceRate, targetRate);
    const auto numSource = source.getNumSamples();
    const auto numChannels = source.getNumChannels();
    const auto length = std::max (1, juce::roundToInt (numSource / step));
    const auto taps = (size_t) std::ceil (2.0 * reach) + 2;

    // The weights of the source samples around an output time, first to last.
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

    // Between whole rates the output times fall at the same places between source samples every
    // `period` outputs, so those weights are worked out once. Only the first and last outputs,
    // whose kernels the ends of the source cut short, and ratios of too long a period, weigh anew.
    const auto wholeRates = sourceRate == std::round (sourceRate) && targetRate == std::round (targetRate);
    const auto divisor = wholeRates ? std::gcd ((juce::int64) sourceRate, (juce::int64) targetRate) : 1;
    const auto period = wholeRates ? (int) ((juce::int64) targetRate / divisor) : 0;
    const auto sourcePerPeriod = wholeRates ? (int) ((juce::int64) sourceRate / divisor) : 0;
    constexpr int longestPeriod = 4096;
    const auto usePhases = wholeRates && period <= longestPeriod;

    struct Phase
    {
        int firstOffset = 0, count = 0; // first source sample relative to the period's start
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
} // namespace ImpulseResampler
