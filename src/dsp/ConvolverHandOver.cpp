#include "ConvolverHandOver.h"

ConvolverHandOver::~ConvolverHandOver()
{
    delete incoming.exchange (nullptr);
    releaseRetired();
}

SpaceConvolvers& ConvolverHandOver::prepareSounding (double sampleRate)
{
    // Nothing runs now: whatever was on its way to the audio thread or back is dropped.
    delete incoming.exchange (nullptr);
    releaseRetired();
    fading.reset();
    fade.prepare (sampleRate);
    if (sounding == nullptr)
        sounding = std::make_unique<SpaceConvolvers>();
    return *sounding;
}

void ConvolverHandOver::offer (std::unique_ptr<SpaceConvolvers> built)
{
    releaseRetired();
    // A set the audio thread has not taken yet was built from older responses.
    delete incoming.exchange (built.release());
}

void ConvolverHandOver::releaseRetired() { delete retired.exchange (nullptr); }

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
