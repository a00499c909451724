/*
 * Computes the raw signals of a synthetic reverberation: seeded noise, early reflections of a
 * box-shaped room, a frequency-dependent decay, and the chirps of a spring. For a room, the
 * caller's noise, for instance one channel of diffusePairNoise, goes into reflections, which
 * blends it with image sources; applyBandDecay then adds the absorption that reflections leaves
 * out. The spring loop and the dispersion chain stand apart and draw no random numbers. Random
 * carries state from call to call, so the output depends on the seed and on the exact order of the
 * draws.
 */
#include "Synthesis.h"

#include "../analysis/Biquad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace marovine::impulses
{
using namespace marovine::dsp;

// The increment is forced odd, which the generator needs for its full period of 2^64. State starts
// at 0, so the first step sets it to the increment; the seed is then added and the second step
// mixes it in.
Random::Random (std::uint64_t seed) : increment ((seed << 1u) | 1u)
{
    next();
    state += seed;
    next();
}

std::uint32_t Random::next() noexcept
{
    // The output is taken from the state before the step, whose top five bits choose a rotation of
    // 0 to 31.
    const auto old = state;
    state = old * 6364136223846793005ull + increment;
    const auto xorShifted = static_cast<std::uint32_t> (((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t> (old >> 59u);
    // The mask turns a left shift of 32, undefined for a 32-bit value, into a shift of 0 when the
    // rotation is 0.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

double Random::uniform() noexcept
{
    // 27 high and 26 low bits form a 53-bit integer, as much as a double holds exactly. Adding 1
    // before dividing by 2^53 moves the range off zero, so gaussian can take the logarithm. The
    // high part must be drawn first to keep the sequence.
    const auto high = static_cast<std::uint64_t> (next() >> 5u);
    const auto low = static_cast<std::uint64_t> (next() >> 6u);
    return static_cast<double> ((high << 26u) + low + 1u) / 9007199254740992.0;
}

double Random::gaussian() noexcept
{
    // Box-Muller turns two uniform values into two independent normal ones. The sine half is kept
    // for the next call, so every second call draws nothing.
    if (hasSpare)
    {
        hasSpare = false;
        return spare;
    }
    // Radius and angle are separate statements so that their draws happen in a fixed order. The
    // smallest uniform value, 2^-53, bounds the radius at about 8.6.
    const auto radius = std::sqrt (-2.0 * std::log (uniform()));
    const auto angle = 2.0 * std::numbers::pi * uniform();
    spare = radius * std::sin (angle);
    hasSpare = true;
    return radius * std::cos (angle);
}

namespace
{
double bandEdge (int k) // between band k - 1 and band k, k = 1 .. numBands - 1
{
    // Edges lie half an octave from the band centres: k = 1 gives 1000 * 2^-3.5 = 88.4 Hz, k = 8
    // gives 11314 Hz.
    return 1000.0 * std::pow (2.0, k - 4.5);
}

Signal filtered (Cascade filter, const Signal& x)
{
    auto y = x;
    filter.processInPlace (y);
    return y;
}
} // namespace

Signal applyBandDecay (const Signal& excitation, const BandValues& t60, const BandValues& gainsDb,
                       double timeOffset, double sampleRate)
{
    Signal out (excitation.size(), 0.0);
    // Bands are peeled off from the bottom: at each edge the low-pass output becomes the band and
    // the high-pass output goes on to the next turn. The ninth band is whatever remains.
    auto rest = excitation;
    for (int b = 0; b < numBands; ++b)
    {
        Signal band;
        if (b < numBands - 1)
        {
            band = filtered (linkwitzRiley (FilterKind::lowPass, bandEdge (b + 1), sampleRate), rest);
            rest = filtered (linkwitzRiley (FilterKind::highPass, bandEdge (b + 1), sampleRate), rest);
        }
        else
        {
            band = rest;
        }

        // Lower bands pass the all-passes of the edges above them, so the bands sum in phase.
        Cascade alignment;
        // Band b has already been through edge b + 1, so the list starts at b + 2. Band 0 gets
        // seven all-passes (edges 2 to 8), bands 7 and 8 get none.
        for (int k = b + 2; k < numBands; ++k)
            alignment.append (linkwitzRiley (FilterKind::allPass, bandEdge (k), sampleRate));
        alignment.processInPlace (band);

        const auto gain = std::pow (10.0, gainsDb[static_cast<size_t> (b)] / 20.0);
        // At t = T60 the factor is exp(-3 ln 10) = 0.001, which is -60 dB. The time offset counts
        // as decay already past: 0.1 s at a T60 of 2 s starts the band 3 dB down.
        const auto rate = 3.0 * std::numbers::ln10 / t60[static_cast<size_t> (b)];
        for (size_t n = 0; n < band.size(); ++n)
            out[n] += band[n] * gain * std::exp (-rate * (timeOffset + static_cast<double> (n) / sampleRate));
    }
    return out;
}

std::array<Signal, 2> diffusePairNoise (int length, double coherenceFrequency, double sampleRate, Random& random)
{
    // Low-pass and high-pass of this order have squared magnitudes that add up to 1 at the same
    // cutoff, and their inputs are independent, so each channel keeps unit variance. Each channel
    // needs its own high-pass because the filters carry memory.
    auto lowShared = butterworth (FilterKind::lowPass, 2, coherenceFrequency, sampleRate);
    std::array highOwn { butterworth (FilterKind::highPass, 2, coherenceFrequency, sampleRate),
                         butterworth (FilterKind::highPass, 2, coherenceFrequency, sampleRate) };

    std::array<Signal, 2> noise { Signal (static_cast<size_t> (length)), Signal (static_cast<size_t> (length)) };
    for (size_t n = 0; n < static_cast<size_t> (length); ++n)
    {
        // Three normal values are drawn per frame: shared, first channel, second channel. Another
        // order would change the output for a given seed.
        const auto shared = lowShared.process (random.gaussian());
        for (size_t ch = 0; ch < 2; ++ch)
            noise[ch][n] = shared + highOwn[ch].process (random.gaussian());
    }
    return noise;
}

namespace
{
// One mirrored copy of the source; order counts its wall hits, and 0 is the direct path.
struct Image
{
    double distance = 0.0;
    int order = 0;
};

double distanceBetween (const Point& a, const Point& b)
{
    return std::sqrt ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

/** Allen & Berkley's lattice: per axis, image index n and mirror flag u give the coordinate
    2 n L + (1 - 2u) s and |n - u| hits on the wall at 0 plus |n| on the wall at L. */
std::vector<Image> imageSources (const ReverberantRoom& room, const Point& receiver, double maxDistance)
{
    const auto& box = room.box;
    // Images repeat every 2 * size along an axis, and the extra 1 covers where source and receiver
    // stand inside the box. For 50 m and a 10 m side: ceil(2.5) + 1 = 4, so the index runs from -4
    // to 4.
    const auto range = [&] (double size) { return static_cast<int> (std::ceil (maxDistance / (2.0 * size))) + 1; };
    const int nxMax = range (box.length), nyMax = range (box.width), nzMax = range (box.height);

    std::vector<Image> images;
    for (int nx = -nxMax; nx <= nxMax; ++nx)
        for (int u = 0; u < 2; ++u)
            for (int ny = -nyMax; ny <= nyMax; ++ny)
                for (int v = 0; v < 2; ++v)
                    for (int nz = -nzMax; nz <= nzMax; ++nz)
                        for (int w = 0; w < 2; ++w)
                        {
                            const auto floorHits = std::abs (nz - w);
                            // With an absorbing floor just two vertical cases survive: nz = 0, w =
                            // 0 (no vertical hit) and nz = 1, w = 1 (one ceiling hit).
                            if (box.absorbingFloor && floorHits > 0)
                                continue;

                            const Point image { 2.0 * nx * box.length + (1 - 2 * u) * room.source.x,
                                                2.0 * ny * box.width + (1 - 2 * v) * room.source.y,
                                                2.0 * nz * box.height + (1 - 2 * w) * room.source.z };
                            const auto d = distanceBetween (image, receiver);
                            if (d <= maxDistance)
                                images.push_back ({ d, std::abs (nx - u) + std::abs (nx) + std::abs (ny - v) + std::abs (ny) + floorHits + std::abs (nz) });
                        }
    return images;
}

} // namespace

void addImpulse (Signal& x, double position, double amplitude)
{
    const auto whole = std::floor (position);
    // At a whole position the sinc would be 0 / 0 at its centre and zero at the other taps, so one
    // sample is added instead. Positions outside the signal add nothing.
    if (position - whole == 0.0)
    {
        if (whole >= 0.0 && whole < static_cast<double> (x.size()))
            x[static_cast<size_t> (whole)] += amplitude;
        return;
    }

    constexpr int halfTaps = 16;
    // Position 10.25 reaches indices -5 to 26, at offsets -15.25 to 15.75. Offsets stay below 16.5
    // in size, so the window does not reach zero, and taps outside the signal are skipped while
    // the rest still count.
    for (int k = -halfTaps + 1; k <= halfTaps; ++k)
    {
        const auto index = whole + k;
        if (index < 0.0 || index >= static_cast<double> (x.size()))
            continue;
        const auto offset = index - position;
        const auto sinc = std::sin (std::numbers::pi * offset) / (std::numbers::pi * offset);
        const auto window = 0.5 + 0.5 * std::cos (std::numbers::pi * offset / (halfTaps + 0.5));
        x[static_cast<size_t> (index)] += amplitude * sinc * window;
    }
}

void removeDc (Signal& x, double sampleRate)
{
    butterworth (FilterKind::highPass, 2, 15.0, sampleRate).processInPlace (x);
}

double directDistance (const ReverberantRoom& room, const Point& receiver)
{
    return distanceBetween (room.source, receiver);
}

Signal reflections (const ReverberantRoom& room, const Point& receiver, const Signal& diffuse,
                       double startTime, double sampleRate, Random& random)
{
    const auto c = room.speedOfSound;
    const auto direct = directDistance (room, receiver);

    double firstReflection = std::numeric_limits<double>::max();
    // A single bounce is at most twice one box dimension longer than the direct path, so this
    // radius is sure to include a first reflection for a source and receiver inside the box.
    for (const auto& image : imageSources (room, receiver, direct + 2.0 * (room.box.length + room.box.width + room.box.height)))
        if (image.order > 0)
            firstReflection = std::min (firstReflection, image.distance);
    const auto t1 = firstReflection / c;

    // Specular share of the reflected energy: all of it at the first reflection, then handed over to
    // the diffuse field as scattering accumulates.
    const auto specularShare = [&] (double t) { return t <= t1 ? 1.0 : std::exp (-(t - t1) / room.scatteringTime); };
    // After ten time constants the specular share is exp(-10), an amplitude factor of about 0.007,
    // and later images are not listed.
    const auto lastSpecular = t1 + 10.0 * room.scatteringTime;

    Signal x (diffuse.size(), 0.0);
    for (const auto& image : imageSources (room, receiver, lastSpecular * c))
    {
        if (image.order == 0)
            continue;
        // One normal value is drawn per reflected image, so the loop order in imageSources is part
        // of the result. A jitter of 0.02 m at order 4 gives a deviation of 0.04 m.
        const auto d = image.distance + room.positionJitter * std::sqrt (static_cast<double> (image.order)) * random.gaussian();
        const auto t = d / c;
        // The share is an energy, hence the square root; 1 / d is the spherical spreading. Images
        // arriving before startTime get a negative position, where addImpulse drops the taps that
        // fall before sample 0.
        addImpulse (x, (t - startTime) * sampleRate, std::sqrt (specularShare (t)) / d);
    }

    const auto volume = room.box.length * room.box.width * room.box.height;
    // Image density grows with t squared while the energy of each falls with it, so their power is
    // constant. Dividing by the sample rate makes it a per-sample variance: 1000 cubic metres at
    // 343 m/s and 44100 Hz give 0.0000977, an amplitude of about 0.0099.
    const auto reflectionPower = 4.0 * std::numbers::pi * c / (volume * sampleRate);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto t = startTime + static_cast<double> (n) / sampleRate;
        if (t > t1)
            x[n] += std::sqrt (reflectionPower * (1.0 - specularShare (t))) * diffuse[n];
    }
    return x;
}

Signal springResponse (const SpringLine& line, int length, double sampleRate)
{
    const auto a = line.coefficient;
    // Group delay in samples of one all-pass stage at omega radians per sample. With a = -0.6 and
    // a stretch of 4 it is 16 samples at 0 Hz and 1 sample at theta = pi.
    const auto stageDelay = [&] (double omega)
    {
        const auto theta = line.stretch * omega;
        return line.stretch * (1.0 - a * a) / (1.0 + 2.0 * a * std::cos (theta) + a * a);
    };
    const auto loopSamples = line.delaySamples + line.stages * stageDelay (2.0 * std::numbers::pi * line.referenceFrequency / sampleRate);
    // Spreads 60 dB over t60 in steps of one round trip: 2205 samples at 44100 Hz with a t60 of 3
    // s give 10^-0.05 = 0.891, or -1 dB. The loss in the damping filter comes on top.
    const auto feedback = std::pow (10.0, -3.0 * loopSamples / (sampleRate * line.t60));

    // Stretch and delaySamples must be at least 1, since both serve as buffer sizes and as
    // divisors of the index wrap.
    const auto k = static_cast<size_t> (line.stretch);
    std::vector<Signal> inputs (static_cast<size_t> (line.stages), Signal (k, 0.0));
    std::vector<Signal> outputs (static_cast<size_t> (line.stages), Signal (k, 0.0));
    Signal loop (static_cast<size_t> (line.delaySamples), 0.0);
    auto damping = butterworth (FilterKind::lowPass, 2, 4800.0, sampleRate);

    Signal out (static_cast<size_t> (length), 0.0);
    size_t tap = 0, slot = 0;
    for (size_t n = 0; n < out.size(); ++n)
    {
        auto v = (n == 0 ? 1.0 : 0.0) + feedback * loop[slot];
        for (size_t s = 0; s < inputs.size(); ++s)
        {
            // Each slot is read before it is overwritten, so it holds the stage's input and output
            // from k samples ago. One index serves all stages because they share the same delay
            // length.
            const auto y = a * v + inputs[s][tap] - a * outputs[s][tap];
            inputs[s][tap] = v;
            outputs[s][tap] = y;
            v = y;
        }
        // The low-pass sits inside the loop, so each round trip dulls the sound further. The
        // line's gain is applied outside the loop and leaves the decay unchanged.
        v = damping.process (v);
        loop[slot] = v;
        out[n] = line.gain * v;
        tap = (tap + 1) % k;
        slot = (slot + 1) % loop.size();
    }
    return out;
}

void disperse (Signal& x, int stages, double coefficient)
{
    // Same recursion as in springResponse, with a one-sample delay and no feedback loop around the
    // chain. The coefficient must stay between -1 and 1 for it to die away, and whatever is
    // delayed past the end of x is cut off.
    std::vector<double> lastIn (static_cast<size_t> (stages), 0.0), lastOut (static_cast<size_t> (stages), 0.0);
    for (auto& sample : x)
    {
        auto v = sample;
        for (size_t s = 0; s < lastIn.size(); ++s)
        {
            const auto y = coefficient * v + lastIn[s] - coefficient * lastOut[s];
            lastIn[s] = v;
            lastOut[s] = y;
            v = y;
        }
        sample = v;
    }
}
} // namespace marovine::impulses
