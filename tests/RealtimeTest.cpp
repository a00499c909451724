#include "state/Parameters.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"
#include "support/ExpectedParameters.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace
{
using expected::ParameterKind;

// The continuous parameters and counts anywhere, then the switches mostly on; the oversampling
// choice is left to each test.
void moveEveryParameter (ProcessorHarness& harness, juce::Random& random)
{
    auto& state = harness.processor.parameterState;
    for (const auto& parameter : expected::parameters)
        if (parameter.kind == ParameterKind::floating || parameter.kind == ParameterKind::integer)
            state.getParameter (parameter.id)->setValueNotifyingHost (random.nextFloat());
    for (const auto& parameter : expected::parameters)
        if (parameter.kind == ParameterKind::boolean)
            state.getParameter (parameter.id)->setValueNotifyingHost (random.nextInt (4) == 0 ? 0.0f : 1.0f);
    state.getParameter (Parameters::ids.Bypass)->setValueNotifyingHost (random.nextInt (10) == 0 ? 1.0f : 0.0f);
}

struct Violations
{
    std::size_t heapCalls = 0, lockCalls = 0, allocations = 0;
};

// Runs blocks on noise under the guards; beforeBlock (block) moves parameters and returns the
// block's size.
template <typename BeforeBlock>
Violations runGuarded (ProcessorHarness& harness, int numBlocks, int maximumBlock, juce::Random& random, BeforeBlock&& beforeBlock)
{
    auto audio = makeNoise (2, maximumBlock, 0.5f, numBlocks);
    juce::MidiBuffer midi;
    Violations violations;
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto size = beforeBlock (block);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, size);

        ScopedAllocationCounter allocationCounter;
        ScopedRealtimeGuard guard;
        harness.processor.processBlock (view, midi);
        violations.heapCalls += guard.getNumHeapCalls();
        violations.lockCalls += guard.getNumLockCalls();
        violations.allocations += allocationCounter.getNumAllocations();

        // Keep the signal alive and bounded for the next block.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < maximumBlock; ++i)
                audio.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }
    return violations;
}

void expectNone (const Violations& violations)
{
    EXPECT_EQ (violations.heapCalls, 0u);
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.lockCalls, 0u);
}

// An audio thread of its own that plays blocks of noise through a processor under the guards while
// the test does something on its own thread, and plays on for blocksAfter blocks once the test says
// it is done, so that whatever that left for the audio thread has happened too.
class GuardedAudioThread
{
public:
    GuardedAudioThread (MarovineVerbAudioProcessor& processor, int blockSize, juce::int64 seed, int blocksAfter)
        : thread ([this, &processor, blockSize, seed, blocksAfter]
                  {
                      const auto noise = makeNoise (2, blockSize, 0.5f, seed);
                      juce::AudioBuffer<float> audio (2, blockSize);
                      juce::MidiBuffer midi;
                      ScopedAllocationCounter allocationCounter;
                      ScopedRealtimeGuard guard;
                      for (auto after = 0; after < blocksAfter; after += testDone ? 1 : 0)
                      {
                          audio.makeCopyOf (noise, true);
                          processor.processBlock (audio, midi);
                          ++blocksPlayed;
                      }
                      violations = { guard.getNumHeapCalls(), guard.getNumLockCalls(), allocationCounter.getNumAllocations() };
                      finished = true;
                  })
    {
    }

    /** What the audio thread did, once it has played its last block. */
    Violations join()
    {
        testDone = true;
        thread.join();
        return violations;
    }

    std::atomic<int> blocksPlayed { 0 };
    std::atomic<bool> testDone { false }, finished { false };

private:
    Violations violations;
    std::thread thread; // last, so that it starts once the fields above exist
};
} // namespace

// The audio thread may not touch the heap or take a lock: run thousands of blocks of every size
// from 1 to 4096 samples while every parameter moves, at every oversampling choice.
// Every parameter moved at every block, so that every ramp and crossfade runs, at each oversampling
// choice and with the choice itself changing (which crossfades the drive's paths and the dry delay).
TEST (RealtimeTest, ProcessBlockNeverAllocatesNorLocks)
{
    constexpr int maximumBlock = 4096;
    constexpr int changingChoice = 3;
    juce::Random random (2024);

    for (int overSampling = 0; overSampling <= changingChoice; ++overSampling)
    {
        SCOPED_TRACE (overSampling == changingChoice ? std::string ("oversampling changing") : "oversampling " + std::to_string (overSampling));
        ProcessorHarness harness;
        harness.set ("OverSampling", (float) (overSampling % changingChoice));
        harness.prepare (48000.0, maximumBlock);

        expectNone (runGuarded (harness, 1500, maximumBlock, random, [&] (int block)
        {
            moveEveryParameter (harness, random);
            if (overSampling == changingChoice)
                harness.set ("OverSampling", (float) random.nextInt (3));
            return block < 4 ? std::array<int, 4> { 1, 2, 4095, 4096 }[(size_t) block] : 1 + random.nextInt (maximumBlock);
        }));
    }
}

// Time swept back and forth moves the reverb through every pair of spaces, each entering and
// leaving, while the host changes its call size at every block.
TEST (RealtimeTest, TimeSweepsSwitchingSpacesNeverAllocateNorLock)
{
    const struct { int preparedBlock, largestCall; } cases[] = { { 64, 64 }, { 256, 1024 }, { 1024, 4096 } };
    juce::Random random (77);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("prepared for " + std::to_string (c.preparedBlock) + ", calls up to " + std::to_string (c.largestCall));
        ProcessorHarness harness;
        harness.switchEveryStageOff();
        harness.set ("TimeOn", 1.0f);
        harness.prepare (48000.0, c.preparedBlock);

        constexpr int sweepBlocks = 120;
        expectNone (runGuarded (harness, 4 * sweepBlocks, c.largestCall, random, [&] (int block)
        {
            const auto phase = (float) (block % (2 * sweepBlocks)) / (float) sweepBlocks;
            harness.set ("Time", phase <= 1.0f ? phase : 2.0f - phase);
            return 1 + random.nextInt (c.largestCall);
        }));
    }
}

// Sound, then silence until the chain skips, then sound again, with every stage on: neither the
// skip, nor its start, nor the block that ends it touches the heap or a lock.
TEST (RealtimeTest, SkippingSilenceAndResumingNeverAllocateNorLock)
{
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;
    ProcessorHarness harness;
    harness.set ({ { "DriveOn", 1 }, { "OverSampling", 2 }, { "HighPassOn", 1 }, { "PreDelayOn", 1 }, { "TimeOn", 1 },
                   { "LowPassOn", 1 }, { "WidthOn", 1 }, { "Bypass", 0 } });
    harness.prepare (sampleRate, blockSize);

    const auto silentBlocks = (int) (2.0 * harness.processor.getTailLengthSeconds() * sampleRate / blockSize);
    const auto soundBlocks = 40;
    const auto noise = makeNoise (2, blockSize, 0.5f, 3);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    Violations violations;
    auto skippedBlocks = 0;
    for (int block = 0; block < 2 * (soundBlocks + silentBlocks); ++block)
    {
        if (block % (soundBlocks + silentBlocks) < soundBlocks)
            audio.makeCopyOf (noise, true);
        else
            audio.clear();

        ScopedAllocationCounter allocationCounter;
        ScopedRealtimeGuard guard;
        harness.processor.processBlock (audio, midi);
        violations.heapCalls += guard.getNumHeapCalls();
        violations.lockCalls += guard.getNumLockCalls();
        violations.allocations += allocationCounter.getNumAllocations();
        skippedBlocks += harness.processor.isSkippingSilence() ? 1 : 0;
    }
    expectNone (violations);
    EXPECT_GT (skippedBlocks, 0) << "the chain never skipped";
}

// Instances share their impulse responses' spectra: one destroyed on the message thread while
// another plays must leave the player's audio thread without a heap call or a lock.
TEST (RealtimeTest, AnInstanceDestroyedWhileAnotherPlaysLeavesTheAudioThreadClean)
{
    constexpr int blockSize = 256;
    auto leaving = std::make_unique<ProcessorHarness>();
    ProcessorHarness playing;
    leaving->prepare (48000.0, blockSize);
    playing.prepare (48000.0, blockSize);

    // Plays on until well after the other instance has gone.
    GuardedAudioThread audioThread (playing.processor, blockSize, 6, 50);
    while (audioThread.blocksPlayed < 50)
        std::this_thread::yield();
    leaving.reset();
    const auto violations = audioThread.join();

    expectNone (violations);
}

// Users load, replace, drop and shape their own responses while audio plays: each new convolver is
// partitioned on the loading thread, taken by the audio thread at a block boundary and crossfaded,
// and handed back to be freed elsewhere; the audio thread never touches the heap or a lock.
TEST (RealtimeTest, ResponsesLoadedAndShapedWhilePlayingNeverAllocateNorLock)
{
    constexpr int blockSize = 256;
    constexpr double rate = 48000.0;
    ProcessorHarness harness;
    harness.set (Parameters::ids.Time, 1.0f);
    harness.prepare (rate, blockSize);
    auto& spaces = *harness.processor.userSpaces;
    const std::array<UserImpulseFile::Audio, 4> responses { {
        { "short.wav", decayingNoise (2, 44100.0, 0.2, 1), 44100.0, 24, false },
        { "long.wav", decayingNoise (1, 96000.0, 2.5, 2), 96000.0, 32, true },
        { "medium.wav", decayingNoise (2, 48000.0, 0.7, 3), 48000.0, 16, false },
        { "true-stereo.wav", decayingNoise (4, 48000.0, 0.9, 4), 48000.0, 24, false },
    } };

    // Plays on until well after the last set has faded in.
    GuardedAudioThread audioThread (harness.processor, blockSize, 8, 200);

    // Every space loaded, replaced and put back to its built-in response (-1), a true-stereo
    // response coming and going; the hall ends with the medium response.
    constexpr std::pair<int, int> steps[] = { { 0, 0 }, { 1, 1 }, { 2, -1 }, { 3, 2 }, { 0, 1 }, { 1, -1 }, { 2, 3 },
                                              { 2, 2 }, { 3, 0 }, { 0, -1 }, { 3, 3 }, { 2, 0 }, { 3, 2 } };
    for (const auto& [space, response] : steps)
    {
        if (response < 0)
            spaces.useBuiltIn (space);
        else
            spaces.loadNow (space, responses[(size_t) response]);
        spaces.applyState();
    }

    // Then shaped, built-in and users' responses alike, every setting at work; the hall ends cut
    // to 0.3 s.
    juce::Random random (33);
    for (int step = 0; step < 12; ++step)
    {
        ImpulseShape shape;
        shape.startMs = random.nextFloat() * 100.0f;
        shape.lengthSeconds = 0.3f + random.nextFloat();
        shape.fadeInMs = random.nextFloat() * 50.0f;
        shape.fadeOutPercent = random.nextFloat() * 100.0f;
        shape.decay = 0.25f + 0.75f * random.nextFloat();
        shape.reverse = random.nextBool();
        shape.sizePercent = 50.0f + 150.0f * random.nextFloat();
        shape.levelDb = -24.0f + 36.0f * random.nextFloat();
        shape.trim = random.nextBool();
        if (step == 11)
            shape = { .lengthSeconds = 0.3f };
        spaces.setShape (step == 11 ? 3 : step % 4, shape);
        spaces.applyState();
    }
    audioThread.testDone = true;
    while (! audioThread.finished)
        harness.processor.releaseRetiredConvolvers(); // as the processor's timer does
    expectNone (audioThread.join());
    EXPECT_EQ (spaces.getFileName (3), "medium.wav");
    EXPECT_EQ (harness.processor.getImpulseResponseLength (3), juce::roundToInt (0.3 * rate));
}

TEST (RealtimeTest, GuardsSeeHeapAndLockUse)
{
    std::size_t heapCalls = 0, lockCalls = 0;
    {
        ScopedRealtimeGuard guard;
        auto* volatile memory = std::malloc (16);
        std::free (memory);
        auto vector = std::make_unique<std::vector<int>> (100);
        vector.reset();
        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
        heapCalls = guard.getNumHeapCalls();
        lockCalls = guard.getNumLockCalls();
    }
    EXPECT_EQ (heapCalls, 6u);
    EXPECT_EQ (lockCalls, 2u);
}
namespace
{
int* volatile escapedAllocation = nullptr;

// Goes through a volatile pointer so the compiler cannot drop the new/delete pair.
void allocateAndRelease()
{
    escapedAllocation = new int (1);
    delete escapedAllocation;
}
} // namespace

// The counter every test here relies on counts its own thread only.
TEST (ScopedAllocationCounter, CountsOnlyItsOwnThread)
{
    std::promise<void> start;
    auto started = start.get_future();
    std::size_t otherThreadAllocations = 0;

    std::thread other ([&] {
        started.wait();
        allocateAndRelease();
        ScopedAllocationCounter counter;

        for (int i = 0; i < 3; ++i)
            allocateAndRelease();

        otherThreadAllocations = counter.getNumAllocations();
    });

    ScopedAllocationCounter counter;
    allocateAndRelease();
    EXPECT_EQ (counter.getNumAllocations(), 1u);
    EXPECT_EQ (counter.getNumDeallocations(), 1u);

    start.set_value();
    other.join();

    EXPECT_EQ (otherThreadAllocations, 3u);
    EXPECT_EQ (counter.getNumAllocations(), 1u);
}
