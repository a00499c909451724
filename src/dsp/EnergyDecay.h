#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** How an impulse response's energy dies away: Schroeder's backward-integrated energy of all its
    channels together, and the decay time read from it as room acoustics reads a T30.

    Thread: any but the audio thread (it allocates). */
namespace EnergyDecay
{
/** At each sample, the energy from there to the end over the whole energy, in dB (0 at the first
    sample; -300 throughout for a silent buffer). */
std::vector<double> curveDb (const juce::AudioBuffer<float>& response);

/** The time the energy takes to fall by 60 dB, extrapolated from a least-squares line over the
    curve from -5 to -35 dB (T30); where the curve never falls that far, from -5 to -25 dB (T20);
    where it does not fall that far either, the response's length. */
double decaySeconds (const juce::AudioBuffer<float>& response, double sampleRate);
} // namespace EnergyDecay
