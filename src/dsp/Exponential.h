#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

/** e to a power and the hyperbolic tangent, computed by the project's own code so that every system
    gets the same value at the same speed: the C libraries differ (MinGW's runtime takes about fifteen
    times glibc's time for a powf), and the drive's curves run them at every oversampled sample.

    Thread: any; pure functions, no state. */
namespace Exponential
{
namespace detail
{
// 2^(j/64) for j = 0..63, each the double nearest the exact value.
inline constexpr std::array<double, 64> powersOfTwo {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0
};
} // namespace detail

/** e^t in double, within about one unit in the last place: t is split into (64 m + j) ln 2 / 64 + r with
    |r| <= ln 2 / 128; 2^(j/64) comes from the table, e^r from its Taylor series to the 5th power
    (whose remainder lies below 2^-54 there) and m goes into the exponent. Where a float result is 0 or
    infinite t is clamped to a point still beyond, and a NaN stays NaN. */
inline double exp (double t) noexcept
{
    if (std::isnan (t))
        return t;

    // e^-110 rounds to float's 0, e^90 to its infinity.
    t = std::clamp (t, -110.0, 90.0);

    // ln 2 / 64 in two parts: the upper one has few enough bits that k times it is exact.
    constexpr double stepUpper = 0x1.62e42fee00000p-7, stepLower = 0x1.a39ef35793c76p-39;
    constexpr double stepsPerUnit = 0x1.71547652b82fep+6; // 64 / ln 2
    // Adding 1.5 * 2^52 rounds to the nearest whole number without a library call.
    constexpr double rounder = 0x1.8p52;
    const auto k = (t * stepsPerUnit + rounder) - rounder;
    const auto r = (t - k * stepUpper) - k * stepLower;

    const auto series = 1.0 + r * (1.0 + r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));

    // k lies in -10157..8310: its low six bits pick the table's entry, the rest is a power of two
    // built in the exponent field, inside double's normal range.
    const auto steps = static_cast<std::int64_t> (k);
    const auto twoToM = std::bit_cast<double> (static_cast<std::uint64_t> ((steps >> 6) + 1023) << 52);
    return series * detail::powersOfTwo[static_cast<std::size_t> (steps & 63)] * twoToM;
}

/** tanh x in double, within a few units in the last place: near 0 from its Taylor series to the 9th
    power (whose remainder lies below 2^-60 of the value for |x| < 0.02), elsewhere as
    (1 - e^-2|x|) / (1 + e^-2|x|) with the sign of x. A NaN stays NaN. */
inline double tanh (double x) noexcept
{
    const auto magnitude = std::abs (x);
    if (magnitude < 0.02)
    {
        const auto square = x * x;
        return x * (1.0 + square * (-1.0 / 3.0 + square * (2.0 / 15.0 + square * (-17.0 / 315.0 + square * (62.0 / 2835.0)))));
    }

    const auto decayed = exp (-2.0 * magnitude);
    const auto result = (1.0 - decayed) / (1.0 + decayed);
    return x < 0.0 ? -result : result;
}
} // namespace Exponential
