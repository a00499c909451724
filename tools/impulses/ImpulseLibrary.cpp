#include "ImpulseLibrary.h"

#include "../analysis/Biquad.h"

#include <EmbeddedLists.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovine::impulses
{
using namespace marovine::dsp;

namespace
{
// Rendered past the file's length so that trimming the lead-in still leaves enough.
constexpr double renderMargin = 0.1;

int renderLength (int numFrames, double sampleRate)
{
    return numFrames + static_cast<int> (renderMargin * sampleRate);
}

std::vector<Signal> renderRoomPair (const ReverberantRoom& room, const Point& left, const Point& right,
                                    double coherenceFrequency, const BandValues& t60, const BandValues& gainsDb,
                                    std::uint64_t seed, int numFrames, double sampleRate)
{
    Random random (seed);
    const auto length = renderLength (numFrames, sampleRate);
    const auto diffuse = diffusePairNoise (length, coherenceFrequency, sampleRate, random);
    const auto startTime = std::min (directDistance (room, left), directDistance (room, right)) / room.speedOfSound;

    std::vector<Signal> channels;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto& receiver = ch == 0 ? left : right;
        auto channel = applyBandDecay (reflections (room, receiver, diffuse[ch], startTime, sampleRate, random), t60, gainsDb, startTime, sampleRate);
        removeDc (channel, sampleRate);
        // The direct sound stays a clean impulse: the crossovers of the decay model would smear it.
        const auto direct = directDistance (room, receiver);
        addImpulse (channel, (direct / room.speedOfSound - startTime) * sampleRate, 1.0 / direct);
        channels.push_back (std::move (channel));
    }
    return channels;
}

// An untreated room of about 4 x 5 x 2.7 m, a spaced pair 30 cm apart facing the source.
std::vector<Signal> renderSmallRoom (int numFrames, double sampleRate)
{
    ReverberantRoom room;
    room.box = { 4.0, 5.0, 2.7, false };
    room.source = { 2.6, 1.3, 1.4 };
    room.scatteringTime = 0.015;
    room.positionJitter = 0.02;

    constexpr BandValues t60 { 0.62, 0.58, 0.54, 0.50, 0.50, 0.46, 0.40, 0.32, 0.24 };
    constexpr BandValues flat {};
    return renderRoomPair (room, { 2.45, 3.7, 1.5 }, { 2.75, 3.7, 1.5 }, 300.0, t60, flat, 0x5eed0001, numFrames, sampleRate);
}

// A concert hall of 44 x 20 x 12 m with an audience over the floor, a spaced pair 1.2 m apart in the
// stalls, 20 m from the stage. The ceiling sends the first reflection about 21 ms after the direct sound.
std::vector<Signal> renderHall (int numFrames, double sampleRate)
{
    ReverberantRoom room;
    room.box = { 44.0, 20.0, 12.0, true };
    room.source = { 5.0, 10.0, 1.7 };
    room.scatteringTime = 0.06;
    room.positionJitter = 0.05;

    constexpr BandValues t60 { 3.6, 3.3, 3.0, 2.8, 2.7, 2.4, 1.9, 1.3, 0.8 };
    constexpr BandValues flat {};
    return renderRoomPair (room, { 25.0, 10.6, 3.5 }, { 25.0, 9.4, 3.5 }, 80.0, t60, flat, 0x5eed0004, numFrames, sampleRate);
}

// A steel plate read by two pickups: a diffuse field from the first instant (bending waves leave no
// discrete echoes), a slight lift in the highs, and the highs arriving first.
std::vector<Signal> renderPlate (int numFrames, double sampleRate)
{
    constexpr BandValues t60 { 2.3, 2.25, 2.15, 2.05, 2.0, 1.9, 1.7, 1.45, 1.1 };
    constexpr BandValues gainsDb { -9.0, -5.0, -2.0, 0.0, 0.0, 0.0, 1.0, 2.0, 0.0 };
    constexpr double buildUp = 0.0015;

    Random random (0x5eed0002);
    const auto length = static_cast<size_t> (renderLength (numFrames, sampleRate));
    std::vector<Signal> channels;
    for (int ch = 0; ch < 2; ++ch)
    {
        Signal noise (length);
        for (size_t n = 0; n < length; ++n)
            noise[n] = random.gaussian() * (1.0 - std::exp (-static_cast<double> (n) / (buildUp * sampleRate)));
        auto plate = applyBandDecay (noise, t60, gainsDb, 0.0, sampleRate);
        disperse (plate, 24, -0.45);
        removeDc (plate, sampleRate);
        channels.push_back (std::move (plate));
    }
    return channels;
}

// A tank of two springs of different lengths, each a dispersive loop, plus the diffuse scatter that
// their coils and mounts add; the transducers limit the band to about 100 Hz .. 5 kHz.
std::vector<Signal> renderSpring (int numFrames, double sampleRate)
{
    const auto length = renderLength (numFrames, sampleRate);
    const SpringLine springs[] = {
        { 1900, 60, 5, -0.62, 2.2, 700.0, 1.0 },
        { 2330, 70, 5, -0.58, 2.2, 700.0, 0.7 },
    };

    Signal tank (static_cast<size_t> (length), 0.0);
    for (const auto& spring : springs)
    {
        const auto line = springResponse (spring, length, sampleRate);
        std::transform (tank.begin(), tank.end(), line.begin(), tank.begin(), std::plus<>());
    }

    constexpr BandValues t60 { 2.6, 2.5, 2.4, 2.3, 2.2, 2.0, 1.6, 1.2, 0.8 };
    constexpr BandValues flat {};
    constexpr double scatterBuildUp = 0.03, scatterShare = 0.25;
    double earlyPower = 0.0;
    const auto early = static_cast<size_t> (0.3 * sampleRate);
    for (size_t n = 0; n < early; ++n)
        earlyPower += tank[n] * tank[n] / static_cast<double> (early);

    Random random (0x5eed0003);
    Signal scatter (tank.size());
    for (size_t n = 0; n < scatter.size(); ++n)
        scatter[n] = random.gaussian() * (1.0 - std::exp (-static_cast<double> (n) / (scatterBuildUp * sampleRate)));
    scatter = applyBandDecay (scatter, t60, flat, 0.0, sampleRate);
    const auto scatterGain = scatterShare * std::sqrt (earlyPower);
    for (size_t n = 0; n < tank.size(); ++n)
        tank[n] += scatterGain * scatter[n];

    auto transducers = butterworth (FilterKind::highPass, 4, 100.0, sampleRate);
    transducers.append (butterworth (FilterKind::lowPass, 8, 4600.0, sampleRate));
    transducers.processInPlace (tank);
    return { tank };
}

} // namespace

const std::vector<ImpulseDesign>& impulseLibrary()
{
    constexpr auto& files = EmbeddedLists::impulseResponseFiles;
    static_assert (files.size() == 4, "a design for every impulse response the plug-in embeds");
    static const std::vector<ImpulseDesign> designs {
        { files[0], 2, 73176, 0.3, renderSmallRoom },
        { files[1], 2, 109834, 0.9, renderPlate },
        { files[2], 1, 119921, 0.9, renderSpring },
        { files[3], 2, 176400, 0.9, renderHall },
    };
    return designs;
}

std::vector<Signal> renderImpulse (const ImpulseDesign& design)
{
    constexpr double sampleRate = librarySampleRate;
    auto channels = design.render (design.numFrames, sampleRate);

    // Start at the first sound: anything before it lies more than 80 dB under the peak.
    double peak = 0.0;
    for (const auto& channel : channels)
        for (const auto x : channel)
            peak = std::max (peak, std::abs (x));
    auto start = channels.front().size();
    for (const auto& channel : channels)
    {
        const auto first = std::find_if (channel.begin(), channel.end(), [=] (double x) { return std::abs (x) >= peak * 1.0e-4; });
        start = std::min (start, static_cast<size_t> (std::distance (channel.begin(), first)));
    }

    const auto fadeLength = static_cast<size_t> (design.fadeSeconds * sampleRate);
    const auto frames = static_cast<size_t> (design.numFrames);
    for (auto& channel : channels)
    {
        channel.erase (channel.begin(), channel.begin() + static_cast<std::ptrdiff_t> (start));
        channel.resize (frames, 0.0);
        for (size_t i = 0; i < fadeLength; ++i)
        {
            const auto s = std::sin (0.5 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (fadeLength));
            channel[frames - 1 - i] *= s * s;
        }
    }

    const auto target = std::pow (10.0, -1.0 / 20.0);
    double finalPeak = 0.0;
    for (const auto& channel : channels)
        for (const auto x : channel)
            finalPeak = std::max (finalPeak, std::abs (x));
    for (auto& channel : channels)
        for (auto& x : channel)
            x *= target / finalPeak;
    return channels;
}

Bytes encodeImpulse (const ImpulseDesign& design, const std::vector<Signal>& channels)
{
    return design.fileName.ends_with (".aif") ? encodeAifc24 (channels, librarySampleRate)
                                              : encodeWav24 (channels, librarySampleRate);
}
} // namespace marovine::impulses
