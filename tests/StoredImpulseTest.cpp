// What the state keeps of a user's impulse response: a small file travels in the state, a large one
// is referred to by path and hash and kept in the user's library; a restored space finds its file
// at its path or in the library, never uses a file whose content changed, and otherwise says that
// the file is missing. Copies of the previous release restore to the same samples; a copy or a
// state that declares one thing and holds another, or asks for too much, is refused for that
// reason; hostile paths and names reach nothing outside the library.
#include "gui/SpaceCaption.h"
#include "state/Parameters.h"
#include "state/ResponseLibrary.h"
#include "state/StateBlock.h"
#include "state/StoredImpulse.h"
#include "support/AudioFiles.h"
#include "support/HomeFolder.h"
#include "support/GuiEvents.h"
#include "support/ProcessorHarness.h"
#include "support/UnchangeableFolder.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace
{
using Rule = UserImpulseFile::Rule;

// White noise does not compress, so the sizes of its copies follow its length.
juce::AudioBuffer<float> whiteNoise (int channels, int length, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (float) (random.nextDouble() * 1.6 - 0.8));
    return buffer;
}

std::set<juce::String> everyPathUnder (const juce::File& folder)
{
    std::set<juce::String> paths;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        paths.insert (entry.getFullPathName());
    return paths;
}

juce::String base64Of (const juce::MemoryBlock& bytes) { return juce::Base64::toBase64 (bytes.getData(), bytes.getSize()); }

// The same file with one of its samples' bytes flipped: its hash no longer matches.
void changeOneByte (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    bytes[bytes.getSize() - 3] ^= 1;
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock deflated (const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream out (compressed, false);
        juce::GZIPCompressorOutputStream zlib (out, 9);
        zlib.write (bytes.getData(), bytes.getSize());
    }
    return compressed;
}

class StoredImpulseTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
        return file;
    }

    UserImpulseFile::Audio read (const juce::File& file) const
    {
        auto result = UserImpulseFile::read (file);
        if (const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result))
            throw std::runtime_error (refusal->message.toStdString());
        return std::get<UserImpulseFile::Audio> (std::move (result));
    }

    // The copy as a state brings it back: through the tree and its XML text.
    static StoredImpulse::Copy restored (const StoredImpulse::Copy& copy)
    {
        const auto xml = StoredImpulse::toTree (0, copy).toXmlString();
        return StoredImpulse::copyOf (juce::ValueTree::fromXml (xml));
    }

    const juce::File folder = temporaryHomeFolder().getNonexistentChildFile ("stored-impulses", "", false);
    const ResponseLibrary library { folder.getChildFile ("library") };
};

TEST (ResponseLibraryHash, IsTheSha256OfTheKnownVectors)
{
    struct Vector
    {
        std::string text;
        const char* hash;
    };
    const std::array<Vector, 7> vectors { {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        // Lengths either side of where the padding needs a block of its own.
        { std::string (55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { std::string (56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { std::string (64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        { std::string (1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    } };
    for (const auto& vector : vectors)
    {
        const auto hash = ResponseLibrary::hashOf (vector.text.data(), vector.text.size());
        EXPECT_EQ (hash, vector.hash) << vector.text.size() << " bytes";
        EXPECT_TRUE (ResponseLibrary::isHash (hash));
    }
    for (const auto* notAHash : { "", "../../etc/passwd", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", "e3b0c442" })
        EXPECT_FALSE (ResponseLibrary::isHash (notAHash)) << notAHash;
}

// Time at its end plays the hall alone.
constexpr int hall = 3;

void reverbOnlyInTheHall (ProcessorHarness& harness)
{
    harness.switchEveryStageOff();
    harness.set ({ { Parameters::ids.TimeOn, 1 }, { Parameters::ids.Time, 1.0f } });
}

juce::AudioBuffer<float> played (ProcessorHarness& harness)
{
    harness.prepare (48000.0, 512);
    return harness.process (makeNoise (2, 48000, 0.5f, 3), 512);
}

// Each case loads a file, lets the state keep it (embedded or referred to), does something to the
// file and the library, and restores the copy.
TEST_F (StoredImpulseTest, ARestoredSpaceFindsItsFileAtItsPathOrInTheLibraryAndNeverUsesChangedContent)
{
    enum class Kept { embedded, referenced };
    struct Case
    {
        const char* name;
        Kept kept;
        std::function<void (const juce::File& original, const juce::File& kept)> change;
        bool plays;
    };
    const std::vector<Case> cases {
        { "untouched", Kept::referenced, [] (const juce::File&, const juce::File&) {}, true },
        { "moved", Kept::referenced, [] (const juce::File& original, const juce::File&) { original.moveFileTo (original.getSiblingFile ("elsewhere.wav")); }, true },
        { "one byte changed, the library's copy intact", Kept::referenced, [] (const juce::File& original, const juce::File&) { changeOneByte (original); }, true },
        { "one byte changed, no library copy", Kept::referenced, [] (const juce::File& original, const juce::File& kept) { changeOneByte (original); kept.deleteFile(); }, false },
        { "deleted: in the library only", Kept::referenced, [] (const juce::File& original, const juce::File&) { original.deleteFile(); }, true },
        { "gone from both", Kept::referenced, [] (const juce::File& original, const juce::File& kept) { original.deleteFile(); kept.deleteFile(); }, false },
        { "library copy changed, file gone", Kept::referenced, [] (const juce::File& original, const juce::File& kept) { original.deleteFile(); changeOneByte (kept); }, false },
        { "embedded, file gone", Kept::embedded, [] (const juce::File& original, const juce::File&) { original.deleteFile(); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto original = write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.5), 48000.0, 24));
        const auto loaded = read (original);
        const auto embeddedElsewhere = c.kept == Kept::embedded ? 0 : StoredImpulse::embeddingBudget;
        const auto copy = restored (StoredImpulse::toCopy (loaded, embeddedElsewhere, library));
        ASSERT_EQ (copy.isEmbedded(), c.kept == Kept::embedded);
        EXPECT_EQ (copy.filePath, original.getFullPathName());
        EXPECT_EQ (copy.contentHash, loaded.source.hash);
        EXPECT_EQ (copy.numBytes, original.getSize());
        EXPECT_EQ (copy.lengthInSamples, 24000);
        EXPECT_EQ (copy.sampleRate, 48000.0);
        EXPECT_EQ (copy.numChannels, 2);
        const auto kept = library.find (loaded.source.hash);
        ASSERT_EQ (kept.has_value(), c.kept == Kept::referenced);
        if (kept)
        {
            EXPECT_EQ (kept->getFileName(), loaded.source.hash + ".wav");
        }

        c.change (original, kept.value_or (juce::File()));
        const auto result = StoredImpulse::fromCopy (copy, library);
        if (c.plays)
        {
            const auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
            ASSERT_NE (audio, nullptr) << std::get<UserImpulseFile::Refusal> (result).message;
            EXPECT_TRUE (sameSamples (audio->samples, loaded.samples));
            EXPECT_EQ (audio->fileName, "Chapel.wav");
        }
        else
        {
            const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
            ASSERT_NE (refusal, nullptr);
            EXPECT_EQ (refusal->broken, Rule::referencedFileFound);
            EXPECT_TRUE (refusal->message.contains (juce::String::fromUTF8 ("\u201c" "Chapel.wav\u201d is missing"))) << refusal->message;
        }
        folder.deleteRecursively();
        folder.createDirectory();
    }
}

TEST_F (StoredImpulseTest, AFileFoundAtItsPathIsKeptInTheLibrarySoThatItSurvivesItsMove)
{
    const auto original = write ("Hall.wav", wav (decayingNoise (2, 44100.0, 0.3), 44100.0, 16));
    const auto loaded = read (original);
    // A state written elsewhere: it refers to the file, which this machine's library lacks.
    const auto copy = restored (StoredImpulse::toCopy (loaded, StoredImpulse::embeddingBudget, ResponseLibrary (juce::File())));
    ASSERT_FALSE (library.find (copy.contentHash).has_value());

    ASSERT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (StoredImpulse::fromCopy (copy, library)));
    EXPECT_TRUE (library.find (copy.contentHash).has_value());
    original.deleteFile();
    EXPECT_TRUE (std::holds_alternative<UserImpulseFile::Audio> (StoredImpulse::fromCopy (copy, library)));
}

// Loaded one after the other into an instance, as a user does.
TEST_F (StoredImpulseTest, CopiesEmbedWhileTheyTogetherStayWithinTheBudgetAndLargerOnesAreReferenced)
{
    // Noise stereo 24-bit at 48 kHz: three files of a length two of which fit the budget together.
    const auto length = (int) (StoredImpulse::embeddingBudget * 3 / 4 / 2 / 3 / 2.1);
    ProcessorHarness saved;
    std::vector<juce::File> files;
    for (int space = 0; space < 3; ++space)
    {
        files.push_back (write ("Space " + juce::String (space) + ".wav", wav (whiteNoise (2, length, space + 1), 48000.0, 24)));
        ASSERT_TRUE (saved.processor.userSpaces->loadNow (space, files.back()).wasOk());
    }
    std::vector<StoredImpulse::Copy> copies;
    for (const auto& child : saved.processor.parameterState.state)
        if (const auto space = StoredImpulse::spaceOf (child, 4))
            copies.push_back (StoredImpulse::copyOf (child));
    ASSERT_EQ (copies.size(), 3u);
    EXPECT_TRUE (copies[0].isEmbedded());
    EXPECT_TRUE (copies[1].isEmbedded());
    EXPECT_FALSE (copies[2].isEmbedded());
    EXPECT_LE (copies[0].audioText.length() + copies[1].audioText.length(), (int) StoredImpulse::embeddingBudget);
    const auto userLibrary = ResponseLibrary::ofUser();
    EXPECT_TRUE (userLibrary.find (copies[2].contentHash).has_value());
    EXPECT_FALSE (userLibrary.find (copies[0].contentHash).has_value());

    // Without the files, each comes back: two from the state, the third from the library.
    juce::MemoryBlock state;
    saved.processor.getStateInformation (state);
    for (const auto& file : files)
        file.deleteFile();
    ProcessorHarness opened;
    opened.processor.setStateInformation (state.getData(), (int) state.getSize());
    opened.processor.userSpaces->waitUntilRestored();
    for (int space = 0; space < 3; ++space)
        EXPECT_EQ (opened.processor.userSpaces->getFileName (space), files[(size_t) space].getFileName());
    EXPECT_EQ (opened.processor.userSpaces->getProblem(), juce::String());

    // Audio that no file holds travels in the state whatever its size.
    auto unsourced = read (write ("Unsourced.wav", wav (whiteNoise (2, length, 4), 48000.0, 24)));
    unsourced.source = {};
    EXPECT_TRUE (StoredImpulse::toCopy (unsourced, StoredImpulse::embeddingBudget, library).isEmbedded());
}

TEST_F (StoredImpulseTest, EmbedsIntegerSamplesInTheFewestBitsThatHoldThemAndReadsBackTheSameSamples)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> samples;
        int fileBits;
        int storedBits;
    };
    // Float samples that are 24-bit integers over 2^23 exactly, as a 24-bit file converted to float holds.
    auto twentyFourBitFloats = decayingNoise (2, 48000.0, 0.2);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < twentyFourBitFloats.getNumSamples(); ++i)
            twentyFourBitFloats.setSample (channel, i, (float) (std::round (twentyFourBitFloats.getSample (channel, i) * 8388608.0) / 8388608.0));
    // A negative zero, which no integer holds, among them.
    auto withNegativeZero = twentyFourBitFloats;
    withNegativeZero.setSample (1, 100, -0.0f);
    const std::vector<Case> cases {
        { "8-bit", decayingNoise (2, 48000.0, 0.2), 8, 16 },
        { "16-bit", decayingNoise (2, 48000.0, 0.2), 16, 16 },
        { "24-bit", decayingNoise (2, 48000.0, 0.2), 24, 24 },
        { "float holding 24-bit integers", twentyFourBitFloats, 32, 24 },
        { "float holding 24-bit integers and a negative zero", withNegativeZero, 32, 32 },
        { "float", decayingNoise (2, 48000.0, 0.2), 32, 32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto loaded = read (write ("file.wav", wav (c.samples, 48000.0, c.fileBits)));
        const auto copy = restored (StoredImpulse::toCopy (loaded, 0, library));
        ASSERT_TRUE (copy.isEmbedded());
        const auto result = StoredImpulse::fromCopy (copy, library);
        const auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
        ASSERT_NE (audio, nullptr);
        EXPECT_EQ (audio->bitsPerSample, c.storedBits);
        EXPECT_TRUE (sameSamples (audio->samples, loaded.samples));
    }
}

// A copy as the previous release wrote it: the name and the audio, nothing declared.
TEST_F (StoredImpulseTest, ACopyOfThePreviousReleaseRestoresToTheSameSamplesWhateverItsSize)
{
    const auto loaded = read (write ("Cathedral.wav", wav (whiteNoise (2, 48000 * 20, 9), 48000.0, 24)));
    const auto text = base64Of (StoredImpulse::encode (loaded));
    ASSERT_GT ((size_t) text.length(), StoredImpulse::embeddingBudget);
    const juce::ValueTree child (StoredImpulse::type, { { StoredImpulse::space, 3 }, { StoredImpulse::file, "Cathedral.wav" }, { StoredImpulse::audio, text } });
    ASSERT_EQ (StoredImpulse::spaceOf (child, 4), 3);

    const auto copy = StoredImpulse::copyOf (juce::ValueTree::fromXml (child.toXmlString()));
    EXPECT_TRUE (copy.contentHash.isEmpty());
    const auto result = StoredImpulse::fromCopy (copy, library);
    const auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
    ASSERT_NE (audio, nullptr) << std::get<UserImpulseFile::Refusal> (result).message;
    EXPECT_TRUE (sameSamples (audio->samples, loaded.samples));
    EXPECT_EQ (audio->sampleRate, 48000.0);
    EXPECT_FALSE (StoredImpulse::refuseOversized (std::vector<StoredImpulse::Copy> (4, copy)).has_value());
}

TEST_F (StoredImpulseTest, CopiesThatHoldOtherThanTheyDeclareOrAskForTooMuchMemoryAreRefusedForThatReason)
{
    const auto loaded = read (write ("Small.wav", wav (decayingNoise (1, 48000.0, 1.0), 48000.0, 24)));
    const auto honest = StoredImpulse::toCopy (loaded, 0, library);

    // A WAV header for a second of mono audio followed by far more zeros than that: a zlib bomb.
    auto bombWav = wav (decayingNoise (1, 48000.0, 1.0), 48000.0, 24);
    bombWav.ensureSize (bombWav.getSize() + (200 << 20), true);
    const auto bombText = base64Of (deflated (bombWav));

    struct Case
    {
        const char* name;
        std::function<StoredImpulse::Copy()> make;
        Rule broken;
    };
    const std::vector<Case> cases {
        { "a zlib bomb declaring a second", [&] { auto copy = honest; copy.audioText = bombText; return copy; }, Rule::copyHoldsWhatItDeclares },
        { "a zlib bomb of the previous release", [&] { return StoredImpulse::Copy { "Small.wav", bombText }; }, Rule::copyHoldsWhatItDeclares },
        { "30 s at 768 kHz declared, one second held", [&] { auto copy = honest; copy.lengthInSamples = 30 * 768000; copy.sampleRate = 768000.0; copy.numChannels = 4; return copy; }, Rule::copyHoldsWhatItDeclares },
        { "a longer length declared", [&] { auto copy = honest; copy.lengthInSamples += 1; return copy; }, Rule::copyHoldsWhatItDeclares },
        { "an impossible length declared", [&] { auto copy = honest; copy.lengthInSamples = 31 * 48000; return copy; }, Rule::atMostThirtySeconds },
        { "text that is no base 64", [&] { auto copy = honest; copy.audioText = "%%%%"; return copy; }, Rule::intactStoredCopy },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = StoredImpulse::fromCopy (restored (c.make()), library);
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        ASSERT_NE (refusal, nullptr);
        EXPECT_EQ (refusal->broken, c.broken);
        EXPECT_TRUE (refusal->message.contains ("Small.wav")) << refusal->message;
    }

    // Four longest true-stereo files: at 96 kHz they may be prepared, at 768 kHz not.
    for (const auto& [rate, refused] : { std::pair { 96000.0, false }, std::pair { 768000.0, true } })
    {
        auto large = honest;
        large.sampleRate = rate;
        large.numChannels = 4;
        large.lengthInSamples = (juce::int64) (30 * rate);
        const auto refusal = StoredImpulse::refuseOversized (std::vector<StoredImpulse::Copy> (4, large));
        ASSERT_EQ (refusal.has_value(), refused) << rate;
        if (refusal)
        {
            EXPECT_EQ (refusal->broken, Rule::stateFitsInMemory);
            EXPECT_TRUE (refusal->message.contains ("1407 MiB")) << refusal->message;
        }
    }
}

TEST_F (StoredImpulseTest, HostilePathsAndNamesInAStateAreRefusedAndReachNothingOutsideTheLibrary)
{
    const auto loaded = read (write ("Room.wav", wav (decayingNoise (2, 48000.0, 0.3), 48000.0, 24)));
    const auto reference = StoredImpulse::toCopy (loaded, StoredImpulse::embeddingBudget, library);
    ASSERT_FALSE (reference.isEmbedded());
    folder.getChildFile ("Room.wav").deleteFile();
    library.find (reference.contentHash)->deleteFile();
    const auto fifo = folder.getChildFile ("pipe.wav");
#if ! JUCE_WINDOWS
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
#endif

    struct Case
    {
        const char* name;
        std::function<void (StoredImpulse::Copy&)> change;
        Rule broken;
    };
    const std::vector<Case> cases {
        { "a path to a folder", [&] (StoredImpulse::Copy& copy) { copy.filePath = folder.getFullPathName(); }, Rule::referencedFileFound },
        { "a path to /dev/zero", [] (StoredImpulse::Copy& copy) { copy.filePath = "/dev/zero"; }, Rule::referencedFileFound },
        { "a path to a pipe", [&] (StoredImpulse::Copy& copy) { copy.filePath = fifo.getFullPathName(); }, Rule::referencedFileFound },
        { "a relative path", [] (StoredImpulse::Copy& copy) { copy.filePath = "../../Room.wav"; }, Rule::referencedFileFound },
        { "a name climbing out", [] (StoredImpulse::Copy& copy) { copy.fileName = "../../../evil.wav"; }, Rule::referencedFileFound },
        { "a hash climbing out", [] (StoredImpulse::Copy& copy) { copy.contentHash = "../../../evil"; }, Rule::intactStoredCopy },
        { "a size beyond any file", [] (StoredImpulse::Copy& copy) { copy.numBytes = UserImpulseFile::largestFileBytes + 1; }, Rule::intactStoredCopy },
    };
    const auto before = everyPathUnder (temporaryHomeFolder());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto copy = reference;
        c.change (copy);
        const auto result = StoredImpulse::fromCopy (restored (copy), library);
        const auto* refusal = std::get_if<UserImpulseFile::Refusal> (&result);
        ASSERT_NE (refusal, nullptr);
        EXPECT_EQ (refusal->broken, c.broken);
        EXPECT_FALSE (refusal->message.contains ("\n"));
    }
    EXPECT_EQ (everyPathUnder (temporaryHomeFolder()), before);
}

// A project of the previous release carried every file inside it, however large: it opens on a
// machine without the file and sounds as the file loaded by hand.
TEST_F (StoredImpulseTest, AStateOfThePreviousReleaseWithALargeCopyRestoresAndSoundsTheSame)
{
    const auto file = write ("Cathedral.wav", wav (whiteNoise (2, 48000 * 20, 4), 48000.0, 24));
    ProcessorHarness loaded;
    reverbOnlyInTheHall (loaded);
    ASSERT_TRUE (loaded.processor.userSpaces->loadNow (hall, file).wasOk());

    // The state as the previous release wrote it: the copy is the child's name and audio alone.
    auto tree = loaded.processor.parameterState.copyState();
    auto child = tree.getChildWithName (StoredImpulse::type);
    ASSERT_TRUE (child.isValid());
    const auto text = base64Of (StoredImpulse::encode (read (file)));
    ASSERT_GT ((size_t) text.length(), StoredImpulse::embeddingBudget);
    child.removeAllProperties (nullptr);
    child.setProperty (StoredImpulse::space, hall, nullptr).setProperty (StoredImpulse::file, "Cathedral.wav", nullptr).setProperty (StoredImpulse::audio, text, nullptr);
    juce::MemoryBlock state;
    StateBlock::write (tree, "Cathedral", false, state);
    file.deleteFile();
    ResponseLibrary::ofUser().getFolder().deleteRecursively();

    ProcessorHarness opened;
    opened.processor.setStateInformation (state.getData(), (int) state.getSize());
    opened.processor.userSpaces->waitUntilRestored();
    EXPECT_EQ (opened.processor.userSpaces->getFileName (hall), "Cathedral.wav");
    EXPECT_EQ (opened.processor.userSpaces->getProblem(), juce::String());
    const auto expected = played (loaded);
    EXPECT_LE (maxDifference (played (opened), expected, 0, expected.getNumSamples()), 0.0f);
}

// A project of the previous release carried a large file inside it. Once its copy is restored, the
// library keeps its samples and the state refers to them, as to a large file the user loads: the
// host's later saves are small, and the project reopens from the library, sounding as the file
// loaded by hand. A library that cannot be written leaves the copy embedded, and says nothing.
struct PreviousReleaseCase
{
    const char* name;
    bool libraryWritable;
};

class PreviousReleaseStateTest : public StoredImpulseTest, public testing::WithParamInterface<PreviousReleaseCase>
{
};

TEST_P (PreviousReleaseStateTest, ALargeCopyGoesIntoTheLibraryOnceRestoredAndTheStateThenRefersToIt)
{
    const auto file = write ("Cathedral.wav", wav (whiteNoise (2, 48000 * 20, 5), 48000.0, 24));
    ProcessorHarness handLoaded;
    reverbOnlyInTheHall (handLoaded);
    ASSERT_TRUE (handLoaded.processor.userSpaces->loadNow (hall, file).wasOk());
    const auto expected = played (handLoaded);

    // The state as the previous release wrote it: the copy is the child's name and audio alone.
    auto tree = handLoaded.processor.parameterState.copyState();
    tree.removeChild (tree.getChildWithName (StoredImpulse::type), nullptr);
    const auto text = base64Of (StoredImpulse::encode (read (file)));
    ASSERT_GT ((size_t) text.length(), StoredImpulse::embeddingBudget);
    tree.appendChild (juce::ValueTree (StoredImpulse::type, { { StoredImpulse::space, hall }, { StoredImpulse::file, "Cathedral.wav" }, { StoredImpulse::audio, text } }),
                      nullptr);
    juce::MemoryBlock previousRelease;
    StateBlock::write (tree, "Cathedral", false, previousRelease);
    file.deleteFile();

    const auto libraryFolder = ResponseLibrary::ofUser().getFolder();
    libraryFolder.deleteRecursively();
    ASSERT_TRUE (libraryFolder.createDirectory());
    std::optional<UnchangeableFolder> readOnly;
    if (! GetParam().libraryWritable)
    {
        readOnly.emplace (libraryFolder);
        if (! readOnly->holds())
            GTEST_SKIP() << "this file system lets root write into any folder, immutable or not";
    }

    ProcessorHarness opened;
    auto& spaces = *opened.processor.userSpaces;
    opened.processor.setStateInformation (previousRelease.getData(), (int) previousRelease.getSize());
    spaces.waitUntilRestored();
    const auto decodesOnceRestored = UserImpulseFile::getNumDecodes();
    const auto hallOnceRestored = spaces.getPlaying (hall).audio;
    // Another space's change reaches the loader while the tree still holds the copy the library
    // now keeps: the hall plays on, decoding nothing.
    for (int round = 0; round < 10'000'000 && spaces.isBusy(); ++round)
        std::this_thread::yield();
    ASSERT_FALSE (spaces.isBusy());
    ImpulseShape roomShaped;
    roomShaped.startMs = 20.0f;
    spaces.setShape (0, roomShaped);
    const auto storedCopy = [&] { return StoredImpulse::copyOf (opened.processor.parameterState.state.getChildWithName (StoredImpulse::type)); };
    ASSERT_TRUE (dispatchUntil ([&] { return ! spaces.isBusy() && (storedCopy().contentHash.isNotEmpty() || ! GetParam().libraryWritable); }));
    EXPECT_EQ (UserImpulseFile::getNumDecodes(), decodesOnceRestored) << "the tree's reference is what already plays";
    EXPECT_EQ (spaces.getPlaying (hall).audio.get(), hallOnceRestored.get()) << "the hall's samples are those it played";
    EXPECT_EQ (spaces.getFileName (hall), "Cathedral.wav");
    EXPECT_EQ (spaces.getProblem(), juce::String());
    EXPECT_LE (maxDifference (played (opened), expected, 0, expected.getNumSamples()), 0.0f);

    juce::MemoryBlock next;
    opened.processor.getStateInformation (next);
    const auto copy = storedCopy();
    const auto kept = ResponseLibrary::ofUser().find (copy.contentHash);
    if (! GetParam().libraryWritable)
    {
        EXPECT_EQ (copy.audioText, text) << "nothing is lost";
        EXPECT_GT (next.getSize(), (size_t) text.length());
        EXPECT_TRUE (libraryFolder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
        return;
    }

    EXPECT_FALSE (copy.isEmbedded());
    EXPECT_EQ (copy.fileName, "Cathedral.wav");
    EXPECT_EQ (copy.lengthInSamples, 48000 * 20);
    EXPECT_EQ (copy.sampleRate, 48000.0);
    EXPECT_EQ (copy.numChannels, 2);
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->getSize(), copy.numBytes);
    EXPECT_LT (next.getSize() * 100, (size_t) text.length()) << "the state refers to the library's copy";

    ProcessorHarness reopened;
    reopened.processor.setStateInformation (next.getData(), (int) next.getSize());
    reopened.processor.userSpaces->waitUntilRestored();
    EXPECT_EQ (reopened.processor.userSpaces->getFileName (hall), "Cathedral.wav");
    EXPECT_EQ (reopened.processor.userSpaces->getProblem(), juce::String());
    EXPECT_LE (maxDifference (played (reopened), expected, 0, expected.getNumSamples()), 0.0f);

    // The move into the library is no step of the user's: there is nothing to undo.
    auto& history = *opened.processor.history;
    history.closeStep();
    EXPECT_FALSE (history.canUndo());
}

INSTANTIATE_TEST_SUITE_P (Libraries, PreviousReleaseStateTest,
                          testing::Values (PreviousReleaseCase { "writable", true }, PreviousReleaseCase { "readOnly", false }),
                          [] (const testing::TestParamInfo<PreviousReleaseCase>& instance) { return std::string (instance.param.name); });

struct MissingFileWindowTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        parameter (Parameters::ids.Time).setValueNotifyingHost (1.0f);
        panel().showSpaces (true);
        view().selectSpace (hall);
    }

    SpacesView& view() { return panel().getSpacesView(); }
    // A copy: the snapshot it comes from may be replaced at any moment.
    PlayingSpaces::Space playing() { return processor.userSpaces->getPlayingSpaces()->spaces[(size_t) hall]; }
};

// Each case keeps a reference to a file in the state, does something to the file and the
// library, and restores the state; a space missing its file says so on its row and in the caption,
// and the file chosen again, under any name, brings it back.
TEST_F (MissingFileWindowTest, ASpaceWhoseFileIsFoundNowhereSaysSoWhereTheUserLooksAndComesBackWhenLocated)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& original, const juce::File& kept)> change;
        bool plays;
    };
    const std::vector<Case> cases {
        { "moved", [] (const juce::File& original, const juce::File&) { original.moveFileTo (original.getSiblingFile ("Moved.wav")); }, true },
        { "deleted: in the library only", [] (const juce::File& original, const juce::File&) { original.deleteFile(); }, true },
        { "one byte changed, no library copy", [] (const juce::File& original, const juce::File& kept) { changeOneByte (original); kept.deleteFile(); }, false },
        { "gone from both", [] (const juce::File& original, const juce::File& kept) { original.deleteFile(); kept.deleteFile(); }, false },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        // A content of its own each time, which the spaces have not played yet.
        const auto bytes = wav (decayingNoise (2, 48000.0, 0.4, (juce::int64) i + 20), 48000.0, 24);
        const auto original = write ("Chapel.wav", bytes);
        const auto copy = StoredImpulse::toCopy (std::get<UserImpulseFile::Audio> (UserImpulseFile::read (original)), StoredImpulse::embeddingBudget);
        ASSERT_FALSE (copy.isEmbedded());
        const auto kept = ResponseLibrary::ofUser().find (copy.contentHash);
        ASSERT_TRUE (kept.has_value());
        c.change (original, *kept);

        // The state as it was saved: the hall refers to the file.
        auto tree = processor.parameterState.copyState();
        tree.removeChild (tree.getChildWithName (StoredImpulse::type), nullptr);
        tree.appendChild (StoredImpulse::toTree (hall, copy), nullptr);
        juce::MemoryBlock state;
        StateBlock::write (tree, "Chapel", false, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        // The window hears of the new spaces through a message of its own, after they play.
        const auto& row = view().getRow (hall);
        const auto shown = c.plays ? juce::String ("Chapel.wav") : juce::String ("missing: Chapel.wav");
        ASSERT_TRUE (waitUntil ([&] { return playing().source == copy && ! processor.userSpaces->isBusy() && row.getSourceText() == shown; }))
            << row.getSourceText();

        auto& caption = panel().getSpaceCaption();
        if (c.plays)
        {
            EXPECT_EQ (row.getSourceText(), "Chapel.wav");
            EXPECT_EQ (playing().missingFile, juce::String());
            EXPECT_FALSE (caption.getTitle().contains ("missing"));
            EXPECT_EQ (view().getLoadButton().getButtonText(), "Load...");
            continue;
        }

        EXPECT_EQ (row.getSourceText(), "missing: Chapel.wav");
        EXPECT_TRUE (caption.getTitle().contains ("Hall (your file), Chapel.wav is missing")) << caption.getTitle();
        EXPECT_TRUE (processor.userSpaces->getProblem().contains (juce::String::fromUTF8 ("\u201c" "Chapel.wav\u201d is missing")));
        EXPECT_EQ (processor.userSpaces->getFileName (hall), juce::String());
        EXPECT_EQ (view().getLoadButton().getButtonText(), "Locate...");
        EXPECT_EQ (view().getLoadButton().getTitle(), "Locate Chapel.wav for the hall");

        // The same content under another name, as the chooser Locate... opens would give it.
        const auto found = write ("Found again.wav", bytes);
        panel().getSpaceMenu().load (hall, found);
        ASSERT_TRUE (waitUntil ([&] { return row.getSourceText() == "Found again.wav"; }));
        EXPECT_FALSE (caption.getTitle().contains ("missing")) << caption.getTitle();
        EXPECT_EQ (view().getLoadButton().getButtonText(), "Load...");
        EXPECT_EQ (playing().source.contentHash, copy.contentHash);
    }
}
} // namespace
