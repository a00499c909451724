#include "ImpulseResampler.h"

#include "convolver/Avx2Copies.h"

#include <cmath>
#include <numeric>
#include <numbers>
#include <optional>
#include <vector>

// Clang would fuse each multiply and add where the processor has the instruction (arm64), and the
// weights and sums would then differ from machine to machine.
#if defined(__clang__)
 #pragma STDC FP_CONTRACT OFF
#endif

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

// Whole rates meet in a period found with integers, which hold rates up to this with room to spare.
constexpr double largestWholeRate = 1 << 30;

// A polyphase filter whose weights would take more memory than this (8 MiB) works out every
// output's weights anew instead, as at a ratio of no short period.
constexpr size_t mostPolyphaseWeights = 1 << 20;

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

const std::vector<double>& kernelTable()
{
    static const auto table = makeKernelTable();
    return table;
}

/** The sum of count weighted samples. Its partial sums run in lanes, each adding every lanes-th
    product, and meet in halves at the end: the lanes fill the processor's vector registers and no
    sum waits long for the one before it, and the order, written here rather than left to the
    compiler, keeps the result the same on every platform and at every vector width. */
#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((always_inline))
#endif
inline double weightedSumLoop (const double* __restrict weights, const float* __restrict samples, int count) noexcept
{
    constexpr int lanes = 8;
    double partial[lanes] = {};
    int k = 0;
    for (; k + lanes <= count; k += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += weights[k + lane] * (double) samples[k + lane];
    for (int lane = 0; k + lane < count; ++lane)
        partial[lane] += weights[k + lane] * (double) samples[k + lane];

    for (int width = lanes / 2; width > 0; width /= 2)
        for (int lane = 0; lane < width; ++lane)
            partial[lane] += partial[lane + width];
    return partial[0];
}

using WeightedSum = double (*) (const double*, const float*, int) noexcept;

double weightedSumPortable (const double* weights, const float* samples, int count) noexcept
{
    return weightedSumLoop (weights, samples, count);
}

// The sums run in an AVX2 copy where the processor has it (Avx2Copies.h).
#if MAROVINE_AVX2_COPIES
MAROVINE_COMPILED_FOR_AVX2 double weightedSumAvx2 (const double* weights, const float* samples, int count) noexcept
{
    return weightedSumLoop (weights, samples, count);
}

WeightedSum fastestWeightedSum() { return Avx2Copies::available() ? weightedSumAvx2 : weightedSumPortable; }
#else
WeightedSum fastestWeightedSum() { return weightedSumPortable; }
#endif

/** Room for the most source samples one output weighs between these rates. */
size_t tapsBetween (double sourceRate, double targetRate)
{
    return (size_t) std::ceil (2.0 * ImpulseResampler::kernelHalfWidth (sourceRate, targetRate)) + 2;
}

/** What every output sample of one resampling shares, and the output it writes.

    Thread: the one that resamples. */
class Resampling
{
public:
    Resampling (const juce::AudioBuffer<float>& sourceToRead, double sourceRate, double targetRate)
        : source (sourceToRead),
          scale (std::min (sourceRate, targetRate) / sourceRate),
          step (sourceRate / targetRate),
          reach (ImpulseResampler::kernelHalfWidth (sourceRate, targetRate)),
          taps (tapsBetween (sourceRate, targetRate)),
          result (source.getNumChannels(), std::max (1, juce::roundToInt (source.getNumSamples() / step))),
          ownWeights (taps),
          weightedSum (fastestWeightedSum())
    {
    }

    int getLength() const noexcept { return result.getNumSamples(); }
    size_t getTaps() const noexcept { return taps; }

    /** Output sample n's time, in source samples. */
    double timeOf (int n) const noexcept { return n * step; }

    /** The weights of the source samples first to last around a time, in source samples. Distances
        become distances in lower-rate samples through the scale; the scale also keeps the gain at
        one when the kernel spans more than one source sample. */
    void weigh (double time, int first, int last, double* weights) const
    {
        const auto& table = kernelTable();
        for (int k = first; k <= last; ++k)
        {
            const auto position = std::abs (time - k) * scale * tablePointsPerSample;
            const auto index = (size_t) position;
            const auto fraction = position - (double) index;
            weights[k - first] = scale * (table[index] + fraction * (table[index + 1] - table[index]));
        }
    }

    /** The first and last source samples the kernel reaches from a time, the source's ends aside. */
    std::pair<int, int> reachedFrom (double time) const
    {
        return { (int) std::ceil (time - reach), (int) std::floor (time + reach) };
    }

    /** Output sample n, from count source samples on from first with these weights. */
    void write (int n, int first, int count, const double* weights)
    {
        for (int channel = 0; channel < result.getNumChannels(); ++channel)
            result.setSample (channel, n, (float) weightedSum (weights, source.getReadPointer (channel) + first, count));
    }

    /** Output sample n with weights of its own, its kernel cut short at the source's ends. */
    void writeWeighingAnew (int n)
    {
        const auto time = timeOf (n);
        const auto [reachedFirst, reachedLast] = reachedFrom (time);
        const auto first = std::max (0, reachedFirst);
        const auto last = std::min (source.getNumSamples() - 1, reachedLast);
        weigh (time, first, last, ownWeights.data());
        write (n, first, last - first + 1, ownWeights.data());
    }

    juce::AudioBuffer<float> takeResult() { return std::move (result); }

private:
    const juce::AudioBuffer<float>& source;
    const double scale, step, reach;
    const size_t taps; // room for the most source samples one output weighs
    juce::AudioBuffer<float> result;
    std::vector<double> ownWeights; // writeWeighingAnew's, one output's at a time
    const WeightedSum weightedSum;
};

/** Between whole rates, output n + outputs falls where output n fell, sourceSamples later. */
struct Period
{
    int outputs = 0, sourceSamples = 0;
};

std::optional<Period> shortPeriod (double sourceRate, double targetRate)
{
    const auto isWhole = [] (double rate) { return rate == std::round (rate) && rate >= 1.0 && rate <= largestWholeRate; };
    if (! isWhole (sourceRate) || ! isWhole (targetRate))
        return {};
    const auto divisor = std::gcd ((juce::int64) sourceRate, (juce::int64) targetRate);
    const Period period { (int) ((juce::int64) targetRate / divisor), (int) ((juce::int64) sourceRate / divisor) };
    if ((size_t) period.outputs * tapsBetween (sourceRate, targetRate) > mostPolyphaseWeights)
        return {};
    return period;
}

/** Every output weighs its source samples with the weights of its place in the period, worked out
    once; only the first and last outputs, whose kernels the ends of the source cut short, weigh
    anew. */
juce::AudioBuffer<float> resampleInPeriods (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate, Period period)
{
    Resampling resampling (source, sourceRate, targetRate);
    const auto taps = resampling.getTaps();

    struct Phase
    {
        int firstOffset = 0, count = 0; // first source sample relative to the period's start
    };
    std::vector<Phase> phases ((size_t) period.outputs);
    std::vector<double> phaseWeights ((size_t) period.outputs * taps);
    for (int p = 0; p < period.outputs; ++p)
    {
        const auto time = resampling.timeOf (p);
        const auto [first, last] = resampling.reachedFrom (time);
        phases[(size_t) p] = { first, last - first + 1 };
        resampling.weigh (time, first, last, phaseWeights.data() + (size_t) p * taps);
    }

    const auto numSource = source.getNumSamples();
    for (int n = 0; n < resampling.getLength(); ++n)
    {
        const auto p = n % period.outputs;
        const auto& phase = phases[(size_t) p];
        const auto first = (n / period.outputs) * period.sourceSamples + phase.firstOffset;
        if (first < 0 || first + phase.count > numSource)
            resampling.writeWeighingAnew (n);
        else
            resampling.write (n, first, phase.count, phaseWeights.data() + (size_t) p * taps);
    }
    return resampling.takeResult();
}
} // namespace

namespace ImpulseResampler
{
double kernelHalfWidth (double sourceRate, double targetRate)
{
    return halfWidth * sourceRate / std::min (sourceRate, targetRate);
}

int polyphaseKernels (double sourceRate, double targetRate)
{
    const auto period = sourceRate == targetRate ? std::nullopt : shortPeriod (sourceRate, targetRate);
    return period ? period->outputs : 0;
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate)
{
    if (sourceRate == targetRate)
        return source;
    if (const auto period = shortPeriod (sourceRate, targetRate))
        return resampleInPeriods (source, sourceRate, targetRate, *period);
    return resampleAtAnyRatio (source, sourceRate, targetRate);
}

juce::AudioBuffer<float> resampleAtAnyRatio (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate)
{
    Resampling resampling (source, sourceRate, targetRate);
    for (int n = 0; n < resampling.getLength(); ++n)
        resampling.writeWeighingAnew (n);
    return resampling.takeResult();
}
} // namespace ImpulseResampler
