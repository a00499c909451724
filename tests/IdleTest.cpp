// What wakes while nothing changes, class by class: the reverb's hand-over collects the convolvers
// the audio thread faded from with a timer that ticks only while a set is away. (The undo
// history's timer is in SettingsHistoryTest; the whole plug-in's threads in HostIdleTest.)
#include "dsp/ConvolverHandOver.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// The audio thread's part of a hand-over, unheard, so that its crossfade ends at once.
void audioThreadTakesAndFades (ConvolverHandOver& handOver)
{
    handOver.takeIncoming();
    handOver.finishFade (false);
}
} // namespace

TEST (IdleTest, TheHandOverFreesWhatTheAudioThreadFadedFromAndThenSleeps)
{
    struct Case
    {
        const char* name;
        int offers; // each taken and faded from before the next
    };
    const Case cases[] = { { "one offer", 1 }, { "offers one after the other", 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConvolverHandOver handOver;
        handOver.prepareSounding (48000.0);
        EXPECT_FALSE (handOver.isCollecting()) << "nothing was offered";

        for (int offer = 0; offer < c.offers; ++offer)
        {
            handOver.offer (std::make_unique<SpaceConvolvers>());
            EXPECT_TRUE (handOver.isCollecting());
            audioThreadTakesAndFades (handOver);
            EXPECT_FALSE (handOver.hasIncoming());
            // The set faded from is freed on the message thread, and the timer then stops.
            ASSERT_TRUE (runMessagesUntil ([&] { return ! handOver.isCollecting(); }));
        }

        // Freed: the audio thread takes the next set at once.
        handOver.offer (std::make_unique<SpaceConvolvers>());
        handOver.takeIncoming();
        EXPECT_FALSE (handOver.hasIncoming());
    }
}

TEST (IdleTest, TheHandOverKeepsCollectingWhileTheAudioThreadHasNotTakenTheSet)
{
    ConvolverHandOver handOver;
    handOver.prepareSounding (48000.0);
    handOver.offer (std::make_unique<SpaceConvolvers>());

    // Over several of its ticks the set is still away, and the timer keeps ticking.
    const auto until = juce::Time::getMillisecondCounter() + 1200;
    runMessagesUntil ([&] { return ! handOver.isCollecting() || juce::Time::getMillisecondCounter() > until; });
    EXPECT_TRUE (handOver.isCollecting());

    audioThreadTakesAndFades (handOver);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! handOver.isCollecting(); }));
}

TEST (IdleTest, PreparingAgainDropsWhatWasAwayAndTheTimerStops)
{
    ConvolverHandOver handOver;
    handOver.prepareSounding (48000.0);
    handOver.offer (std::make_unique<SpaceConvolvers>());
    handOver.offer (std::make_unique<SpaceConvolvers>());
    handOver.takeIncoming();

    handOver.prepareSounding (44100.0);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! handOver.isCollecting(); }));
}
