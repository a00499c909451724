/*
 * Checks what the processor tells a host about itself: the bus layouts it accepts, the buses it
 * starts with, its fixed answers and its latency. Each test builds its own processor, so no
 * parameter or layout carries over from one to the next. No audio is played; only the latency test
 * prepares the processor, once per oversampling choice.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Gives exactly one bus each way, matching the processor's own count, because JUCE refuses a
// layout with a different number of buses before it looks at the channel sets.
juce::AudioProcessor::BusesLayout layout (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}
} // namespace

TEST (ProcessorTest, AcceptsMonoAndStereoOutputsWithMatchingOrMonoInput)
{
    struct Case { Set input, output; bool accepted; };
    // The output must be mono or stereo, and the input must equal it or be mono. So 5.1 to 5.1
    // fails although both sides match, and stereo to mono fails although each set is accepted
    // elsewhere.
    const Case cases[] = {
        { Set::mono(),         Set::mono(),         true },
        { Set::mono(),         Set::stereo(),       true },
        { Set::stereo(),       Set::stereo(),       true },
        { Set::stereo(),       Set::mono(),         false },
        { Set::disabled(),     Set::stereo(),       false },
        { Set::stereo(),       Set::disabled(),     false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(),       Set::createLCR(),    false },
        { Set::quadraphonic(), Set::stereo(),       false },
    };

    MarovineVerbAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.getDescription() + " -> " + c.output.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.input, c.output)), c.accepted);
    }
}

TEST (ProcessorTest, StartsWithStereoInputAndOutputBuses)
{
    MarovineVerbAudioProcessor processor;
    // Asserted rather than expected, since getBus() returns null for a missing bus and is
    // dereferenced below.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorTest, GivesTheFixedHostAnswers)
{
    MarovineVerbAudioProcessor processor;
    EXPECT_EQ (processor.getName(), JucePlugin_Name);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.editorWidth, 500);
    EXPECT_EQ (processor.editorHeight, 625);
    // Compares pointers, so the host's bypass has to be the very parameter held in the state.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameterState.getParameter ("Bypass"));

    // Selecting and renaming the single program must leave its index and name as they were.
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorTest, ReportsNoLatencyAtAnyOversamplingChoice)
{
    MarovineVerbAudioProcessor processor;
    auto* overSampling = processor.parameterState.getParameter ("OverSampling");
    // Normalised values: with three choices, index 1 sits at 1 / (3 - 1) = 0.5.
    for (const auto choice : { 0.0f, 0.5f, 1.0f })
    {
        overSampling->setValueNotifyingHost (choice);
        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor.getLatencySamples(), 0);
    }
}
