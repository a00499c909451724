#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The keys that move a slider with the keyboard focus, as every slider of the window reads them:
    the arrows by a step (with Shift a fine one), Page Up and Page Down by a coarse step, Home and
    End to the ends. Keys held with Ctrl, Cmd or Alt are left to the window's and the host's
    shortcuts.

    Thread: any; plain functions. */
namespace SliderKeys
{
/** Where a key sends a slider: by a share of its travel (negative to lower), or to one end. */
struct Move
{
    enum class End { none, start, end };
    double share = 0.0;
    End end = End::none;
};

/** The move the key asks for with those steps, as shares of the travel; nothing for any other key. */
std::optional<Move> moveFor (const juce::KeyPress& key, double fineStep, double step, double coarseStep);
} // namespace SliderKeys
