#pragma once

#include "Biquad.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

/** Room-acoustic measures of an impulse response (after ISO 3382-1 and Abel & Huang's echo density),
    shared by marovine-analyse and the tests so both measure with the same code. Header-only so a
    test program can use it without linking the tool.

    Thread: any; everything here is pure functions on the caller's data. */
namespace marovine::acoustics
{
inline constexpr std::array<double, 7> octaveCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

inline constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

struct Recording
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::String formatName;
    std::vector<std::vector<double>> channels;
};

/** Decodes any WAV or AIFF/AIFF-C file; no value when the file cannot be read. */
inline std::optional<Recording> readRecording (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    const auto frames = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), frames);
    if (! reader->read (&buffer, 0, frames, 0, true, true))
        return std::nullopt;

    Recording r;
    r.sampleRate = reader->sampleRate;
    r.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    r.formatName = reader->getFormatName();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        r.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + frames);
    return r;
}

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-30)); }

inline double peakOf (const std::vector<double>& x, size_t from = 0)
{
    double peak = 0.0;
    for (auto i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

inline double meanOf (const std::vector<double>& x)
{
    return x.empty() ? 0.0 : std::accumulate (x.begin(), x.end(), 0.0) / static_cast<double> (x.size());
}

/** ISO 3382's start of the response: the first sample within 20 dB of the peak. */
inline size_t onsetIndex (const std::vector<double>& x)
{
    const auto threshold = peakOf (x) * 0.1;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) >= threshold)
            return i;
    return 0;
}

/** Octave band around a centre: 4th-order Butterworth edges at centre / sqrt 2 and centre * sqrt 2,
    run over the time-reversed signal so the filter's own ringing does not lengthen short decays. */
inline std::vector<double> octaveBand (const std::vector<double>& x, double centre, double sampleRate)
{
    using namespace marovine::dsp;
    auto filter = butterworth (FilterKind::highPass, 4, centre / std::numbers::sqrt2, sampleRate);
    filter.append (butterworth (FilterKind::lowPass, 4, centre * std::numbers::sqrt2, sampleRate));

    std::vector<double> y (x.rbegin(), x.rend());
    filter.processInPlace (y);
    std::reverse (y.begin(), y.end());
    return y;
}

/** Schroeder's backward-integrated energy decay from a start sample, in dB re its start. */
inline std::vector<double> schroederDecayDb (const std::vector<double>& x, size_t start)
{
    std::vector<double> decay (x.size() - std::min (start, x.size()));
    double energy = 0.0;
    for (auto i = decay.size(); i-- > 0;)
    {
        energy += x[start + i] * x[start + i];
        decay[i] = energy;
    }
    const auto total = decay.empty() ? 0.0 : decay.front();
    for (auto& d : decay)
        d = total > 0.0 ? 10.0 * std::log10 (std::max (d / total, 1.0e-30)) : -300.0;
    return decay;
}

/** Decay time extrapolated to 60 dB from a least-squares line over [fromDb, toDb] of a decay curve;
    not measured when the curve never falls that far. */
inline double decayTime (const std::vector<double>& decayDb, double sampleRate, double fromDb, double toDb)
{
    const auto first = std::find_if (decayDb.begin(), decayDb.end(), [=] (double d) { return d <= fromDb; });
    const auto last = std::find_if (first, decayDb.end(), [=] (double d) { return d <= toDb; });
    if (last == decayDb.end() || std::distance (first, last) < 2)
        return notMeasured;

    double n = 0.0, sumT = 0.0, sumD = 0.0, sumTT = 0.0, sumTD = 0.0;
    for (auto it = first; it != last; ++it)
    {
        const auto t = static_cast<double> (std::distance (decayDb.begin(), it)) / sampleRate;
        n += 1.0;
        sumT += t;
        sumD += *it;
        sumTT += t * t;
        sumTD += t * *it;
    }
    const auto slope = (n * sumTD - sumT * sumD) / (n * sumTT - sumT * sumT);
    return slope < 0.0 ? -60.0 / slope : notMeasured;
}

/** Early-to-late energy ratio with an 80 ms boundary, in dB. */
inline double clarityC80 (const std::vector<double>& x, size_t start, double sampleRate)
{
    const auto boundary = std::min (x.size(), start + static_cast<size_t> (0.08 * sampleRate));
    double early = 0.0, late = 0.0;
    for (auto i = start; i < x.size(); ++i)
        (i < boundary ? early : late) += x[i] * x[i];
    return late > 0.0 ? 10.0 * std::log10 (early / late) : notMeasured;
}

/** Abel & Huang's normalised echo density over a 20 ms Hann window, stepped by 1 ms: the time after
    the start at which it first reaches 1, that is when the response has become as dense as noise. */
inline double echoDensityTime (const std::vector<double>& x, size_t start, double sampleRate)
{
    const auto half = static_cast<long> (0.01 * sampleRate);
    const auto step = static_cast<long> (0.001 * sampleRate);
    const auto size = static_cast<long> (x.size());
    const auto gaussianShare = std::erfc (1.0 / std::numbers::sqrt2);

    for (auto centre = static_cast<long> (start) + half; centre + half < size; centre += step)
    {
        double weights = 0.0, power = 0.0;
        for (long k = -half; k <= half; ++k)
        {
            const auto w = 0.5 + 0.5 * std::cos (std::numbers::pi * static_cast<double> (k) / static_cast<double> (half + 1));
            weights += w;
            power += w * x[static_cast<size_t> (centre + k)] * x[static_cast<size_t> (centre + k)];
        }
        const auto sigma = std::sqrt (power / weights);
        if (sigma <= 0.0)
            continue;

        double outside = 0.0;
        for (long k = -half; k <= half; ++k)
            if (std::abs (x[static_cast<size_t> (centre + k)]) > sigma)
                outside += 0.5 + 0.5 * std::cos (std::numbers::pi * static_cast<double> (k) / static_cast<double> (half + 1));

        if (outside / weights / gaussianShare >= 1.0)
            return static_cast<double> (centre - static_cast<long> (start)) / sampleRate;
    }
    return notMeasured;
}

/** Time from the direct sound (the peak) to the first later arrival within thresholdDb of it,
    skipping the direct sound's own first millisecond. */
inline double firstReflectionDelay (const std::vector<double>& x, double sampleRate, double thresholdDb = -20.0)
{
    const auto direct = static_cast<size_t> (std::distance (x.begin(), std::max_element (x.begin(), x.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); })));
    const auto threshold = std::abs (x[direct]) * std::pow (10.0, thresholdDb / 20.0);
    for (auto i = direct + static_cast<size_t> (0.001 * sampleRate); i < x.size(); ++i)
        if (std::abs (x[i]) >= threshold)
            return static_cast<double> (i - direct) / sampleRate;
    return notMeasured;
}

/** Normalised correlation of two channels from a time after the start of the earlier one. */
inline double lateCorrelation (const std::vector<double>& a, const std::vector<double>& b, double sampleRate, double fromSeconds = 0.08)
{
    const auto start = std::min (onsetIndex (a), onsetIndex (b)) + static_cast<size_t> (fromSeconds * sampleRate);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (auto i = start; i < std::min (a.size(), b.size()); ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : notMeasured;
}

struct BandDecay
{
    double centre = 0.0;
    double t30 = notMeasured;
    double edt = notMeasured;
    std::vector<double> decayDb; // from the start of the response
};

struct ChannelReport
{
    double peakDb = 0.0;
    double dcOffset = 0.0;
    double endPeakDb = 0.0; // the last 100 ms
    double c80 = notMeasured;
    double echoDensityTime = notMeasured;
    double firstReflection = notMeasured;
    std::vector<BandDecay> bands;
};

inline ChannelReport analyseChannel (const std::vector<double>& x, double sampleRate)
{
    ChannelReport r;
    const auto start = onsetIndex (x);
    r.peakDb = toDb (peakOf (x));
    r.dcOffset = meanOf (x);
    r.endPeakDb = toDb (peakOf (x, x.size() - std::min (x.size(), static_cast<size_t> (0.1 * sampleRate))));
    r.c80 = clarityC80 (x, start, sampleRate);
    r.echoDensityTime = echoDensityTime (x, start, sampleRate);
    r.firstReflection = firstReflectionDelay (x, sampleRate);

    for (const auto centre : octaveCentres)
    {
        BandDecay band;
        band.centre = centre;
        band.decayDb = schroederDecayDb (octaveBand (x, centre, sampleRate), start);
        band.t30 = decayTime (band.decayDb, sampleRate, -5.0, -35.0);
        band.edt = decayTime (band.decayDb, sampleRate, 0.0, -10.0);
        r.bands.push_back (std::move (band));
    }
    return r;
}
} // namespace marovine::acoustics
