// A space's shape: each setting alone sounds as the file it describes, made here by other means;
// the decay setting reaches its share of the decay time; spaces with one shape share their spectra;
// the state and user presets carry the shapes, and a damaged shape is read into its ranges.
#include "../tools/analysis/RoomAcoustics.h"
#include "dsp/EnergyDecay.h"
#include "dsp/ImpulseResponse.h"
#include "dsp/ReverbStage.h"
#include "state/Parameters.h"
#include "state/ResourceCatalogue.h"
#include "state/StoredShape.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"

#include <EmbeddedLists.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int hall = 3;

// A decaying noise whose samples never come near zero (each at least half its envelope, which
// falls by 40 dB over the file), so that trimming leaves it whole and only the shape cuts it.
juce::AudioBuffer<float> steadyDecay (int numSamples)
{
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope = std::pow (10.0, -2.0 * i / numSamples);
        const auto magnitude = 0.5 + 0.5 * random.nextDouble();
        buffer.setSample (0, i, (float) ((random.nextBool() ? 0.9 : -0.9) * magnitude * envelope));
    }
    return buffer;
}

// Each sample times gainAt (its index).
juce::AudioBuffer<float> weighted (juce::AudioBuffer<float> buffer, const std::function<double (int)>& gainAt)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (buffer.getSample (0, i) * gainAt (i)));
    return buffer;
}

juce::AudioBuffer<float> samplesFrom (const juce::AudioBuffer<float>& buffer, int first, int count)
{
    juce::AudioBuffer<float> part (buffer.getNumChannels(), count);
    part.copyFrom (0, 0, buffer, 0, first, count);
    return part;
}

// What the hall plays for a burst of noise with that response and shape, alone.
juce::AudioBuffer<float> rendered (const juce::AudioBuffer<float>& response, double responseRate, const ImpulseShape& shape)
{
    ProcessorHarness harness;
    harness.switchEveryStageOff();
    harness.set ({ { Parameters::ids.TimeOn, 1 }, { Parameters::ids.Time, 1.0f } });
    auto& spaces = *harness.processor.userSpaces;
    spaces.loadNow (hall, { "response.wav", response, responseRate, 32, true });
    spaces.setShape (hall, shape);
    spaces.applyState();
    harness.prepare (rate, blockSize);
    auto input = makeNoise (2, (int) (2.5 * rate), 0.0f, 1);
    input.copyFrom (0, 0, makeNoise (1, 2048, 0.5f, 3), 0, 0, 2048);
    input.copyFrom (1, 0, makeNoise (1, 2048, 0.5f, 4), 0, 0, 2048);
    return harness.process (input, blockSize);
}

struct SettingCase
{
    const char* name;
    ImpulseShape shape;
    // The file the setting describes and its rate, made from the original by other means.
    std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)> describedFile;
    double describedRate = rate;
    // A described file that fades to nothing at an end is played untrimmed, as it was made.
    bool describedUntrimmed = false;
    double outputGain = 1.0;
    int outputDelay = 0;
};

ImpulseShape with (std::function<void (ImpulseShape&)> change)
{
    ImpulseShape shape;
    change (shape);
    return shape;
}
} // namespace

TEST (ImpulseShapeTest, EachSettingAloneSoundsAsTheFileItDescribes)
{
    const auto original = steadyDecay ((int) (1.2 * rate));
    const auto length = original.getNumSamples();
    const auto pi = juce::MathConstants<double>::pi;
    const auto originalDecay = marovine::acoustics::decayTime (
        marovine::acoustics::schroederDecayDb (std::vector<double> (original.getReadPointer (0), original.getReadPointer (0) + length), 0), rate, -5.0, -35.0);
    ASSERT_GT (originalDecay, 0.5);

    auto withSilence = original;
    withSilence.setSize (1, length + 1440, true, true);
    withSilence.clear();
    withSilence.copyFrom (0, 1440, original, 0, 0, length);

    const SettingCase cases[] = {
        { "start 120 ms", with ([] (auto& s) { s.startMs = 120.0f; }), [] (const auto& file) { return samplesFrom (file, 5760, file.getNumSamples() - 5760); } },
        { "length 0.4 s", with ([] (auto& s) { s.lengthSeconds = 0.4f; }), [] (const auto& file) { return samplesFrom (file, 0, 19200); } },
        { "fade-in 50 ms", with ([] (auto& s) { s.fadeInMs = 50.0f; }),
          [pi] (const auto& file) { return weighted (file, [pi] (int i) { return i < 2400 ? 0.5 * (1.0 - std::cos (pi * i / 2400)) : 1.0; }); }, rate, true },
        { "fade-out 30 %", with ([] (auto& s) { s.fadeOutPercent = 30.0f; }),
          [pi, length] (const auto& file)
          {
              const auto fade = juce::roundToInt (0.3 * length);
              return weighted (file, [=] (int i) { return i < length - fade ? 1.0 : 0.5 * (1.0 + std::cos (pi * (i - (length - fade) + 1) / fade)); });
          },
          rate, true },
        { "decay 0.5", with ([] (auto& s) { s.decay = 0.5f; }),
          [originalDecay] (const auto& file) { return weighted (file, [=] (int i) { return std::pow (10.0, -60.0 * (1.0 / 0.5 - 1.0) * (i / rate) / originalDecay / 20.0); }); }, rate, true },
        { "reverse", with ([] (auto& s) { s.reverse = true; }),
          [] (const auto& file)
          {
              auto reversed = file;
              reversed.reverse (0, reversed.getNumSamples());
              return reversed;
          } },
        { "size 200 %", with ([] (auto& s) { s.sizePercent = 200.0f; }), [] (const auto& file) { return file; }, rate / 2.0 },
        { "size 50 %", with ([] (auto& s) { s.sizePercent = 50.0f; }), [] (const auto& file) { return file; }, rate * 2.0 },
        { "level -7.5 dB", with ([] (auto& s) { s.levelDb = -7.5f; }), [] (const auto& file) { return file; }, rate, false, std::pow (10.0, -7.5 / 20.0) },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        const auto shaped = rendered (original, rate, test.shape);
        auto expected = rendered (test.describedFile (original), test.describedRate, with ([&] (auto& s) { s.trim = ! test.describedUntrimmed; }));
        expected.applyGain ((float) test.outputGain);
        ASSERT_EQ (shaped.getNumSamples(), expected.getNumSamples());
        const auto level = expected.getMagnitude (0, expected.getNumSamples());
        ASSERT_GT (level, 0.01f);
        EXPECT_LE (maxDifference (shaped, expected, 0, expected.getNumSamples()), 1.0e-5f); // -100 dBFS
        EXPECT_GT (maxDifference (shaped, rendered (original, rate, {}), 0, expected.getNumSamples()), 1.0e-3f);
    }

    SCOPED_TRACE ("trim off keeps the file's own leading silence");
    const auto delayed = rendered (withSilence, rate, with ([] (auto& s) { s.trim = false; }));
    const auto trimmed = rendered (withSilence, rate, {});
    const auto span = delayed.getNumSamples() - 1440;
    juce::AudioBuffer<float> shifted (2, span), head (2, span);
    for (int channel = 0; channel < 2; ++channel)
    {
        shifted.copyFrom (channel, 0, delayed, channel, 1440, span);
        head.copyFrom (channel, 0, trimmed, channel, 0, span);
    }
    EXPECT_LE (maxDifference (shifted, head, 0, span), 1.0e-5f);
    EXPECT_LE (delayed.getMagnitude (0, 1440), 1.0e-6f);
    EXPECT_LE (maxDifference (trimmed, rendered (original, rate, {}), 0, trimmed.getNumSamples()), 0.0f);
}

// The envelope brings the decay time to its share of the response's own, as the analysis measures it.
TEST (ImpulseShapeTest, DecayBringsTheDecayTimeToItsShare)
{
    const auto response = decayingNoise (2, rate, 2.0, 21);
    const auto own = EnergyDecay::decaySeconds (ImpulseResponse::prepare (response, rate, rate), rate);
    ASSERT_NEAR (own, 1.0, 0.1); // the noise falls 60 dB in a second
    for (const auto share : { 0.25f, 0.5f, 0.8f })
    {
        SCOPED_TRACE (share);
        const auto shaped = ImpulseResponse::prepare (response, rate, rate, with ([share] (auto& s) { s.decay = share; }));
        EXPECT_NEAR (EnergyDecay::decaySeconds (shaped, rate) / own, share, 0.03 * share);
    }
}

// Shapes key the table of prepared responses: stages with the same shapes share the spectra of all
// four spaces, and a space shaped differently has spectra of its own.
TEST (ImpulseShapeTest, StagesWithTheSameShapesShareTheirSpectra)
{
    const auto makeStage = [] (const ImpulseShape& hallShape)
    {
        auto stage = std::make_unique<ReverbStage>();
        for (int space = 0; space < ReverbStage::numSpaces; ++space)
        {
            const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
            stage->setImpulseResponse (space, resource.data, (size_t) resource.size);
        }
        ReverbStage::UserResponses choices {};
        choices[0].shape.reverse = true;
        choices[hall].shape = hallShape;
        stage->setUserResponses (choices);
        stage->prepare ({ rate, (juce::uint32) blockSize, 2 });
        return stage;
    };
    const auto shortHall = with ([] (auto& s) { s.lengthSeconds = 1.5f; });
    const auto first = makeStage (shortHall), second = makeStage (shortHall);
    EXPECT_TRUE (first->sharesImpulseResponsesWith (*second));
    EXPECT_EQ (first->getImpulseResponseLength (hall), juce::roundToInt (1.5 * rate));
    EXPECT_FALSE (first->sharesImpulseResponsesWith (*makeStage (with ([] (auto& s) { s.lengthSeconds = 1.4f; }))));
}

namespace
{
juce::MemoryBlock stateOf (MarovineVerbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Half a second of noise through each space alone, one after the other.
juce::AudioBuffer<float> playedAcrossTime (ProcessorHarness& harness)
{
    harness.prepare (rate, blockSize);
    harness.processor.userSpaces->applyState();
    constexpr int part = (int) rate / 2;
    juce::AudioBuffer<float> played (2, 4 * part);
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
    {
        harness.set (Parameters::ids.Time, std::array { 0.0f, 0.33f, 0.66f, 1.0f }[(size_t) space]);
        const auto output = harness.process (makeNoise (2, part, 0.5f, 9 + space), blockSize);
        for (int channel = 0; channel < 2; ++channel)
            played.copyFrom (channel, space * part, output, channel, 0, part);
    }
    return played;
}

// All four spaces shaped: two built-in, a stereo file of the user's in the plate and a true-stereo
// one in the hall.
void shapeAllFour (UserSpaces& spaces)
{
    spaces.loadNow (1, { "plate.wav", decayingNoise (2, 44100.0, 0.9, 51), 44100.0, 32, true });
    spaces.loadNow (hall, { "quad.wav", decayingNoise (4, rate, 1.1, 52), rate, 32, true });
    spaces.setShape (0, with ([] (auto& s) { s.reverse = true; s.levelDb = -3.0f; }));
    spaces.setShape (1, with ([] (auto& s) { s.startMs = 30.0f; s.fadeInMs = 12.0f; s.sizePercent = 140.0f; }));
    spaces.setShape (2, with ([] (auto& s) { s.decay = 0.4f; s.trim = false; }));
    spaces.setShape (hall, with ([] (auto& s) { s.lengthSeconds = 0.7f; s.fadeOutPercent = 50.0f; }));
    spaces.applyState();
}
} // namespace

TEST (ImpulseShapeTest, TheStateCarriesTheShapesOfAllFourSpaces)
{
    ProcessorHarness saved;
    saved.switchEveryStageOff();
    saved.set (Parameters::ids.TimeOn, 1.0f);
    shapeAllFour (*saved.processor.userSpaces);
    const auto state = stateOf (saved.processor);

    ProcessorHarness opened, unshaped, reopened;
    opened.processor.setStateInformation (state.getData(), (int) state.getSize());
    opened.processor.userSpaces->waitUntilRestored();
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
        EXPECT_EQ (opened.processor.userSpaces->getShape (space), saved.processor.userSpaces->getShape (space)) << "space " << space;
    EXPECT_EQ (opened.processor.userSpaces->getFileName (hall), "quad.wav");

    const auto original = playedAcrossTime (saved);
    EXPECT_LE (maxDifference (playedAcrossTime (opened), original, 0, original.getNumSamples()), 0.0f);

    // The same files unshaped sound otherwise; a state without shapes brings that sound back.
    unshaped.switchEveryStageOff();
    unshaped.set (Parameters::ids.TimeOn, 1.0f);
    auto& spaces = *unshaped.processor.userSpaces;
    shapeAllFour (spaces);
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
        spaces.setShape (space, {});
    spaces.applyState();
    const auto plainState = stateOf (unshaped.processor);
    const auto plain = playedAcrossTime (unshaped);
    EXPECT_GT (maxDifference (plain, original, 0, original.getNumSamples()), 0.01f);
    EXPECT_FALSE (unshaped.processor.parameterState.state.getChildWithName (StoredShape::type).isValid());
    reopened.processor.setStateInformation (plainState.getData(), (int) plainState.getSize());
    reopened.processor.userSpaces->waitUntilRestored();
    EXPECT_TRUE (reopened.processor.userSpaces->getShape (hall).isDefault());
    EXPECT_LE (maxDifference (playedAcrossTime (reopened), plain, 0, plain.getNumSamples()), 0.0f);
}

TEST (ImpulseShapeTest, UserPresetsKeepTheShapesAndFactoryPresetsBringTheSpacesBackUnshaped)
{
    ProcessorHarness harness;
    auto& spaces = *harness.processor.userSpaces;
    auto& presets = *harness.processor.presetManager;
    shapeAllFour (spaces);
    const auto shaped = spaces.getShape (2);
    ASSERT_FALSE (shaped.isDefault());
    ASSERT_TRUE (presets.savePreset ("Shaped", harness.processor.parameterState.copyState()).wasOk());

    presets.loadPreset (PresetManager::factoryPresetNames[1]);
    spaces.applyState();
    for (int space = 0; space < ReverbStage::numSpaces; ++space)
        EXPECT_TRUE (spaces.getShape (space).isDefault()) << "space " << space;

    presets.loadPreset ("Shaped");
    spaces.applyState();
    EXPECT_EQ (spaces.getShape (2), shaped);
    EXPECT_EQ (spaces.getFileName (1), "plate.wav");
}

// A shape comes from outside with the state: numbers out of range are clamped, settings that are no
// number or switch and unknown keys are ignored, children naming no space are left behind, the
// first shape of a space counts, and the parameters and copies beside them are restored.
TEST (ImpulseShapeTest, ADamagedShapeIsReadIntoItsRangesAndTheRestIsRestored)
{
    ProcessorHarness source;
    source.set (Parameters::ids.Time, 0.8f);
    source.processor.userSpaces->loadNow (1, { "plate.wav", decayingNoise (2, rate, 0.3, 61), rate, 32, true });
    auto tree = source.processor.parameterState.copyState();
    const auto addShape = [&tree] (std::initializer_list<juce::NamedValueSet::NamedValue> properties)
    {
        juce::ValueTree child (StoredShape::type);
        for (const auto& property : properties)
            child.setProperty (property.name, property.value, nullptr);
        tree.appendChild (child, nullptr);
    };
    addShape ({ { "space", "0" }, { "start", "9000" }, { "decay", "0.01" }, { "level", "-1e30" }, { "length", "nan" } });
    addShape ({ { "space", "0" }, { "start", "40" } }); // a second shape of the room: ignored
    addShape ({ { "space", "1" }, { "start", "twenty" }, { "fadein", "" }, { "reverse", "maybe" }, { "size", "150" }, { "colour", "red" } });
    addShape ({ { "space", "2" }, { "reverse", "on" }, { "trim", "0" }, { "fadeout", "-5" } });
    addShape ({ { "space", "9" }, { "start", "40" } });
    addShape ({ { "space", "x" }, { "start", "40" } });

    const auto block = blockWithText (tree.toXmlString());
    ProcessorHarness restored;
    restored.processor.setStateInformation (block.getData(), (int) block.getSize());
    restored.processor.userSpaces->waitUntilRestored();
    auto& spaces = *restored.processor.userSpaces;

    const auto room = spaces.getShape (0);
    EXPECT_EQ (room.startMs, ImpulseShape::startRange.maximum);
    EXPECT_EQ (room.decay, ImpulseShape::decayRange.minimum);
    EXPECT_EQ (room.levelDb, ImpulseShape::levelRange.minimum);
    EXPECT_EQ (room.lengthSeconds, ImpulseShape::lengthRange.standard);
    EXPECT_EQ (spaces.getShape (1), with ([] (auto& s) { s.sizePercent = 150.0f; }));
    EXPECT_EQ (spaces.getShape (2), with ([] (auto& s) { s.reverse = true; s.trim = false; }));
    EXPECT_TRUE (spaces.getShape (hall).isDefault());
    EXPECT_EQ (spaces.getFileName (1), "plate.wav");
    EXPECT_NEAR (restored.processor.parameterState.getRawParameterValue (Parameters::ids.Time)->load(), 0.8f, 1.0e-6f);
    auto shapes = 0;
    for (const auto& child : restored.processor.parameterState.state)
        shapes += child.hasType (StoredShape::type) ? 1 : 0;
    EXPECT_EQ (shapes, 3);
}
