// Loads the built bundles the way a host does, through the framework's plug-in hosting, and checks
// what a host sees: identity, parameters, buses, audio and latency.
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/StateBlock.h"
#include "state/StoredImpulse.h"
#include "support/AudioFiles.h"
#include "support/ExpectedParameters.h"
#include "support/ExpectedPresets.h"
#include "support/GuiEvents.h"
#include "support/HostedPlugins.h"
#include "support/ProcessRunner.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
// The VST3 wrapper numbers a parameter by the 31-multiplier hash of its ID text, top bit cleared.
juce::uint32 vst3ParameterNumber (const char* id)
{
    juce::uint32 hash = 0;
    for (auto* c = id; *c != 0; ++c)
        hash = hash * 31u + (juce::uint32) (unsigned char) *c;
    return hash & 0x7fffffffu;
}

// Everything off but a full wet blend at 0 dB: what comes out must be what went in. A host sets
// normalised values; a processor of our own turns the real ones into them.
void switchEveryStageOff (juce::AudioPluginInstance& instance)
{
    const MarovineVerbAudioProcessor ranges;
    for (const auto& [id, realValue] : passThroughSettings())
    {
        const auto normalised = ranges.parameterState.getParameter (id)->convertTo0to1 (realValue);
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == id.toString())
                parameter->setValueNotifyingHost (normalised);
    }
}

// Every sample of a processed stereo block is the one that went in; stops at the first that is not.
void expectSameSamples (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int block)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-6f)
                << "block " << block << " channel " << channel << " sample " << i;
}

void expectAudioPassesThrough (juce::AudioPluginInstance& instance)
{
    instance.enableAllBuses();
    instance.prepareToPlay (48000.0, 256);
    switchEveryStageOff (instance);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, std::sin (0.01f * (float) (i + 256 * block)) * (channel == 0 ? 0.5f : -0.25f));

        juce::AudioBuffer<float> input (buffer);
        instance.processBlock (buffer, midi);

        ASSERT_NO_FATAL_FAILURE (expectSameSamples (buffer, input, block));
    }
    EXPECT_EQ (instance.getLatencySamples(), 0);
    instance.releaseResources();
}

// A full reverb with the bypass switched on, held there block after block: what comes out is what
// went in, once the blend has glided to dry.
void expectBypassTurnsTheSoundDry (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass)
{
    constexpr int blocks = 40, glideBlocks = 20;
    instance.enableAllBuses();
    instance.prepareToPlay (48000.0, 256);
    bypass.setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (14);
    for (int block = 0; block < blocks; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        const juce::AudioBuffer<float> input (buffer);
        instance.processBlock (buffer, midi);

        if (block >= glideBlocks)
        {
            ASSERT_NO_FATAL_FAILURE (expectSameSamples (buffer, input, block));
        }
    }
    EXPECT_EQ (bypass.getValue(), 1.0f);
    instance.releaseResources();
}

void expectBusLayouts (juce::AudioPluginInstance& instance)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        SCOPED_TRACE ((c.input.getDescription() + " -> " + c.output.getDescription()).toStdString());
        EXPECT_EQ (instance.checkBusesLayoutSupported (layout), c.accepted);
    }
}
} // namespace

TEST (HostTest, Vst3BundleIdentifiesItself)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr) << "could not load " << MAROVINE_VST3_BUNDLE;

    const auto& d = hosted.description;
    EXPECT_EQ (d.name, JucePlugin_Name);
    EXPECT_EQ (d.manufacturerName, JucePlugin_Manufacturer);
    EXPECT_EQ (d.version, "1.14.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (hosted.instance->acceptsMidi());
    EXPECT_FALSE (hosted.instance->producesMidi());
}

TEST (HostTest, Vst3ParametersComeInOrderWithTheirHashedNumbers)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);

    const auto& parameters = hosted.instance->getParameters();
    // Exactly ours: the wrapper adds no bypass of its own once the plug-in names Bypass as its.
    ASSERT_EQ (parameters.size(), expected::parameterCount);
    for (int index = 0; index < expected::parameterCount; ++index)
    {
        const auto* id = expected::parameters[index].id;
        auto* hostedParameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[index]);
        ASSERT_NE (hostedParameter, nullptr);
        SCOPED_TRACE (id);
        EXPECT_EQ (parameters[index]->getName (100), id);
        EXPECT_EQ (parameters[index]->getLabel(), "");
        EXPECT_EQ (hostedParameter->getParameterID(), juce::String (vst3ParameterNumber (id)));
    }

    EXPECT_EQ (vst3ParameterNumber ("Time"), 2606829u);
    EXPECT_EQ (vst3ParameterNumber ("Drive"), 66300266u);
    EXPECT_EQ (vst3ParameterNumber ("Bypass"), 2004703496u);
}

TEST (HostTest, Vst3NegotiatesBusesAndPassesAudioWithNoLatency)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);
    expectBusLayouts (*hosted.instance);
    expectAudioPassesThrough (*hosted.instance);
}

// The host keeps the last parameter flagged as bypass; Bypass comes first, so any other flag would
// take its place.
TEST (HostTest, Vst3FlagsOurBypassAsTheHostsBypassAndItTurnsTheSoundDry)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);

    auto* hostBypass = hosted.instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass, hosted.instance->getParameters()[0]);
    EXPECT_EQ (hostBypass->getName (100), "Bypass");
    expectBypassTurnsTheSoundDry (*hosted.instance, *hostBypass);
}

// What a host does with a project: save the instance's state and load it into a new instance.
TEST (HostTest, Vst3StateRoundTripsIntoANewInstance)
{
    auto source = loadVst3();
    auto target = loadVst3();
    ASSERT_NE (source.instance, nullptr);
    ASSERT_NE (target.instance, nullptr);

    const auto& sourceParameters = source.instance->getParameters();
    // Values every kind of parameter holds exactly: the ends of each range, and a quarter of Drive.
    for (int index = 0; index < expected::parameterCount; ++index)
        sourceParameters[index]->setValueNotifyingHost (index % 2 == 0 ? 1.0f : 0.0f);
    sourceParameters[2]->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    source.instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    target.instance->setStateInformation (state.getData(), (int) state.getSize());

    const auto& targetParameters = target.instance->getParameters();
    for (int index = 0; index < expected::parameterCount; ++index)
        EXPECT_NEAR (targetParameters[index]->getValue(), sourceParameters[index]->getValue(), 1.0e-6f) << expected::parameters[index].id;
}

// A host that writes a stepped parameter between two of its steps (pluginval's fuzzing does) is
// told the step the plug-in took before it reads its own value back, as it is of any change the
// plug-in makes; else it shows and saves what it wrote, and a restore seems not to bring it back.
TEST (HostTest, Vst3HostSeesASteppedValueWrittenBetweenStepsSnappedAndRestored)
{
    auto source = loadVst3();
    auto target = loadVst3();
    ASSERT_NE (source.instance, nullptr);
    ASSERT_NE (target.instance, nullptr);

    // Shares of the way from one step to the next, below and above the middle.
    constexpr float betweenSteps[] = { 0.3f, 0.8f };
    for (int index = 0; index < expected::parameterCount; ++index)
    {
        if (expected::parameters[index].kind == expected::ParameterKind::floating)
            continue;
        auto& parameter = *source.instance->getParameters()[index];
        auto& restoredParameter = *target.instance->getParameters()[index];
        const auto lastStep = (float) (parameter.getNumSteps() - 1);
        for (const auto share : betweenSteps)
        {
            const auto written = (std::floor (lastStep / 2.0f) + share) / lastStep;
            const auto snapped = std::round (written * lastStep) / lastStep;
            SCOPED_TRACE (std::string (expected::parameters[index].id) + " written " + std::to_string (written));

            // As pluginval writes: the host's own value, which its edit controller then takes.
            parameter.setValue (written);
            EXPECT_EQ (parameter.getValue(), snapped);
            EXPECT_EQ (parameter.getText (parameter.getValue(), 100), parameter.getText (snapped, 100));

            juce::MemoryBlock state;
            source.instance->getStateInformation (state);
            // The other end of the range meanwhile, which the restore must undo.
            parameter.setValue (snapped < 0.5f ? 1.0f : 0.0f);
            source.instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (parameter.getValue(), snapped) << "after the restore";

            target.instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (restoredParameter.getValue(), snapped) << "in a new instance";
        }
    }
}

#if MAROVINE_LINUX_HOSTS // the LV2 bundle and the Linux hosts' tools
TEST (HostTest, Lv2BundleLoadsWithTheSameParametersAndPassesAudio)
{
    ASSERT_TRUE (juce::File (MAROVINE_LV2_BUNDLE).isDirectory()) << MAROVINE_LV2_BUNDLE;
    auto hosted = loadLv2();
    ASSERT_NE (hosted.instance, nullptr);

    EXPECT_EQ (hosted.description.name, JucePlugin_Name);
    EXPECT_EQ (hosted.description.manufacturerName, JucePlugin_Manufacturer);

    // LV2 hosts list the controls in their own order, and the wrapper adds its own enable switch.
    juce::StringArray hostedNames;
    for (auto* parameter : hosted.instance->getParameters())
        hostedNames.add (parameter->getName (100));
    for (const auto& parameter : expected::parameters)
        EXPECT_TRUE (hostedNames.contains (parameter.id)) << parameter.id << " missing from " << hostedNames.joinIntoString (", ");
    EXPECT_LE (hostedNames.size(), expected::parameterCount + 1) << hostedNames.joinIntoString (", ");

    expectAudioPassesThrough (*hosted.instance);
}

// The LV2 wrapper would write its own "enabled" port into a bypass parameter named to it before
// every block, so Bypass stays a parameter of its own there and the window's switch holds.
TEST (HostTest, Lv2KeepsBypassAsItsOwnSwitch)
{
    auto hosted = loadLv2();
    ASSERT_NE (hosted.instance, nullptr);

    juce::AudioProcessorParameter* bypass = nullptr;
    for (auto* parameter : hosted.instance->getParameters())
        if (parameter->getName (100) == "Bypass")
            bypass = parameter;
    ASSERT_NE (bypass, nullptr);
    expectBypassTurnsTheSoundDry (*hosted.instance, *bypass);
}

// An independent host's view of the factory data: Ardour's VST3 scanner.
TEST (HostTest, ArdourScannerReadsTheFactoryData)
{
    const juce::File scanner ("/usr/lib/ardour7/ardour-vst3-scanner");
    ASSERT_TRUE (scanner.existsAsFile()) << "install Debian's ardour package";

    const auto cacheHome = juce::File::createTempFile ("ardour-cache");
    ASSERT_TRUE (cacheHome.createDirectory());
    const auto command = "env LD_LIBRARY_PATH=/usr/lib/ardour7 XDG_CACHE_HOME=" + cacheHome.getFullPathName().quoted()
                       + " " + scanner.getFullPathName() + " -f -v " + juce::String (MAROVINE_VST3_BUNDLE).quoted();

    const auto scan = runProcess ({ "/bin/sh", "-c", command });
    const auto& output = scan.output;
    EXPECT_EQ (scan.exitCode, 0) << output;
    cacheHome.deleteRecursively();

    for (auto expected : { "ABCDEF019182FAEB4F4258504D525656", JucePlugin_Name, JucePlugin_Manufacturer, "1.14.0", "Fx" })
        EXPECT_TRUE (output.contains (expected)) << "missing " << expected << " in:\n" << output;
}
#endif

// What a host does when the user opens the plug-in's window: it asks the instance for its view.
TEST (HostTest, Vst3OpensItsWindowAtTheDesignSize)
{
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);
    ASSERT_TRUE (hosted.instance->hasEditor());
    const std::unique_ptr<juce::AudioProcessorEditor> window (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 500);
    EXPECT_EQ (window->getHeight(), 625);
}

#if MAROVINE_LINUX_HOSTS // the LV2 bundle and the Linux hosts' tools
// What an LV2 host shows beside the plug-in's name: lv2info reads the bundle the way hosts do. Empty
// links would read as paths inside the bundle.
TEST (HostTest, Lv2HostsShowTheCompanysWebAddressAndEmail)
{
    const auto folder = juce::File (MAROVINE_LV2_BUNDLE).getParentDirectory();
    const auto info = runProcess ({ "env", "LV2_PATH=" + folder.getFullPathName(), "lv2info", MAROVINE_LV2_URI });
    ASSERT_EQ (info.exitCode, 0) << info.output;

    const auto field = [&] (const juce::String& name)
    {
        for (const auto& line : juce::StringArray::fromLines (info.output))
            if (line.trim().startsWith (name + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return juce::String();
    };
    EXPECT_EQ (field ("Author Homepage"), JucePlugin_ManufacturerWebsite);
    EXPECT_EQ (field ("Author Email"), JucePlugin_ManufacturerEmail);
    EXPECT_TRUE (field ("Author Homepage").startsWith ("https://")) << info.output;
    EXPECT_TRUE (field ("Author Email").startsWith ("mailto:")) << info.output;
}

// LV2 hosts send and store a parameter's real value, between the lv2:minimum and lv2:maximum of the
// generated description; the named values (scale points) have to sit on that scale, where the
// plug-in gives the same names.
TEST (HostTest, Lv2ScalePointsSitOnTheirParametersRange)
{
    const auto description = juce::File (MAROVINE_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (description.isNotEmpty());
    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);

    const auto number = [] (const juce::String& text, const char* key)
    {
        return text.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf (";", false, false).trim();
    };

    juce::StringArray named;
    const auto& parameters = hosted.instance->getParameters();
    for (int index = 0; index < expected::parameterCount; ++index)
    {
        auto* parameter = parameters[index];
        const auto name = parameter->getName (100);
        const auto start = description.indexOf ("\nplug:" + name + "\n");
        ASSERT_GE (start, 0) << name << " missing from dsp.ttl";
        const auto block = description.substring (start, description.indexOf (start, " .\n"));
        auto points = block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false);
        if (points.isEmpty())
            continue;

        SCOPED_TRACE (name.toStdString());
        named.add (name);
        const auto minimum = number (block, "lv2:minimum").getDoubleValue();
        const auto maximum = number (block, "lv2:maximum").getDoubleValue();
        ASSERT_LT (minimum, maximum);

        int count = 0;
        for (; points.contains ("rdfs:label \""); ++count)
        {
            const auto label = points.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto value = number (points, "rdf:value").getDoubleValue();
            points = points.fromFirstOccurrenceOf ("rdf:value", false, false);

            EXPECT_GE (value, minimum) << label;
            EXPECT_LE (value, maximum) << label;
            EXPECT_EQ (label, parameter->getText ((float) ((value - minimum) / (maximum - minimum)), 100)) << "at " << value;
        }
        EXPECT_EQ (count, parameter->getNumSteps());
    }
    EXPECT_TRUE (named.contains ("OverSampling")) << named.joinIntoString (", ");
}
#endif

namespace
{
// What a preset chosen in the plug-in's own preset strip gives, with Bypass on beforehand: every
// parameter's normalised value, in host order. A preset holds no Bypass, so Bypass stays as it was.
std::vector<float> valuesAfterThePresetStripChose (const juce::String& name)
{
    MarovineVerbAudioProcessor reference;
    reference.getParameters()[0]->setValueNotifyingHost (1.0f);
    reference.presetManager->loadPreset (name);
    EXPECT_EQ (reference.parameterState.state.getProperty (Names::Preset).toString(), name);

    std::vector<float> values;
    for (auto* parameter : reference.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The framework's VST3 host keeps a hosted plug-in's state as XML around the component's own block.
const juce::String hostedComponentTag { "IComponent" };

juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, block;
    instance.getStateInformation (hostState);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName (hostedComponentTag))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement (hostedComponentTag)->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (hostState, binary);
    instance.setStateInformation (binary.getData(), (int) binary.getSize());
}

// The preset name and modified flag a hosted VST3 instance's saved state carries.
std::pair<juce::String, juce::String> presetShownBy (juce::AudioPluginInstance& instance)
{
    const auto state = componentStateOf (instance);
    const auto contents = StateBlock::read (state.getData(), state.getSize());
    if (contents.xml == nullptr)
        return {};
    return { contents.xml->getStringAttribute ("Name"), contents.xml->getStringAttribute ("Dirty") };
}

// What a VST3 host does with a preset file the user picks in its preset menu.
bool applyVst3PresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& presetFile) : content (presetFile) {}
        void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (content); }

        const juce::MemoryBlock& content;
        bool applied = false;
    } visitor { file };

    instance.getExtensions (visitor);
    return visitor.applied;
}

// A state the host restores before a preset is chosen: an edited preset of another name, every
// parameter away from where presets put it, and Bypass on.
void restoreAnEditedState (juce::AudioPluginInstance& instance)
{
    auto state = componentStateOf (instance);
    const auto contents = StateBlock::read (state.getData(), state.getSize());
    ASSERT_NE (contents.xml, nullptr);
    StateBlock::write (juce::ValueTree::fromXml (*contents.xml), "Edited elsewhere", true, state);
    setComponentState (instance, state);

    for (auto* parameter : instance.getParameters())
        parameter->setValueNotifyingHost (0.37f);
    instance.getParameters()[0]->setValueNotifyingHost (1.0f);
    ASSERT_EQ (presetShownBy (instance), std::make_pair (juce::String ("Edited elsewhere"), juce::String ("1")));
}
} // namespace

// A VST3 host applies a factory preset file to the instance: every value as the preset strip sets it,
// the preset's name shown without the modified marker.
TEST (HostTest, Vst3FactoryPresetFilesDoWhatThePresetStripDoes)
{
    const juce::File folder (MAROVINE_VST3_PRESETS_DIR);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), PresetManager::factoryPresetNames.size());

    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);

    for (const auto& name : PresetManager::factoryPresetNames)
    {
        SCOPED_TRACE (name.toStdString());
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (name + ".vstpreset").loadFileAsData (file));
        restoreAnEditedState (*hosted.instance);

        ASSERT_TRUE (applyVst3PresetFile (*hosted.instance, file));

        const auto expectedValues = valuesAfterThePresetStripChose (name);
        const auto& parameters = hosted.instance->getParameters();
        ASSERT_EQ ((size_t) parameters.size(), expectedValues.size());
        for (size_t index = 0; index < expectedValues.size(); ++index)
            EXPECT_NEAR (parameters[(int) index]->getValue(), expectedValues[index], 1.0e-6f) << expected::parameters[index].id;
        EXPECT_EQ (presetShownBy (*hosted.instance), std::make_pair (name, juce::String ("0")));
    }
}

#if MAROVINE_LINUX_HOSTS // the LV2 bundle and the Linux hosts' tools
// An LV2 host's view: Debian's lilv, as hosts use it, finds one preset per factory preset, labelled
// with its name and commented (Ardour counts only commented presets as factory presets), whose state
// is the block the plug-in reads back to exactly what the preset strip sets.
TEST (HostTest, Lv2HostsFindEveryFactoryPresetWithItsState)
{
    const auto folder = juce::File (MAROVINE_LV2_BUNDLE).getParentDirectory();
    const auto dump = runProcess ({ "env", "LV2_PATH=" + folder.getFullPathName(), MAROVINE_LV2_PRESET_DUMP,
                                    MAROVINE_LV2_URI, MAROVINE_LV2_URI ":StateString" });
    ASSERT_EQ (dump.exitCode, 0) << dump.output;

    juce::StringArray labels;
    for (const auto& line : juce::StringArray::fromLines (dump.output.trimEnd()))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        ASSERT_EQ (fields.size(), 3) << line;
        const auto& name = fields[0];
        SCOPED_TRACE (name.toStdString());
        labels.add (name);
        EXPECT_TRUE (fields[1].isNotEmpty()) << "no comment";

        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (fields[2]));
        MarovineVerbAudioProcessor restored;
        restored.getParameters()[0]->setValueNotifyingHost (1.0f);
        restored.setStateInformation (state.getData(), (int) state.getSize());

        const auto expectedValues = valuesAfterThePresetStripChose (name);
        for (size_t index = 0; index < expectedValues.size(); ++index)
            EXPECT_NEAR (restored.getParameters()[(int) index]->getValue(), expectedValues[index], 1.0e-6f) << expected::parameters[index].id;
        EXPECT_EQ (restored.parameterState.state.getProperty (Names::Preset).toString(), name);
        EXPECT_FALSE (restored.presetManager->isDirty);
    }

    labels.sort (false);
    auto expectedLabels = PresetManager::factoryPresetNames;
    expectedLabels.sort (false);
    EXPECT_EQ (labels, expectedLabels);
}

// The manifest the framework writes lists one program preset of its own; the build puts the factory
// presets in its place, and doing so again leaves the bundle as it was.
TEST (HostTest, Lv2ManifestListsOnlyTheFactoryPresetsHoweverOftenTheyAreWritten)
{
    const juce::File built (MAROVINE_LV2_BUNDLE);
    const juce::TemporaryFile copy;
    ASSERT_TRUE (built.copyDirectoryTo (copy.getFile()));
    const auto manifest = built.getChildFile ("manifest.ttl").loadFileAsString();

    // The framework's program preset, as a fresh link writes it.
    const auto programPreset = juce::String ("<") + MAROVINE_LV2_URI + ":preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + MAROVINE_LV2_URI
                             + "> ;\n\trdfs:label \"Default\" ;\n\tstate:state [ <" + MAROVINE_LV2_URI + ":Program> \"0\"^^xsd:int ; ] .\n\n";
    ASSERT_TRUE (copy.getFile().getChildFile ("manifest.ttl").replaceWithText (programPreset + manifest, false, false, "\n"));

    const auto tool = juce::File (MAROVINE_TOOLS_DIR).getChildFile ("marovine-host-presets").getFullPathName();
    for (int run = 0; run < 2; ++run)
    {
        const auto result = runProcess ({ tool, "--lv2", copy.getFile().getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        for (const auto* file : { "manifest.ttl", "presets.ttl" })
            EXPECT_EQ (copy.getFile().getChildFile (file).loadFileAsString(), built.getChildFile (file).loadFileAsString()) << file << " after run " << run;
    }

    EXPECT_FALSE (manifest.contains (":Program>")) << manifest;
    int listed = 0;
    for (const auto& line : juce::StringArray::fromLines (manifest))
        listed += line == "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;" ? 1 : 0;
    EXPECT_EQ (listed, PresetManager::factoryPresetNames.size());
    copy.getFile().deleteRecursively();
}
#endif

// A project saved with a space of the user's, reopened in a host: the VST3 plays the response its
// state carries exactly as the plug-in does in process, and saves the copy again unchanged.
TEST (HostTest, Vst3StateCarriesAUsersSpace)
{
    constexpr int spring = 2, blockSize = 256;
    const auto springOnly = [] (ProcessorHarness& harness)
    {
        harness.switchEveryStageOff();
        harness.set ({ { Parameters::ids.TimeOn, 1 }, { Parameters::ids.Time, 0.66f } });
    };
    ProcessorHarness reference, builtIn;
    springOnly (reference);
    springOnly (builtIn);
    reference.processor.userSpaces->loadNow (spring, { "Tunnel.wav", decayingNoise (2, 44100.0, 0.6), 44100.0, 24, false });
    reference.processor.userSpaces->applyState();
    juce::MemoryBlock state;
    reference.processor.getStateInformation (state);

    auto hosted = loadVst3();
    ASSERT_NE (hosted.instance, nullptr);
    setComponentState (*hosted.instance, state);

    // The copy of the response, as text, in a saved block.
    const auto copyIn = [] (const juce::MemoryBlock& block)
    {
        const auto contents = StateBlock::read (block.getData(), block.getSize());
        const auto* copy = contents.xml != nullptr ? contents.xml->getChildByName (StoredImpulse::type) : nullptr;
        return copy != nullptr ? copy->getStringAttribute (StoredImpulse::file) + " " + copy->getStringAttribute (StoredImpulse::audio) : juce::String();
    };
    EXPECT_TRUE (copyIn (state).startsWith ("Tunnel.wav "));
    EXPECT_EQ (copyIn (componentStateOf (*hosted.instance)), copyIn (state));

    const auto input = makeNoise (2, 48000, 0.5f, 4);
    reference.prepare (48000.0, blockSize);
    builtIn.prepare (48000.0, blockSize);
    const auto expected = reference.process (input, blockSize);
    auto& instance = *hosted.instance;
    instance.enableAllBuses();
    instance.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, output.getNumSamples() - start));
        instance.processBlock (block, midi);
    }
    instance.releaseResources();

    EXPECT_LE (maxDifference (output, expected, 0, output.getNumSamples()), 1.0e-6f);
    EXPECT_GT (maxDifference (builtIn.process (input, blockSize), expected, 0, output.getNumSamples()), 0.01f) << "the user's spring is heard";
}
