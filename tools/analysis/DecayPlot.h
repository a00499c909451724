#pragma once

#include "RoomAcoustics.h"

#include <juce_graphics/juce_graphics.h>

/** A picture of one impulse response for people: the level envelope of each channel in dBFS, and the
    octave-band energy decay curves of the first channel with their T30.

    Thread: message thread or a tool's main thread (uses the framework's fonts). */
namespace marovine::acoustics
{
juce::Image drawDecayPlot (const juce::String& title, const Recording& recording, const std::vector<ChannelReport>& reports);
} // namespace marovine::acoustics
