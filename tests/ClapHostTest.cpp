// Loads the built "Marovine Verb.clap" with a CLAP host of our own (support/ClapHost.h), as a host
// does, and checks what a host sees and hears: identity, ports, parameters and their texts, audio
// at every block size, parameter events at their samples, state through trickling streams and in
// the VST3's bytes, the VST3's own sound, real-time safety, the tail, several instances, damaged
// states, a new sample rate (the window, which needs a display of its own, is window/ClapWindowTest).
#include "PluginProcessor.h"
#include "support/ClapFixture.h"
#include "support/ExpectedParameters.h"
#include "support/HostedPlugins.h"
#include "support/ProcessorHarness.h"
#if MAROVINE_CLAP_REALTIME_GUARD
 #include "support/RealtimeGuard.h"
#endif

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// In samples per second. Tests that leave the rate out of their question use it: half a second of
// signal is 24000 samples here.
constexpr double rate = 48000.0;
// The largest block a host may then hand to process, as announced to activate. Tests that activate
// with it keep their blocks at or below it (the largest are 1000, 800 and maxFrames itself), and a
// longer one would break the promise made at activation.
constexpr uint32_t maxFrames = 1024;

using ClapHostTest = ClapFixture;

// Settings away from every default, as real values, with the reverb sounding.
struct Setting
{
    // Serves both as the processor's parameter ID and as the name a host sees: it is looked up in
    // parameterState and compared with getName, so the two must stay equal.
    const char* id;
    // In the parameter's own unit and range, not normalised to 0..1; CLAP events carry it as it
    // is, and a VST3 needs it converted first.
    double value;
};
// The state tests read these values back to within 1.0e-4, so each has to lie inside its
// parameter's range; one that was clamped would fail there.
const Setting soundingSettings[] = {
    { "OverSampling", 1.0 }, { "Drive", 0.4 }, { "Width", 0.7 }, { "Time", 0.3 }, { "PreDelay", 12.0 },
    { "Highpass", 150.0 }, { "Lowpass", 9000.0 }, { "OutGain", -3.5 }, { "BlendAmount", 0.6 }, { "WidthOn", 0.0 },
};

// Sends all the settings as value events in a single flush, which hands parameters over without
// any audio. It therefore works on an instance that has not been activated, which is how the tests
// call it.
void applySettings (ClapInstance& instance, const Setting* settings, size_t count)
{
    ClapInputEvents in;
    ClapOutputEvents out;
    for (size_t i = 0; i < count; ++i)
        in.addValue (parameterNamed (instance, settings[i].id), settings[i].value);
    instance.flush (in, out);
}

// Tests call this before they activate, so the settings are in place from the first sample.
void applySoundingSettings (ClapInstance& instance)
{
    applySettings (instance, soundingSettings, std::size (soundingSettings));
}

// The same settings on a hosted plug-in of the framework's hosting, through normalised values that
// a processor of our own works out from the real ones.
void applySoundingSettings (juce::AudioPluginInstance& instance)
{
    // Neither prepared nor played: it is here because its parameters know the ranges.
    const MarovineVerbAudioProcessor ranges;
    for (const auto& setting : soundingSettings)
    {
        // Hosted parameters take values from 0 to 1. Converting with the processor's own range
        // makes a curved range come out right as well as a linear one.
        const auto normalised = ranges.parameterState.getParameter (setting.id)->convertTo0to1 ((float) setting.value);
        // Matching goes by name, and a setting that finds no parameter is passed over without an
        // error; it would show later as a difference between the two plug-ins' states.
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == setting.id)
                parameter->setValueNotifyingHost (normalised);
    }
}

// Runs the input through the instance in blocks of the given size, stereo in and out.
juce::AudioBuffer<float> processInBlocks (ClapInstance& instance, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The instance must be active for at least blockSize frames. It keeps its ringing from call to
    // call, so a comparison of two runs needs a new instance for each.
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    ClapInputEvents none;
    ClapOutputEvents out;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block takes what is left: 24000 samples in blocks of 7 are 3428 full ones and
        // one of 4.
        const auto length = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (input.getNumChannels(), length);
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);
        // The block is processed in place: it goes in holding the input and comes back holding the
        // output, which is copied out before the next round.
        instance.process (block, 2, 2, none, out);
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }
    return output;
}

// Silence, then an impulse, then noise: what a reverb is heard with.
juce::AudioBuffer<float> testSignal (int samples)
{
    // For 24000 samples this gives silence up to 3000, an impulse of one sample there, silence
    // again up to 12000 and noise to the end. The gap leaves 9000 samples in which the impulse's
    // reverb is heard alone.
    auto signal = makeNoise (2, samples, 0.5f, 45);
    for (int channel = 0; channel < 2; ++channel)
    {
        // The clearing has to come first, as the impulse lies within the cleared half.
        signal.clear (channel, 0, samples / 2);
        signal.setSample (channel, samples / 8, 0.9f);
    }
    return signal;
}

// The last sample louder than -120 dBFS, plus one: how long the output rang.
int ringingLength (const juce::AudioBuffer<float>& output)
{
    // Searches backwards, so the first loud sample found in any channel is the last one in time.
    // With the last loud sample at index 99 the result is 100; a silent or empty buffer gives 0.
    for (int i = output.getNumSamples(); --i >= 0;)
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            if (std::abs (output.getSample (channel, i)) > 1.0e-6f)
                return i + 1;
    return 0;
}

// The component state a VST3 keeps, out of the framework's hosting's state of one.
juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& instance)
{
    // The hosting wraps the component's state as base64 text inside an XML document of its own, so
    // two layers come off here. If the document cannot be read the result is an empty block, which
    // the caller's size check then catches.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
    return component;
}
} // namespace

TEST_F (ClapHostTest, FactoryDescribesOnePluginThatNeverChangesItsName)
{
    EXPECT_EQ (clapFile().getFileName(), "Marovine Verb.clap");
    ASSERT_EQ (library->factory->get_plugin_count (library->factory), 1u);
    // Index 1 is one past the only plug-in, and has to give null rather than a descriptor.
    EXPECT_EQ (library->factory->get_plugin_descriptor (library->factory, 1), nullptr);
    const auto* descriptor = library->factory->get_plugin_descriptor (library->factory, 0);
    ASSERT_NE (descriptor, nullptr);

    // A host checks this before it relies on the descriptor's other fields.
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, marovineClapId);
    EXPECT_STREQ (descriptor->name, JucePlugin_Name);
    EXPECT_STREQ (descriptor->vendor, JucePlugin_Manufacturer);
    EXPECT_STREQ (descriptor->version, JucePlugin_VersionString);
    EXPECT_STREQ (descriptor->url, JucePlugin_ManufacturerWebsite);

    // The list ends with a null pointer instead of carrying a count. Comparing whole vectors
    // checks the order too, so a reordered or added feature fails.
    std::vector<std::string> features;
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_STEREO }));

    // Another id makes nothing.
    EXPECT_EQ (library->factory->create_plugin (library->factory, &makeInstance()->host, "com.example.other"), nullptr);
}

TEST_F (ClapHostTest, HostWithoutExtensionsGetsAWorkingPluginButNoWindow)
{
    // A host's first look at a plug-in, as qtractor's: no host extension at all.
    ClapInstance probe (*library, marovineClapId, ClapInstance::Offers::noExtension);
    // Stops the test if creation failed, since everything below goes through probe.plugin.
    ASSERT_TRUE (probe.isCreated());
    EXPECT_EQ ((int) paramsOf (probe).count (probe.plugin), expected::parameterCount);
    const auto* gui = probe.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
   #if JUCE_WINDOWS
    EXPECT_TRUE (gui->is_api_supported (probe.plugin, CLAP_WINDOW_API_WIN32, false)) << "the system runs a window's events";
   #else
    EXPECT_FALSE (gui->is_api_supported (probe.plugin, CLAP_WINDOW_API_X11, false)) << "without the host's fds and timers nothing would run the window's events";
    EXPECT_FALSE (gui->create (probe.plugin, CLAP_WINDOW_API_X11, false));
   #endif

    ASSERT_TRUE (probe.activate (rate, maxFrames));
    auto noise = makeNoise (2, (int) maxFrames, 0.5f, 5);
    ClapOutputEvents out;
    // The plug-in has to process normally without host extensions, not merely be created; the
    // status asks the host to go on calling process.
    EXPECT_EQ (probe.process (noise, 2, 2, ClapInputEvents(), out), CLAP_PROCESS_CONTINUE);
    probe.deactivate();
}

TEST_F (ClapHostTest, PortsFollowTheConfigurationTheHostChooses)
{
    auto instance = makeInstance();
    const auto* ports = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = instance->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (instance->plugin), 3u);

    struct Case { uint32_t inputs, outputs; const char* inputType; const char* outputType; };
    // In the order of the plug-in's own configuration indices, because the loop compares
    // cases[index] with the configuration it gets for that same index.
    const Case cases[] = {
        { 2, 2, CLAP_PORT_STEREO, CLAP_PORT_STEREO },
        { 1, 2, CLAP_PORT_MONO, CLAP_PORT_STEREO },
        { 1, 1, CLAP_PORT_MONO, CLAP_PORT_MONO },
    };
    // Backwards, so that each selection changes the ports; then the first again.
    for (const auto index : { 2u, 1u, 0u })
    {
        const auto& c = cases[index];
        clap_audio_ports_config_t config {};
        ASSERT_TRUE (configs->get (instance->plugin, index, &config));
        EXPECT_EQ (config.main_input_channel_count, c.inputs);
        EXPECT_EQ (config.main_output_channel_count, c.outputs);
        // Selection goes by the configuration's id, not its index. The ports are asked for only
        // afterwards, so what they report is the new layout.
        ASSERT_TRUE (configs->select (instance->plugin, config.id)) << config.name;

        ASSERT_EQ (ports->count (instance->plugin, true), 1u);
        ASSERT_EQ (ports->count (instance->plugin, false), 1u);
        clap_audio_port_info_t input {}, output {};
        ASSERT_TRUE (ports->get (instance->plugin, 0, true, &input));
        ASSERT_TRUE (ports->get (instance->plugin, 0, false, &output));
        EXPECT_EQ (input.channel_count, c.inputs) << config.name;
        EXPECT_EQ (output.channel_count, c.outputs) << config.name;
        EXPECT_STREQ (input.port_type, c.inputType);
        EXPECT_STREQ (output.port_type, c.outputType);
        EXPECT_NE (input.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    }
    // Index 3 is one past the last configuration. With a null config to fill, the plug-in has to
    // refuse the index before it writes anything.
    EXPECT_FALSE (configs->get (instance->plugin, 3, nullptr));

    // While active the ports stay as they are.
    ASSERT_TRUE (instance->activate (rate, maxFrames));
    EXPECT_FALSE (configs->select (instance->plugin, 2));
    instance->deactivate();
}

TEST_F (ClapHostTest, ParametersAreTheSixteenWithTheVst3sNumbersRangesAndTexts)
{
    auto instance = makeInstance();
    const auto& params = paramsOf (*instance);
    // The counts are asserted before the loop, which uses one index for three lists: the expected
    // rows, the CLAP parameters and the VST3's. All three must keep the same order.
    ASSERT_EQ ((int) params.count (instance->plugin), expected::parameterCount);

    auto vst3 = loadVst3();
    ASSERT_NE (vst3.instance, nullptr);
    const auto& vst3Parameters = vst3.instance->getParameters();
    ASSERT_EQ (vst3Parameters.size(), expected::parameterCount);

    for (int index = 0; index < expected::parameterCount; ++index)
    {
        const auto& row = expected::parameters[index];
        SCOPED_TRACE (row.id);
        clap_param_info_t info {};
        ASSERT_TRUE (params.get_info (instance->plugin, (uint32_t) index, &info));

        EXPECT_STREQ (info.name, row.id);
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (vst3Parameters[index]);
        ASSERT_NE (hosted, nullptr);
        // The hosting gives a VST3 parameter's number as text, so the CLAP id is turned into text
        // for the comparison. Equal numbers let automation name the same parameter in both
        // formats.
        EXPECT_EQ (juce::String (info.id), hosted->getParameterID());

        // CLAP parameters show their real range, unlike the 0 to 1 of the VST3, so the ends are
        // compared with the table's real values.
        EXPECT_DOUBLE_EQ (info.min_value, row.start);
        EXPECT_DOUBLE_EQ (info.max_value, row.end);
        // The margin allows for a value that has passed through a float: 0.4 comes back as about
        // 0.400000006.
        EXPECT_NEAR (info.default_value, row.defaultValue, 1.0e-6);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        // Every kind other than floating counts as stepped, so a host offers no values in between.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.kind != expected::ParameterKind::floating);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, std::strcmp (row.id, "Bypass") == 0);

        double value = -1.0;
        ASSERT_TRUE (params.get_value (instance->plugin, info.id, &value));
        EXPECT_NEAR (value, row.defaultValue, 1.0e-6);

        char text[CLAP_NAME_SIZE] {};
        ASSERT_TRUE (params.value_to_text (instance->plugin, info.id, info.default_value, text, sizeof (text)));
        EXPECT_STREQ (text, row.defaultText);
        // Nothing has touched the hosted instance, so its current text is the text of its default
        // and can be compared with the CLAP one.
        EXPECT_EQ (juce::String (text), vst3Parameters[index]->getCurrentValueAsText());

        // The text of the range's end reads back as the end.
        ASSERT_TRUE (params.value_to_text (instance->plugin, info.id, info.max_value, text, sizeof (text)));
        double read = -1.0;
        ASSERT_TRUE (params.text_to_value (instance->plugin, info.id, text, &read));
        // Text is rounded for display, so reading it back may miss by a thousandth of the range:
        // 0.001 for a range from 0 to 1.
        EXPECT_NEAR (read, info.max_value, 1.0e-3 * (info.max_value - info.min_value)) << text;
    }

    clap_param_info_t beyond {};
    // The first index past the end, then an id that no parameter is expected to have: both must be
    // refused.
    EXPECT_FALSE (params.get_info (instance->plugin, (uint32_t) expected::parameterCount, &beyond));
    double unknown = 0.0;
    EXPECT_FALSE (params.get_value (instance->plugin, 12345, &unknown));
}

TEST_F (ClapHostTest, OutputIsTheSameWhateverTheBlockSize)
{
    // Half a second at this rate, with the impulse at sample 3000 and the noise from 12000.
    const auto input = testSignal (24000);
    auto reference = makeInstance();
    ASSERT_TRUE (reference->activate (rate, maxFrames));
    const auto expectedOutput = processInBlocks (*reference, input, (int) maxFrames);
    // The silence stays below -120 dBFS, and the impulse and the noise ring.
    EXPECT_LT (expectedOutput.getMagnitude (0, input.getNumSamples() / 8), 1.0e-6f);
    // Covers samples 3000 to 8999, before the noise starts, so what is heard here comes from the
    // impulse alone. Without this check, runs that were all silent would agree with each other and
    // pass.
    EXPECT_GT (expectedOutput.getMagnitude (input.getNumSamples() / 8, input.getNumSamples() / 4), 1.0e-3f);

    // None goes above maxFrames. The sizes 7 and 1000 do not divide 24000 or 1024, so their block
    // edges drift against the reference's, and 1 makes every sample a block.
    for (const auto blockSize : { 1, 7, 64, 480, 1000 })
    {
        // A new instance for each size, so that no ringing from an earlier run leaks into the
        // comparison.
        auto instance = makeInstance();
        ASSERT_TRUE (instance->activate (rate, maxFrames));
        const auto output = processInBlocks (*instance, input, blockSize);
        EXPECT_LT (maxDifference (output, expectedOutput, 0, input.getNumSamples()), 1.0e-6f) << "blocks of " << blockSize;
        instance->deactivate();
    }
}

TEST_F (ClapHostTest, ParameterEventsTakeEffectAtTheirSample)
{
    // One block with a change at a sample sounds as two blocks split there with the change at the
    // second's start; and until that sample, as a block with no change at all. The reverb rings
    // from blocks of noise before, so that a change of the output's level shows at once.
    constexpr int length = 800, offset = 333, ringingBlocks = 30;
    const auto input = makeNoise (2, length, 0.5f, 7);

    struct Run
    {
        // Where each block ends, in ascending order, the last at length: { 333, 800 } means one
        // block of samples 0 to 332 and one of 333 to 799.
        std::vector<int> splits;
        bool withChange;
    };
    const auto run = [&] (const Run& how)
    {
        auto instance = makeInstance();
        // An EXPECT, because an ASSERT returns without a value and cannot stand in a lambda that
        // returns a buffer.
        EXPECT_TRUE (instance->activate (rate, maxFrames));
        const auto gain = parameterNamed (*instance, "OutGain");
        juce::AudioBuffer<float> output (2, length);
        ClapOutputEvents out;
        for (int block = 0; block < ringingBlocks; ++block)
        {
            // The noise differs from block to block but is the same in each run, so every run
            // reaches the measured part with the same reverb ringing.
            auto noise = makeNoise (2, length, 0.5f, 100 + block);
            instance->process (noise, 2, 2, ClapInputEvents(), out);
        }
        int start = 0;
        for (const auto end : how.splits)
        {
            juce::AudioBuffer<float> block (2, end - start);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, end - start);
            // Made anew for each block, so that the change is sent once and not again with the
            // next block.
            ClapInputEvents in;
            // The event's time counts from its own block's start. In one block of 800 it is 333;
            // with the split at 333 the first block does not hold the offset, as its end is
            // excluded, and the second gets the event at time 0.
            if (how.withChange && offset >= start && offset < end)
                in.addValue (gain, -18.0, (uint32_t) (offset - start));
            instance->process (block, 2, 2, in, out);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, end - start);
            start = end;
        }
        return output;
    };

    const auto inOneBlock = run ({ { length }, true });
    const auto splitAtTheChange = run ({ { offset, length }, true });
    const auto unchanged = run ({ { length }, false });

    EXPECT_LT (maxDifference (inOneBlock, splitAtTheChange, 0, length), 1.0e-6f);
    EXPECT_LT (maxDifference (inOneBlock, unchanged, 0, offset), 1.0e-6f);
    // The last argument is a count, not an end: 800 - 333 = 467 samples from the change on, where
    // the lower level has to be heard.
    EXPECT_GT (maxDifference (inOneBlock, unchanged, offset, length - offset), 1.0e-3f);
}

TEST_F (ClapHostTest, StateMovesThroughStreamsThatTrickle)
{
    // One instance saves throughout, so every case is compared with the same bytes, those written
    // through a stream with the default write size.
    auto source = makeInstance();
    applySoundingSettings (*source);
    const auto whole = source->saveState();
    ASSERT_GT (whole.size(), 8u);

    // How many bytes the host's stream takes or gives per call. A plug-in that expected one call
    // to move the whole state would save or load just its beginning.
    struct Case { size_t bytesPerWrite, bytesPerRead; };
    for (const auto& c : { Case { 1, 3 }, Case { 7, 1 }, Case { 4096, 5 } })
    {
        SCOPED_TRACE (testing::Message() << c.bytesPerWrite << " bytes per write, " << c.bytesPerRead << " per read");
        const auto saved = source->saveState (c.bytesPerWrite);
        EXPECT_EQ (saved, whole);

        auto target = makeInstance();
        ASSERT_TRUE (target->loadState (saved, c.bytesPerRead));
        for (const auto& setting : soundingSettings)
            EXPECT_NEAR (valueOf (*target, setting.id), setting.value, 1.0e-4) << setting.id;
        // Saving again must give the same bytes, which also covers whatever the state holds
        // besides the ten settings read above.
        EXPECT_EQ (target->saveState(), whole);
        EXPECT_GT (target->valueRescans, 0) << "the host hears that the values changed";
    }
}

TEST_F (ClapHostTest, StateHoldsTheVst3sBytesAndSoundsAsTheVst3)
{
    auto clap = makeInstance();
    applySoundingSettings (*clap);
    auto vst3 = loadVst3();
    ASSERT_NE (vst3.instance, nullptr);
    applySoundingSettings (*vst3.instance);

    const auto clapState = clap->saveState();
    const auto vst3State = vst3ComponentState (*vst3.instance);
    // The VST3's state may be longer, as the framework can append data of its own, so only the
    // length of the CLAP state is compared. The assertion also keeps memcmp from reading past the
    // end.
    ASSERT_GE (vst3State.getSize(), clapState.size());
    EXPECT_EQ (std::memcmp (vst3State.getData(), clapState.data(), clapState.size()), 0)
        << "the VST3 keeps the processor's block first";

    // The VST3's state given to a new CLAP instance sounds as the VST3 does.
    auto fromVst3 = makeInstance();
    // Built from a pair of pointers: just the leading part that the CLAP state's size covers,
    // without anything that follows it.
    ASSERT_TRUE (fromVst3->loadState ({ static_cast<const char*> (vst3State.getData()),
                                        static_cast<const char*> (vst3State.getData()) + clapState.size() }));
    ASSERT_TRUE (fromVst3->activate (rate, 256));
    // The buses are settled before prepareToPlay, which prepares for the layout in force at that
    // moment.
    vst3.instance->enableAllBuses();
    vst3.instance->prepareToPlay (rate, 256);

    // A whole number of blocks, 80 of 256, so the VST3's loop below needs no shorter last block.
    const auto input = testSignal (256 * 80);
    const auto clapOutput = processInBlocks (*fromVst3, input, 256);
    auto vst3Output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        // Refers to vst3Output's own memory instead of copying, so processBlock replaces the input
        // there with the output, block by block.
        juce::AudioBuffer<float> block (vst3Output.getArrayOfWritePointers(), 2, start, 256);
        vst3.instance->processBlock (block, midi);
    }
    // Shows that there is sound to compare; two silent outputs would differ by nothing.
    EXPECT_GT (clapOutput.getMagnitude (0, input.getNumSamples()), 1.0e-2f);
    EXPECT_LT (maxDifference (clapOutput, vst3Output, 0, input.getNumSamples()), 1.0e-6f) << "within -120 dBFS";
    vst3.instance->releaseResources();
}

TEST_F (ClapHostTest, DamagedStateIsRefusedAndChangesNothing)
{
    auto instance = makeInstance();
    applySoundingSettings (*instance);
    // Settings away from the defaults, so that a refused load which reset the parameters would
    // show in the next save.
    const auto before = instance->saveState();

    const std::string garbage = "VC2!\x10\x00\x00\x00not a document at all";
    auto cutShort = before;
    // The beginning of a genuine state, ending too early to hold a document.
    cutShort.resize (6);
    for (const auto& damaged : { std::vector<char> (garbage.begin(), garbage.end()), cutShort, std::vector<char>() })
    {
        EXPECT_FALSE (instance->loadState (damaged));
        // Checked after every case, so a change is pinned to the state that caused it.
        EXPECT_EQ (instance->saveState(), before);
    }
}

TEST_F (ClapHostTest, SecondInstanceKeepsItsOwnSettingsAndSound)
{
    const auto input = testSignal (256 * 40);
    // The reference: one instance at its default settings, with no other one processing beside it.
    auto alone = makeInstance();
    ASSERT_TRUE (alone->activate (rate, 256));
    const auto aloneOutput = processInBlocks (*alone, input, 256);
    alone->deactivate();

    auto first = makeInstance();
    auto second = makeInstance();
    applySoundingSettings (*second);
    ASSERT_TRUE (first->activate (rate, 256));
    ASSERT_TRUE (second->activate (rate, 256));
    juce::AudioBuffer<float> firstOutput (2, input.getNumSamples()), secondOutput (2, input.getNumSamples());
    ClapInputEvents none;
    ClapOutputEvents out;
    // The two instances take turns block by block, as in a host's graph. Anything they shared, a
    // buffer or a parameter, would carry the second's settings into the first's sound.
    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        // The pairs hold pointers because the list copies its elements; copied buffers would lose
        // the output.
        for (auto [instance, output] : { std::pair { first.get(), &firstOutput }, std::pair { second.get(), &secondOutput } })
        {
            juce::AudioBuffer<float> block (2, 256);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, 256);
            instance->process (block, 2, 2, none, out);
            for (int channel = 0; channel < 2; ++channel)
                output->copyFrom (channel, start, block, channel, 0, 256);
        }
    }
    EXPECT_LT (maxDifference (firstOutput, aloneOutput, 0, input.getNumSamples()), 1.0e-6f);
    // The second must differ from the reference, or the match above would prove nothing about
    // separate settings.
    EXPECT_GT (maxDifference (secondOutput, aloneOutput, 0, input.getNumSamples()), 1.0e-3f);
    EXPECT_NEAR (valueOf (*first, "Drive"), 0.0, 1.0e-6);
    EXPECT_NEAR (valueOf (*second, "Drive"), 0.4, 1.0e-4);
}

TEST_F (ClapHostTest, ReportedTailCoversTheRingingAtEachRate)
{
    for (const auto sampleRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto instance = makeInstance();
        // A first activation at another rate, so that the second one is a reactivation.
        ASSERT_TRUE (instance->activate (96000.0, maxFrames));
        // A tail or filter length kept from the 96 kHz activation would be wrong for the rate that
        // follows.
        instance->deactivate();
        ASSERT_TRUE (instance->activate (sampleRate, maxFrames));
        const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
        ASSERT_NE (tail, nullptr);
        const auto reported = (int) tail->get (instance->plugin);

        // One second longer than the reported tail, so that ringing past the report lies inside
        // the buffer and can be measured.
        juce::AudioBuffer<float> input (2, reported + (int) sampleRate);
        input.clear();
        // The impulse is at sample 0, so the ringing length counts from it and compares directly
        // with the reported tail.
        input.setSample (0, 0, 1.0f);
        input.setSample (1, 0, 1.0f);
        const auto rang = ringingLength (processInBlocks (*instance, input, (int) maxFrames));
        // At least a tenth of a second, 4800 samples at 48 kHz. Without a lower limit, a silent
        // reverb would meet the next check with a length of 0.
        EXPECT_GT (rang, (int) (0.1 * sampleRate));
        EXPECT_LE (rang, reported);
        // Keeps the report from being too generous: ringing of 48000 samples allows a tail below
        // 144000.
        EXPECT_LT (reported, 3 * rang) << "a tail far past the ringing keeps hosts processing silence";
        instance->deactivate();
    }
}

TEST_F (ClapHostTest, LatencyIsTheVst3sAndAnOfflineRenderSoundsAsPlayback)
{
    auto vst3 = loadVst3();
    ASSERT_NE (vst3.instance, nullptr);
    vst3.instance->prepareToPlay (rate, 256);

    const auto input = testSignal (256 * 40);
    // Indexed by the render mode itself, as CLAP numbers realtime 0 and offline 1.
    juce::AudioBuffer<float> outputs[2];
    for (const auto mode : { CLAP_RENDER_REALTIME, CLAP_RENDER_OFFLINE })
    {
        auto instance = makeInstance();
        const auto* render = instance->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
        const auto* latency = instance->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
        ASSERT_NE (render, nullptr);
        ASSERT_NE (latency, nullptr);
        EXPECT_FALSE (render->has_hard_realtime_requirement (instance->plugin));
        EXPECT_FALSE (render->set (instance->plugin, 7)) << "an unknown mode";
        // Set before activation, so the instance is prepared and run in the mode under test from
        // its first block.
        ASSERT_TRUE (render->set (instance->plugin, mode));
        ASSERT_TRUE (instance->activate (rate, 256));
        // Both formats are prepared at the same rate and block size, since latency can depend on
        // either.
        EXPECT_EQ ((int) latency->get (instance->plugin), vst3.instance->getLatencySamples());
        outputs[mode] = processInBlocks (*instance, input, 256);
        instance->deactivate();
    }
    EXPECT_GT (outputs[CLAP_RENDER_OFFLINE].getMagnitude (0, input.getNumSamples()), 1.0e-2f);
    EXPECT_LT (maxDifference (outputs[CLAP_RENDER_REALTIME], outputs[CLAP_RENDER_OFFLINE], 0, input.getNumSamples()), 1.0e-6f);
    vst3.instance->releaseResources();
}

#if MAROVINE_CLAP_REALTIME_GUARD
TEST_F (ClapHostTest, ProcessAllocatesNothingAndTakesNoLock)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance->activate (rate, maxFrames));
    const auto gain = parameterNamed (*instance, "OutGain");
    const auto drive = parameterNamed (*instance, "Drive");
    auto noise = makeNoise (2, (int) maxFrames, 0.5f, 3);
    ClapInputEvents in;
    ClapOutputEvents out;
    // The first blocks set up what the chain keeps; then the guard watches every call.
    for (int block = 0; block < 20; ++block)
        instance->process (noise, 2, 2, in, out);

    // The events go in by ascending time, as CLAP requires, and all fall within the 1024 frames.
    // The output gain changes twice in one block, so both the splitting of a block and a repeated
    // change run under the guard.
    in.addValue (gain, -6.0, 10);
    in.addValue (drive, 0.5, 500);
    in.addValue (gain, 3.0, 900);
    std::size_t heapCalls = 0, lockCalls = 0;
    for (int block = 0; block < 50; ++block)
    {
        // Lives for one round of the loop, and its counts are read before it ends. The sums are
        // checked after the loop, so that nothing the test framework allocates is counted.
        const ScopedRealtimeGuard guard;
        instance->process (noise, 2, 2, in, out);
        heapCalls += guard.getNumHeapCalls();
        lockCalls += guard.getNumLockCalls();
    }
    EXPECT_EQ (heapCalls, 0u);
    EXPECT_EQ (lockCalls, 0u);
    // Shows that the events were really applied while the guard watched, and in order: the gain
    // ends at the 3.0 sent for sample 900, not the -6.0 for sample 10.
    EXPECT_NEAR (valueOf (*instance, "OutGain"), 3.0, 1.0e-4);
}
#endif
