#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The chain's one conversion of its decibel settings to gains: anything at or below -100 dB is
    silence. */
namespace Decibels
{
inline float toGain (float decibels) noexcept { return juce::Decibels::decibelsToGain (decibels, -100.0f); }
} // namespace Decibels
