#pragma once

#include <compare>

/** How a space's impulse response is cut and bent before the reverb plays it. The defaults change
    nothing: a space with the default shape sounds exactly as its response does unshaped.

    ImpulseResponse::prepare applies the settings in this order, each to what the step before made:
    1. trim: the samples more than ImpulseResponse::trimBelowPeakDb under the peak are cut from both
       ends (off keeps the file's samples as they are, its own leading silence included);
    2. size: the response is stretched in time on its way to the host rate, by the same resampler,
       as if the file had been recorded at its rate divided by the size (so 200 % also lowers it an
       octave, as a room twice as large would);
    3. decay: an exponential envelope that brings the response's decay time (EnergyDecay) down to
       that fraction of its own;
    4. reverse: the response is turned back to front;
    5. start: the first milliseconds are skipped;
    6. length: what is left is cut to at most this long;
    7. fade-in over its first milliseconds and fade-out over that share of the kept length, both
       raised cosines;
    8. the energy normalisation every response gets, then level as a gain on top of it.
    So every time (start, length, fades) is one of the response as it plays, after the stretch.

    Thread: any; a plain value. */
struct ImpulseShape
{
    struct Range
    {
        float minimum, maximum, standard;

        constexpr float clamp (float value) const noexcept
        {
            // A value that is no number takes the default; the comparisons are false for NaN.
            if (! (value >= minimum) && ! (value <= maximum))
                return standard;
            return value < minimum ? minimum : (value > maximum ? maximum : value);
        }
    };

    static constexpr Range startRange { 0.0f, 500.0f, 0.0f };      // milliseconds
    // The longest response a space can play is the longest file stretched to the largest size, so
    // the largest length keeps the whole of any response.
    static constexpr Range lengthRange { 0.05f, 60.0f, 60.0f };    // seconds
    static constexpr Range fadeInRange { 0.0f, 200.0f, 0.0f };     // milliseconds
    static constexpr Range fadeOutRange { 0.0f, 100.0f, 0.0f };    // per cent of the kept length
    static constexpr Range decayRange { 0.25f, 1.0f, 1.0f };       // fraction of the own decay time
    static constexpr Range sizeRange { 50.0f, 200.0f, 100.0f };    // per cent
    static constexpr Range levelRange { -24.0f, 12.0f, 0.0f };     // dB

    float startMs = startRange.standard;
    float lengthSeconds = lengthRange.standard;
    float fadeInMs = fadeInRange.standard;
    float fadeOutPercent = fadeOutRange.standard;
    float decay = decayRange.standard;
    bool reverse = false;
    float sizePercent = sizeRange.standard;
    float levelDb = levelRange.standard;
    bool trim = true;

    /** The same shape with every number inside its range. */
    ImpulseShape clamped() const noexcept;

    bool isDefault() const noexcept { return *this == ImpulseShape {}; }

    /** How long a response of that many seconds plays with this shape, at most. */
    double playedSeconds (double responseSeconds) const noexcept;

    // Ordered so that shapes can key a table.
    auto operator<=> (const ImpulseShape&) const = default;
};
