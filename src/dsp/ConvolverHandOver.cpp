#include "ConvolverHandOver.h"

namespace
{
// Often enough that a replaced convolver's memory goes soon after its crossfade.
constexpr int retiredCheckMilliseconds = 500;
} // namespace

ConvolverHandOver::~ConvolverHandOver()
{
    stopTimer();
    delete incoming.exchange (nullptr);
    releaseRetired();
}

SpaceConvolvers& ConvolverHandOver::prepareSounding (double sampleRate)
{
    // Nothing runs now: whatever was on its way to the audio thread or back is dropped.
    freeSet (incoming.exchange (nullptr));
    releaseRetired();
    freeSet (fading.release());
    fade.prepare (sampleRate);
    if (sounding == nullptr)
        sounding = std::make_unique<SpaceConvolvers>();
    return *sounding;
}

void ConvolverHandOver::offer (std::unique_ptr<SpaceConvolvers> built)
{
    releaseRetired();
    ++setsAway;
    // A set the audio thread has not taken yet was built from older responses.
    freeSet (incoming.exchange (built.release()));
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (retiredCheckMilliseconds);
}

void ConvolverHandOver::releaseRetired() { freeSet (retired.exchange (nullptr)); }

void ConvolverHandOver::freeSet (SpaceConvolvers* set) noexcept
{
    if (set == nullptr)
        return;
    delete set;
    --setsAway;
}

void ConvolverHandOver::timerCallback()
{
    releaseRetired();
    // Stopped before looking, so that an offer made meanwhile starts it again.
    stopTimer();
    if (setsAway > 0)
        startTimer (retiredCheckMilliseconds);
}

void ConvolverHandOver::takeIncoming() noexcept
{
    if (fading != nullptr || retired.load() != nullptr || incoming.load() == nullptr)
        return;

    fading = std::move (sounding);
    sounding.reset (incoming.exchange (nullptr));
    fade.follow (fade.current + 1);
}

void ConvolverHandOver::finishFade (bool heard) noexcept
{
    if (fading == nullptr)
        return;
    if (! heard)
        fade.jumpTo (fade.current);
    if (! fade.isRunning())
        retired = fading.release();
}
