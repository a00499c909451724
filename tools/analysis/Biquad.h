#pragma once

#include <cmath>
#include <numbers>
#include <vector>

/** Second-order IIR sections in double precision. The impulse-response generator and the acoustic
    analysis share them, so what is synthesised and what is measured go through identical filters.

    Thread: any; each object belongs to one caller. */
namespace marovine::dsp
{
enum class FilterKind
{
    lowPass,
    highPass,
    allPass
};

struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** Bilinear-transform section with the cut-off prewarped, so complementary designs at one
    frequency stay exactly complementary after discretisation. */
inline Biquad makeBiquad (FilterKind kind, double frequency, double q, double sampleRate)
{
    const auto w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const auto cosW = std::cos (w0);
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto a0 = 1.0 + alpha;

    Biquad s;
    switch (kind)
    {
        case FilterKind::lowPass:
            s.b0 = (1.0 - cosW) * 0.5 / a0;
            s.b1 = (1.0 - cosW) / a0;
            s.b2 = s.b0;
            break;
        case FilterKind::highPass:
            s.b0 = (1.0 + cosW) * 0.5 / a0;
            s.b1 = -(1.0 + cosW) / a0;
            s.b2 = s.b0;
            break;
        case FilterKind::allPass:
            s.b0 = (1.0 - alpha) / a0;
            s.b1 = -2.0 * cosW / a0;
            s.b2 = 1.0;
            break;
    }
    s.a1 = -2.0 * cosW / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

struct Cascade
{
    std::vector<Biquad> sections;

    double process (double x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }

    void processInPlace (std::vector<double>& samples) noexcept
    {
        for (auto& x : samples)
            x = process (x);
    }

    void append (const Cascade& other) { sections.insert (sections.end(), other.sections.begin(), other.sections.end()); }
};

/** Butterworth low- or high-pass of an even order, as cascaded sections. */
inline Cascade butterworth (FilterKind kind, int order, double frequency, double sampleRate)
{
    Cascade c;
    for (int k = 1; k <= order / 2; ++k)
    {
        const auto q = 1.0 / (2.0 * std::cos ((2.0 * k - 1.0) * std::numbers::pi / (2.0 * order)));
        c.sections.push_back (makeBiquad (kind, frequency, q, sampleRate));
    }
    return c;
}

/** One Linkwitz-Riley (4th order) band edge: low and high halves sum to the matching all-pass. */
inline Cascade linkwitzRiley (FilterKind kind, double frequency, double sampleRate)
{
    if (kind == FilterKind::allPass)
        return { { makeBiquad (FilterKind::allPass, frequency, std::numbers::sqrt2 / 2.0, sampleRate) } };

    const auto half = butterworth (kind, 2, frequency, sampleRate);
    auto c = half;
    c.append (half);
    return c;
}
} // namespace marovine::dsp
