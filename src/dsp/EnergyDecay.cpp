#include "EnergyDecay.h"

#include <algorithm>
#include <optional>

namespace
{
// The slope of the least-squares line through the curve between its first fall to fromDb and its
// first fall to toDb, as a time to fall 60 dB; nothing when it never falls that far.
std::optional<double> extrapolatedDecay (const std::vector<double>& curve, double sampleRate, double fromDb, double toDb)
{
    const auto first = std::find_if (curve.begin(), curve.end(), [=] (double d) { return d <= fromDb; });
    const auto last = std::find_if (first, curve.end(), [=] (double d) { return d <= toDb; });
    if (last == curve.end() || std::distance (first, last) < 2)
        return std::nullopt;

    // Times are taken from the run's middle, which keeps the sums' cancellation small.
    const auto begin = (double) std::distance (curve.begin(), first);
    const auto count = (double) std::distance (first, last);
    const auto middle = begin + (count - 1.0) / 2.0;
    double sumT = 0.0, sumD = 0.0, sumTT = 0.0, sumTD = 0.0;
    for (auto it = first; it != last; ++it)
    {
        const auto t = ((double) std::distance (curve.begin(), it) - middle) / sampleRate;
        sumT += t;
        sumD += *it;
        sumTT += t * t;
        sumTD += t * *it;
    }
    const auto slope = (count * sumTD - sumT * sumD) / (count * sumTT - sumT * sumT);
    return slope < 0.0 ? std::optional<double> (-60.0 / slope) : std::nullopt;
}
} // namespace

namespace EnergyDecay
{
std::vector<double> curveDb (const juce::AudioBuffer<float>& response)
{
    const auto numSamples = (size_t) response.getNumSamples();
    std::vector<double> curve (numSamples);
    double energy = 0.0;
    for (auto i = numSamples; i-- > 0;)
    {
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
        {
            const auto sample = (double) response.getSample (channel, (int) i);
            energy += sample * sample;
        }
        curve[i] = energy;
    }

    const auto total = curve.empty() ? 0.0 : curve.front();
    for (auto& value : curve)
        value = total > 0.0 ? 10.0 * std::log10 (std::max (value / total, 1.0e-30)) : -300.0;
    return curve;
}

double decaySeconds (const juce::AudioBuffer<float>& response, double sampleRate)
{
    const auto curve = curveDb (response);
    if (const auto t30 = extrapolatedDecay (curve, sampleRate, -5.0, -35.0))
        return *t30;
    if (const auto t20 = extrapolatedDecay (curve, sampleRate, -5.0, -25.0))
        return *t20;
    return response.getNumSamples() / sampleRate;
}
} // namespace EnergyDecay
