#pragma once

#include <juce_events/juce_events.h>

/** Runs the message loop until the condition holds, or twenty seconds have passed (far longer than
    a timer's settling takes, under a sanitizer on a busy machine too); whether it held.
    Thread: the message thread. */
template <typename Condition>
bool runMessagesUntil (Condition done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}
