#include "WaveShaper.h"

#include "Exponential.h"

#include <cmath>

namespace
{
// The float nearest to e raised to a power (the exact power, rounded to float), not e itself: the
// curves' exact values depend on it.
constexpr float epsilon = 2.7182817f;
constexpr float epsilonMinusOne = epsilon - 1.0f;
constexpr double logOfEpsilon = 0.99999996963214; // ln 2.71828174591064453125

float power (float y)
{
    return static_cast<float> (Exponential::exp (logOfEpsilon * y));
}

float fastTanh (float y)
{
    return juce::dsp::FastMathApproximations::tanh (y);
}

float signedExponential (float x)
{
    const auto raised = power (std::abs (x));
    return x > 0.0f ? (raised - 1.0f) / epsilonMinusOne
                    : (1.0f - raised) / epsilonMinusOne;
}

float exponentialRise (float x)
{
    return (epsilon - power (1.0f - x)) / epsilonMinusOne;
}

float signedSquare (float x)
{
    return static_cast<float> (static_cast<double> (x) * x * (x < 0.0f ? -1.0 : 1.0));
}

float cube (float x)
{
    return static_cast<float> (std::pow (static_cast<double> (x), 3.0));
}

float hardClip (float x)
{
    if (std::abs (x) > 0.5f)
        return x < 0.0f ? -0.5f : 0.5f;

    return x;
}

float halfWaveRectify (float x)
{
    return (std::abs (x) + x) * 0.5f;
}

float fullWaveRectify (float x)
{
    return std::abs (x);
}

float square (float x)
{
    return x * x;
}

float rootOfMagnitude (float x)
{
    return std::sqrt (std::abs (x));
}

// The parametric clippers test x >= 0, so a NaN sample takes the negative-half formula.
float asymmetricFastTanh (float x, float b, float c)
{
    if (x >= 0.0f)
        return fastTanh (b * x) / fastTanh (b);

    return c * fastTanh (b * x / c) / fastTanh (b / c);
}

float hyperbolicTangent (float x)
{
    return static_cast<float> (Exponential::tanh (x));
}

// Only the powers and their sums with 1 are single precision; the rest runs in double.
float asymmetricLogistic (float x, float b, float c)
{
    if (x >= 0.0f)
        return static_cast<float> (2.0 / (1.0f + power (-b * x)) - 1.0);

    const auto atX = 2.0 / (1.0f + power (-b * x / c)) - 1.0;
    const auto atMinusOne = 2.0 / (1.0f + power (-b / c)) - 1.0;
    return static_cast<float> (c * atX / atMinusOne);
}

float asymmetricExponential (float x, float b, float c)
{
    if (x >= 0.0f)
        return (1.0f - power (-std::abs (b * x))) / (1.0f - power (-b));

    return -c * (1.0f - power (-std::abs (b * x / c))) / (1.0f - power (-b / c));
}

std::array<WaveshaperFx::Curve, 9> makeShapers()
{
    return { signedExponential, exponentialRise, signedSquare,    cube,           hardClip,
             halfWaveRectify,   fullWaveRectify, square,          rootOfMagnitude };
}
} // namespace

WaveshaperFx::WaveshaperFx (const DriveSettings* driveSettings)
    : waveShapers (makeShapers()),
      clipers (makeClippers()),
      settings (driveSettings)
{
}

void WaveshaperFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    selectedShaper = static_cast<int> (settings->shaperIndex);
    selectedClipper = static_cast<int> (settings->clipperIndex);
}

std::array<WaveshaperFx::Curve, 4> WaveshaperFx::makeClippers() const
{
    // The parametric entries read the settings at each call, never a copy taken here.
    return { [this] (float x) { return asymmetricFastTanh (x, settings->drive, settings->asymmetry); },
             hyperbolicTangent,
             [this] (float x) { return asymmetricLogistic (x, settings->drive, settings->asymmetry); },
             [this] (float x) { return asymmetricExponential (x, settings->drive, settings->asymmetry); } };
}
