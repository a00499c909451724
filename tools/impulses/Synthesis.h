#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** Building blocks of the synthetic impulse responses: a portable random source, a shoebox
    image-source model, a band-wise exponential decay of a diffuse field, and a dispersive spring
    loop. Everything is double precision and single-threaded so a run reproduces its output exactly.

    Thread: any; no shared state. */
namespace marovine::impulses
{
using Signal = std::vector<double>;

/** PCG32 (O'Neill's XSH-RR variant); the standard library's distributions differ between
    implementations, so uniform and normal values are derived here. */
class Random
{
public:
    explicit Random (std::uint64_t seed);

    std::uint32_t next() noexcept;
    double uniform() noexcept; // (0, 1]
    double gaussian() noexcept;

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
    double spare = 0.0;
    bool hasSpare = false;
};

/** Octave bands of the decay model, centred 63 Hz to 16 kHz, split by Linkwitz-Riley edges. */
inline constexpr int numBands = 9;
using BandValues = std::array<double, numBands>;

/** Splits a signal into the model's bands (summing back to an all-pass of it), multiplies each band by
    gain * exp(-6.91 t / T60) with t = timeOffset + n / sampleRate, and sums the bands again. */
Signal applyBandDecay (const Signal& excitation, const BandValues& t60, const BandValues& gainsDb,
                       double timeOffset, double sampleRate);

/** Normal noise whose two channels share the band below coherenceFrequency and are independent above
    it, as a diffuse field seen by two spaced microphones; power stays flat across frequency. */
std::array<Signal, 2> diffusePairNoise (int length, double coherenceFrequency, double sampleRate, Random& random);

struct Point
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Shoebox
{
    double length = 0.0, width = 0.0, height = 0.0;
    bool absorbingFloor = false; // an audience area: no specular floor reflections
};

struct ReverberantRoom
{
    Shoebox box;
    Point source;
    double scatteringTime = 0.0; // time constant of the specular-to-diffuse hand-over after the first reflection
    double positionJitter = 0.0; // metres per sqrt(reflection order): walls are never quite flat
    double speedOfSound = 343.0;
};

/** Band-limited impulse at a fractional sample position (Hann-windowed sinc, 32 taps); an exact
    sample position gives a single sample. */
void addImpulse (Signal& x, double position, double amplitude);

/** Second-order high-pass at 15 Hz: no offset, nothing below hearing. */
void removeDc (Signal& x, double sampleRate);

/** Distance of the direct path from source to receiver. */
double directDistance (const ReverberantRoom& room, const Point& receiver);

/** Broadband reflections at one receiver, sample 0 at startTime after emission: image sources with
    spherical spreading, fading out with the scattering time while the diffuse noise (the caller's,
    unit variance) fades in at the statistical reflection power 4 pi c / V. Absorption is left to
    applyBandDecay; the direct sound is not included. */
Signal reflections (const ReverberantRoom& room, const Point& receiver, const Signal& diffuse,
                       double startTime, double sampleRate, Random& random);

struct SpringLine
{
    int delaySamples = 0;
    int stages = 0;       // stretched first-order all-passes in the loop
    int stretch = 0;      // their delay length; the chirps span 0 .. sampleRate / (2 stretch)
    double coefficient = 0.0;
    double t60 = 0.0;     // at referenceFrequency
    double referenceFrequency = 0.0;
    double gain = 1.0;
};

/** Impulse response of a helical spring: a feedback loop through a chain of dispersive all-passes, so
    every round trip returns a chirp (lows last) that smears further on each pass. */
Signal springResponse (const SpringLine& line, int length, double sampleRate);

/** Chain of first-order all-passes: lows lag the highs by a little over stages * (1 - a) / (1 + a). */
void disperse (Signal& x, int stages, double coefficient);
} // namespace marovine::impulses
