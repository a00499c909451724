/*
 * Forces a shape's numbers into their ranges and works out how long a response plays under it,
 * from the stretch, the skipped start and the length limit.
 */
#include "ImpulseShape.h"

#include <algorithm>

ImpulseShape ImpulseShape::clamped() const noexcept
{
    auto shape = *this;
    shape.startMs = startRange.clamp (startMs);
    shape.lengthSeconds = lengthRange.clamp (lengthSeconds);
    shape.fadeInMs = fadeInRange.clamp (fadeInMs);
    shape.fadeOutPercent = fadeOutRange.clamp (fadeOutPercent);
    shape.decay = decayRange.clamp (decay);
    shape.sizePercent = sizeRange.clamp (sizePercent);
    shape.levelDb = levelRange.clamp (levelDb);
    return shape;
}

double ImpulseShape::playedSeconds (double responseSeconds) const noexcept
{
    const auto stretched = responseSeconds * sizePercent / 100.0;
    // At the default length, a 2 s response at 200 % with 500 ms skipped plays 3.5 s.
    return std::clamp (stretched - startMs / 1000.0, 0.0, (double) lengthSeconds);
}
