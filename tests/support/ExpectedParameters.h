/*
 * Holds a constant table with one row per parameter: its range, step, default and the default's
 * text. The length is taken from the table itself, and ExpectedPresets.h filters the rows into the
 * ids a preset holds, so the row order counts there too.
 */
#pragma once

#include <iterator>

/** What the tests expect of the host parameters, written out independently of the code under test:
    the table a host sees, in host order. */
namespace expected
{
// Switches and choices have a numeric range as well: a choice from 0 to 2 in steps of 1 has three
// entries.
enum class ParameterKind { boolean, choice, floating, integer };

// The rows are filled by position, so the fields must keep this order.
struct Parameter
{
    // Case matters: "Lowpass" and "LowPassOn" are spelled differently.
    const char* id;
    ParameterKind kind;
    // Real values, not normalised to 0..1.
    float start, end, interval, defaultValue;
    // May use another unit than defaultValue: Time at 0.5 reads "2150 ms".
    const char* defaultText;
};

inline constexpr Parameter parameters[] = {
    { "Bypass",       ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  0.0f,     "Off" },
    { "OverSampling", ParameterKind::choice,   0.0f,    2.0f,     1.0f,  0.0f,     "OFF" },
    { "Drive",        ParameterKind::floating, 0.0f,    1.0f,     0.01f, 0.0f,     "0%" },
    { "Width",        ParameterKind::floating, 0.0f,    1.0f,     0.01f, 0.0f,     "0%" },
    { "Time",         ParameterKind::floating, 0.0f,    1.0f,     0.01f, 0.5f,     "2150 ms" },
    { "PreDelay",     ParameterKind::integer,  0.0f,    100.0f,   1.0f,  0.0f,     "0 ms" },
    { "Highpass",     ParameterKind::floating, 60.0f,   2000.0f,  1.0f,  60.0f,    "60 Hz" },
    { "Lowpass",      ParameterKind::floating, 2000.0f, 18000.0f, 1.0f,  18000.0f, "18000 Hz" },
    { "DriveOn",      ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "WidthOn",      ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "TimeOn",       ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "LowPassOn",    ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "HighPassOn",   ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "PreDelayOn",   ParameterKind::boolean,  0.0f,    1.0f,     1.0f,  1.0f,     "On" },
    { "OutGain",      ParameterKind::floating, -18.0f,  18.0f,    0.1f,  0.0f,     "0.0 dB" },
    { "BlendAmount",  ParameterKind::floating, 0.0f,    1.0f,     0.01f, 1.0f,     "100%" },
};

inline constexpr int parameterCount = (int) std::size (parameters);
} // namespace expected
