/*
 * Checks the layout of a saved state, what restoring one does to the plug-in, and which blocks are
 * refused. Most tests hand a saved or hand-written block to setStateInformation and read back the
 * parameters, the preset name, the modified flag and the refusal text. Harnesses are often moved
 * away from their defaults first, since a restore that did nothing could otherwise pass for one
 * that restored defaults. A refusal is a text held by the processor until the next change, and its
 * listeners are told through the message loop, so those tests have to run the loop. The last test
 * covers the byte-level UTF-8 check on its own.
 */
#include "state/Parameters.h"
#include "state/XmlText.h"
#include "support/AudioFiles.h"
#include "support/ExpectedParameters.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

namespace
{
// Takes the state by the call a host uses, so the block comes with its header and closing byte.
juce::MemoryBlock saveState (MarovineVerbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The block's text, without the header and the closing zero byte.
juce::String stateText (const juce::MemoryBlock& block)
{
    constexpr auto header = (int) StateBlock::headerSize;
    // The length is counted, not searched for: a block of 109 bytes with a header of 8 gives 100
    // bytes of text. The block must hold at least the header and the closing byte, or the count
    // would be negative.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + header, (int) block.getSize() - header - 1);
}

// The index of the one space these tests load or shape, so that a change and the check on it speak
// of the same space.
constexpr int hall = 3;

// A short stereo response, as a file of the user's would give it.
UserImpulseFile::Audio usersAudio()
{
    UserImpulseFile::Audio audio;
    // The rate is used twice, to make the samples and to describe them. The two have to agree for
    // the response to last as long as it was made.
    audio.samples = decayingNoise (2, 48000.0, 0.3);
    audio.sampleRate = 48000.0;
    audio.fileName = "Stairwell.wav";
    return audio;
}

// The default shape but for one setting.
ImpulseShape shapeWith (float ImpulseShape::* setting, float value)
{
    ImpulseShape shape;
    // setting is a pointer to a member, so a call with &ImpulseShape::startMs and 20.0f changes
    // that one field and leaves the others as they were built.
    shape.*setting = value;
    return shape;
}

// The message loop until done, or a bound of ten seconds.
bool runLoopUntil (const std::function<bool()>& done)
{
    // Up to 1000 rounds of 10 ms. The condition is asked before each round, so one that already
    // holds returns without dispatching anything, and it is asked again at the end, so a change
    // made in the last round still counts.
    for (int round = 0; round < 1000 && ! done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

// Counts a broadcaster's change messages while it lives.
struct ChangeCounter : juce::ChangeListener
{
    // Listens from construction to destruction, so both the broadcaster and the count must outlive
    // the counter. The framework sends change messages later and merges those still waiting: two
    // changes made before the loop runs are counted once.
    ChangeCounter (juce::ChangeBroadcaster& source, int& countInto) : broadcaster (source), count (countInto) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int& count;
};

// A state the tests can recognise: every parameter away from its default.
void moveAwayFromDefaults (ProcessorHarness& harness)
{
    // A parameter left out of this list stays at its default, and a restore that lost it would
    // then go unnoticed. A new parameter therefore needs an entry here with a value other than its
    // default.
    const auto& ids = Parameters::ids;
    harness.set ({ { ids.Bypass, 1 }, { ids.OverSampling, 2 }, { ids.Drive, 0.37f }, { ids.Width, 0.81f }, { ids.Time, 0.12f },
                   { ids.PreDelay, 42 }, { ids.Highpass, 333 }, { ids.Lowpass, 7777 }, { ids.DriveOn, 0 }, { ids.WidthOn, 0 },
                   { ids.TimeOn, 0 }, { ids.LowPassOn, 0 }, { ids.HighPassOn, 0 }, { ids.PreDelayOn, 0 }, { ids.OutGain, -7.5f },
                   { ids.BlendAmount, 0.25f } });
}
} // namespace

TEST (PluginStateTest, FreshStateIsTheDefaultPresetInTheBinaryXmlWrapper)
{
    MarovineVerbAudioProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    // Hosts keep these bytes in their projects: their layout is written out here, not taken from the
    // code under test.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The stored length counts the text alone. Four bytes of magic, four of length and the closing
    // zero make the nine that are taken off. Reading it as little-endian gives the same result on
    // any machine.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = stateText (block);
    // One space, not a line break, stands between the declaration and the root element; the next
    // check extends this to the whole text, which has to be a single line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters Name=\"Default Preset\" Dirty=\"0\">")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Count and lookup work together: when the number of children equals the number of expected
    // ids and each id is found, there is no room left for a child that nobody expects.
    EXPECT_EQ (xml->getNumChildElements(), expected::parameterCount);
    for (const auto& parameter : expected::parameters)
        EXPECT_NE (xml->getChildByAttribute ("id", parameter.id), nullptr) << parameter.id;
}

TEST (PluginStateTest, RoundTripRestoresEveryParameterTheNameAndTheModifiedFlag)
{
    ProcessorHarness source;
    moveAwayFromDefaults (source);
    // The name and the flag are written directly, so the test needs no preset file called My Room.
    source.processor.parameterState.state.setProperty (Names::Preset, "My Room", nullptr);
    source.processor.presetManager->isDirty = true;
    const auto block = saveState (source.processor);

    ProcessorHarness restored;
    restored.processor.setStateInformation (block.getData(), (int) block.getSize());

    // Values travel as decimal text, so they are compared within a few units of the last place and
    // not bit for bit.
    for (const auto& parameter : expected::parameters)
        EXPECT_FLOAT_EQ (restored.get (parameter.id), source.get (parameter.id)) << parameter.id;
    EXPECT_EQ (restored.processor.parameterState.state.getProperty (Names::Preset).toString(), "My Room");
    EXPECT_TRUE (restored.processor.presetManager->isDirty);
    EXPECT_FALSE (restored.processor.presetManager->isLoading);
    EXPECT_EQ (restored.processor.presetManager->currentPreset.toString(), "Default Preset") << "a restore only sets the tree's name";

    // And back again: saving the restored instance gives the same block.
    EXPECT_EQ (stateText (saveState (restored.processor)), stateText (block));
}

TEST (PluginStateTest, UnrecognisedBlocksChangeNothing)
{
    struct Case { const char* name; juce::MemoryBlock block; };
    const auto valid = blockWithText ("<?xml version=\"1.0\"?> <Parameters Name=\"X\"/>");
    // Each row spoils a block in one way. Eight bytes leave the header without any text, and a
    // stored length of 0x80000000 is negative when read as a signed 32-bit number.
    std::vector<Case> cases = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", blockWithText ("<Parameters Name=\"X\"/>") },
        { "stored length 0", blockWithText ("<Parameters Name=\"X\"/>", 0) },
        { "negative stored length", blockWithText ("<Parameters Name=\"X\"/>", 0x80000000u) },
        { "not XML", blockWithText ("this is not a state") },
        { "text starting with a zero byte", blockWithText (juce::String ("\0<Parameters/>", 14)) },
        { "random bytes", juce::MemoryBlock (64, true) },
    };
    // The wrong-magic row is built as a good block and loses the V of VC2! here. The index counts
    // the rows from zero, so it has to move along if a row is added above.
    cases[2].block[0] = 'X';

    // Invalid UTF-8 inside an otherwise well-formed state: a malformed multi-byte sequence must not
    // lead the parser past the end of the block (found by fuzzing).
    auto malformed = blockWithText ("<Parameters Name=\"M\"><PARAM id=\"Drive\" value=\"0.2xxxx\"/></Parameters>");
    // The byte 0xf6 cannot occur in UTF-8, whose highest lead byte is 0xf4. The position is
    // counted from the end: the closing zero, the root's end tag, the element's end and the quote
    // take 17 bytes, so the bytes 23 to 20 from the end lie inside the value. The markup around it
    // stays whole.
    for (int i = 0; i < 4; ++i)
        malformed[(int) malformed.getSize() - 23 + i] = (char) 0xf6;
    cases.push_back ({ "invalid UTF-8", malformed });
    // Overlong UTF-8 that the framework's own check lets through, and whose decoded length its
    // strings then miscount (found by fuzzing).
    const std::string_view overlong = "<Parameters Name=\"\xe0\x8d\xae\"/>";
    // The bytes go in as they are, with their own count, so no string class changes them on the
    // way. The three bytes of the name decode to U+036E, which two bytes can hold; that makes the
    // form overlong.
    cases.push_back ({ "overlong UTF-8", blockWithBytes (overlong, (juce::uint32) overlong.size()) });
    // The framework's parser reads past the end of the text on a reference cut short (found by
    // fuzzing); references XML does not allow are refused with it.
    for (const auto* reference : { "&#x2", "&&#x2;", "&nbsp;", "&#xD800;", "&#x110000;", "&#0;", "&#99999999999;", "&#x-41;" })
        cases.push_back ({ reference, blockWithText (juce::String ("<Parameters Name=\"R\">text ") + reference) });
    // A declaration in front of the root is accepted in other blocks, so what this row puts to the
    // test is the instruction inside the root.
    cases.push_back ({ "processing instruction inside the document",
                       blockWithText ("<?xml version=\"1.0\"?> <Parameters Name=\"P\"><?pi?>text</Parameters>") });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        moveAwayFromDefaults (harness);
        harness.processor.presetManager->isDirty = true;
        // A space of the user's, shaped, in the state as well.
        auto& spaces = *harness.processor.userSpaces;
        spaces.loadNow (hall, usersAudio());
        spaces.setShape (hall, shapeWith (&ImpulseShape::startMs, 20.0f));
        spaces.applyState();
        // Lets the loading and shaping settle before anything is recorded. Without the wait, a
        // change still under way could be mistaken for one caused by the refused block.
        ASSERT_TRUE (runLoopUntil ([&] { return ! spaces.isBusy(); }));
        const auto playingBefore = spaces.getPlayingSpaces();
        // Saved just before the bad block arrives. Comparing the text afterwards covers everything
        // a state holds in one step, whatever parameters it has.
        const auto before = saveState (harness.processor);

        harness.processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_EQ (stateText (saveState (harness.processor)), stateText (before));
        EXPECT_TRUE (harness.processor.presetManager->isDirty);
        EXPECT_EQ (spaces.getPlayingSpaces(), playingBefore);
        // A refused block must not even start work on a space, so nothing may be busy straight
        // after the call.
        EXPECT_FALSE (spaces.isBusy());
        // And says so, in the words the render tool prints for it.
        const auto refusal = harness.processor.stateRefusal.get();
        EXPECT_TRUE (refusal.isNotEmpty());
        // The expected words are worked out from the same bytes, so the test holds no copy of them
        // and a change of wording does not break it.
        EXPECT_EQ (refusal, StateBlock::refusalOf (StateBlock::read (c.block.getData(), c.block.getSize())));
    }
}

// A refused state is said until the next change, whatever it is, and its listeners are told when
// it appears and when it goes.
TEST (PluginStateTest, ARefusalIsKeptUntilTheNextChange)
{
    // One change that must end a refusal. The function is given a harness whose processor has just
    // refused a block.
    struct Case
    {
        const char* name;
        std::function<void (ProcessorHarness&)> change;
    };
    // The lambda is called on the spot: the harness it builds is gone again before the first case
    // runs, and only the block remains.
    const auto wholeState = [] { ProcessorHarness source; moveAwayFromDefaults (source); return saveState (source.processor); }();
    const Case cases[] = {
        { "a state taken", [&] (ProcessorHarness& harness) { harness.processor.setStateInformation (wholeState.getData(), (int) wholeState.getSize()); } },
        { "a preset loaded", [] (ProcessorHarness& harness) { harness.processor.presetManager->loadPreset ("Tobren Vask - Wild room"); } },
        { "a parameter moved", [] (ProcessorHarness& harness) { harness.set (Parameters::ids.Drive, 0.61f); } },
        { "Bypass switched", [] (ProcessorHarness& harness) { harness.set (Parameters::ids.Bypass, 1.0f); } },
        { "a space shaped", [] (ProcessorHarness& harness) { harness.processor.userSpaces->setShape (hall, shapeWith (&ImpulseShape::sizePercent, 150.0f)); } },
        { "a space given a file", [] (ProcessorHarness& harness) { harness.processor.userSpaces->loadNow (hall, usersAudio()); } },
    };
    // The quote after Lost is missing, so the text does not parse as XML and the block is refused.
    const auto broken = blockWithText ("<Parameters Name=\"Lost></Parameters>");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        auto& refusal = harness.processor.stateRefusal;
        int told = 0;
        ChangeCounter counter (refusal.getChangeNotifier(), told);

        harness.processor.setStateInformation (broken.getData(), (int) broken.getSize());
        ASSERT_TRUE (refusal.get().isNotEmpty());
        // Waits for the first message before going on. Messages still waiting are merged, so
        // without this the refusal's coming and its going could arrive as one, and the count would
        // not reach 2.
        ASSERT_TRUE (runLoopUntil ([&] { return told == 1; }));
        // Taking the state, or the same refused again, is no change.
        saveState (harness.processor);
        harness.processor.setStateInformation (broken.getData(), (int) broken.getSize());
        EXPECT_TRUE (refusal.get().isNotEmpty());

        c.change (harness);
        // Asked through the loop and not straight after the change, so that a change whose effect
        // arrives by message is given time to clear the refusal.
        EXPECT_TRUE (runLoopUntil ([&] { return refusal.get().isEmpty(); }));
        EXPECT_TRUE (runLoopUntil ([&] { return told == 2; })) << told;
    }
}

// The plug-in's own states, of every factory preset and of every parameter and a shape moved,
// restore with nothing replaced: a render of them is never stopped.
TEST (PluginStateTest, OwnStatesRestoreWithNothingReplaced)
{
    std::vector<std::pair<juce::String, std::function<void (ProcessorHarness&)>>> cases;
    // The lambda keeps a copy of the name because it is called later, in the loop over the
    // finished cases.
    for (const auto& name : PresetManager::factoryPresetNames)
        cases.push_back ({ name, [name] (ProcessorHarness& harness) { harness.processor.presetManager->loadPreset (name); } });
    cases.push_back ({ "every parameter and a shape moved", [] (ProcessorHarness& harness)
                       {
                           moveAwayFromDefaults (harness);
                           auto shape = shapeWith (&ImpulseShape::startMs, 20.0f);
                           shape.levelDb = -3.5f;
                           shape.reverse = true;
                           harness.processor.userSpaces->setShape (hall, shape);
                       } });

    for (const auto& [name, configure] : cases)
    {
        SCOPED_TRACE (name);
        ProcessorHarness source;
        configure (source);
        const auto block = saveState (source.processor);

        ProcessorHarness restored;
        restored.processor.setStateInformation (block.getData(), (int) block.getSize());
        // Reads the block a second time to ask replacedParts itself. An empty refusal says that
        // the state was taken; the empty list says in addition that no single part of it had to be
        // replaced.
        const auto contents = StateBlock::read (block.getData(), block.getSize());
        ASSERT_NE (contents.xml, nullptr);
        const auto replaced = StateBlock::replacedParts (juce::ValueTree::fromXml (*contents.xml), restored.processor.parameterState);
        EXPECT_TRUE (replaced.isEmpty()) << replaced.joinIntoString ("\n");
        EXPECT_EQ (restored.processor.stateRefusal.get(), juce::String());
    }
}

TEST (PluginStateTest, RecognisedBlocksApplyWhatTheyHold)
{
    // expectedValues names just the parameters a row is about. The harness starts away from its
    // defaults, so finding a default afterwards means the parameter was reset and not simply left
    // alone.
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* expectedName;
        bool expectedDirty;
        std::vector<std::pair<const char*, float>> expectedValues;
    };
    const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters Name=\"Cut\" Dirty=\"1\">"
                                    "<PARAM id=\"Drive\" value=\"0.5\"/></Parameters>");
    // An empty value reads as 0 and is then brought into range: Drive stays at 0, Highpass rises
    // to 60. In the last row nan and 1e999 end up as zero in the same way, +0.75 is read as an
    // ordinary number, and the oversized Dirty figure still counts as set. Among the references,
    // &#x41; is hexadecimal for A and &#66; decimal for B.
    const Case cases[] = {
        { "dirty flag set", blockWithText ("<Parameters Name=\"A\" Dirty=\"1\"/>"), "A", true, {} },
        { "character references", blockWithText ("<Parameters Name=\"&lt;&amp;&gt; &quot;&apos; &#x41;&#66;\"/>"), "<&> \"' AB", false, {} },
        { "dirty flag zero", blockWithText ("<Parameters Name=\"A\" Dirty=\"0\"/>"), "A", false, {} },
        { "no name", blockWithText ("<Parameters Dirty=\"1\"/>"), "", true, {} },
        { "empty value reads as zero in range",
          blockWithText ("<Parameters Name=\"E\"><PARAM id=\"Highpass\" value=\"\"/><PARAM id=\"Drive\" value=\"\"/></Parameters>"), "E", false,
          { { "Highpass", 60.0f }, { "Drive", 0.0f } } },
        { "missing parameters fall back to defaults",
          blockWithText ("<Parameters Name=\"M\"><PARAM id=\"Width\" value=\"0.5\"/></Parameters>"), "M", false,
          { { "Width", 0.5f }, { "Bypass", 0.0f }, { "Time", 0.5f }, { "OutGain", 0.0f }, { "TimeOn", 1.0f } } },
        { "any root element is taken", blockWithText ("<Something Name=\"S\"><PARAM id=\"Time\" value=\"1\"/></Something>"), "S", false,
          { { "Time", 1.0f } } },
        { "stored length beyond the block is cut to the bytes present", blockWithText (text, 100000), "Cut", true,
          { { "Drive", 0.5f } } },
        { "values outside parameter children are not read",
          blockWithText ("<Parameters Name=\"C\"><A id=\"Time\" value=\"0E5844671510\"/><PARAM id=\"Drive\" value=\"0.5\"/></Parameters>"),
          "C", false, { { "Time", 0.5f }, { "Drive", 0.5f } } },
        { "numbers no parser should see read as zero",
          blockWithText ("<Parameters Name=\"H\" Dirty=\"99999999999999999999\"><PARAM id=\"Drive\" value=\"0e1899999999976158142\"/>"
                         "<PARAM id=\"Highpass\" value=\"1e999\"/><PARAM id=\"Width\" value=\"nan\"/><PARAM id=\"Time\" value=\"+0.75\"/></Parameters>"),
          "H", true, { { "Drive", 0.0f }, { "Highpass", 60.0f }, { "Width", 0.0f }, { "Time", 0.75f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        moveAwayFromDefaults (harness);
        harness.processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_EQ (harness.processor.parameterState.state.getProperty (Names::Preset).toString(), c.expectedName);
        EXPECT_EQ ((bool) harness.processor.presetManager->isDirty, c.expectedDirty);
        EXPECT_FALSE (harness.processor.presetManager->isLoading);
        for (const auto& [id, value] : c.expectedValues)
            EXPECT_FLOAT_EQ (harness.get (id), value) << id;
    }
}

// A project restored before the audio starts, as hosts restore them, sounds as saved from its
// first block instead of gliding there from the old values: restored straight after prepare, and
// after the host has played, stopped and prepared the processor again.
TEST (PluginStateTest, ValuesRestoredBeforeTheAudioStartsApplyWithoutARamp)
{
    ProcessorHarness source;
    // With every stage off, the output gain is all that separates output from input, so the
    // expected sound is the input times a constant, about 1.995 for 6 dB.
    source.switchEveryStageOff();
    source.set ("OutGain", 6.0f);
    const auto block = saveState (source.processor);

    for (const auto playedBefore : { false, true })
    {
        SCOPED_TRACE (playedBefore ? "played, stopped and prepared again" : "just prepared");
        ProcessorHarness harness;
        harness.switchEveryStageOff();
        harness.prepare (44100.0, 256);
        if (playedBefore)
        {
            // Four blocks of 256 samples run the processor at its old gain. Anything carried over
            // the release and the second prepare would then be heard in the first block after the
            // restore.
            harness.process (makeNoise (2, 256 * 4, 0.5f, 1), 256);
            harness.processor.releaseResources();
            harness.prepare (44100.0, 256);
        }

        // Comes after prepare and before the first processed block, which is the moment the rule
        // is about; a value changed during playback is a different case.
        harness.processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto input = makeNoise (2, 256, 0.5f, 2);
        const auto output = harness.process (input, 256);

        auto expected = input;
        expected.applyGain (juce::Decibels::decibelsToGain (6.0f));
        // The comparison starts at sample 0. A glide from 0 dB to 6 dB would begin at about half
        // the expected level, far beyond the tolerance of 0.00001.
        EXPECT_LT (maxDifference (output, expected, 0, 256), 1.0e-5f);
    }
}

TEST (StrictUtf8Test, AcceptsOnlyCompleteShortestFormsOfUnicodeScalarValues)
{
    struct Case { const char* name; std::string bytes; bool valid; };
    // The rows stand on both sides of each limit. The bytes c1 bf would decode to U+007F, which
    // fits in one byte, and f0 8f bf bf to U+FFFF, which fits in three, so both are overlong. ed
    // 9f bf is U+D7FF and valid, while ed a0 80 is U+D800, the first surrogate. f4 8f bf bf is
    // U+10FFFF, the last code point, and f4 90 80 80 is one above it.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "<Parameters/>", true },
        { "two bytes", "\xc3\xa9", true },
        { "three bytes", "\xe2\x82\xac", true },
        { "four bytes", "\xf0\x9f\x8e\xb8", true },
        { "largest code point", "\xf4\x8f\xbf\xbf", true },
        { "just below the surrogates", "\xed\x9f\xbf", true },
        { "just above the surrogates", "\xee\x80\x80", true },
        { "overlong two bytes", "\xc0\xaf", false },
        { "overlong two bytes, largest", "\xc1\xbf", false },
        { "overlong three bytes", "\xe0\x8d\xae", false },
        { "overlong four bytes", "\xf0\x8f\xbf\xbf", false },
        { "first surrogate", "\xed\xa0\x80", false },
        { "last surrogate", "\xed\xbf\xbf", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "lead byte 0xff", "a\xff", false },
        { "lone continuation byte", "\x80", false },
        { "two bytes cut short", "ab\xc3", false },
        { "four bytes cut short", "\xf0\x9f\x8e", false },
        { "continuation missing mid-text", "\xe2\x82x", false },
    };
    // The size goes in with the bytes, so the check has to stop by count. The rows cut short end
    // inside a sequence, where reading on for the missing bytes would leave the text.
    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
}
