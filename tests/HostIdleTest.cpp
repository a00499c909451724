// A host loads the built bundle and plays nothing, with no window open: the threads the plug-in
// brings (the framework's message and timer threads, the spaces' loader) sleep, waking at most a
// few times a second in all, and the instance's end is prompt. The message thread, asleep until it
// has work, still wakes at once for a window opened after such a while, which paints. The VST3's
// threads are counted here, under the framework's hosting; the LV2's under lilv, in a program of
// its own (tests/lv2/IdleHost.cpp), as the framework's LV2 hosting brings a thread of its own that
// looks for work every millisecond. The CLAP's, activated and not processing as a host keeps an
// instance while nothing plays, under the tests' own CLAP host. The VST3's and the LV2's windows
// open through the framework's hosting.
#include <juce_core/system/juce_TargetPlatform.h>

// The threads' counts are Linux's (/proc).
#if JUCE_LINUX

#include "support/ClapHost.h"
#include "support/HostedPlugins.h"
#include "support/HomeFolder.h"
#include "support/ProcessRunner.h"
#include "support/ThreadActivity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
constexpr int idleMilliseconds = 5000;
constexpr double mostWakeUpsPerSecond = 5.0;
// The framework's parameter state starts its timer at ten calls a second and slows it, doubling
// its period, to one call every two seconds over its first five seconds (the sum of the periods
// 0.2 s to 2 s); the count starts once it has.
constexpr int settlingMilliseconds = 6000;
// Far longer than an open or an end takes, under the sanitizers too: what this catches is a
// message thread that sleeps through them.
constexpr double promptSeconds = 5.0;

enum class Format
{
    vst3,
    lv2,
    clap
};

// The windows open through the framework's hosting, which has no CLAP.
#if MAROVINE_LINUX_HOSTS
const Format windowFormats[] { Format::vst3, Format::lv2 };
const Format idleFormats[] { Format::vst3, Format::lv2, Format::clap };
#else
const Format windowFormats[] { Format::vst3 };
const Format idleFormats[] { Format::vst3, Format::clap };
#endif

const char* nameOf (Format format) { return format == Format::vst3 ? "VST3" : format == Format::lv2 ? "LV2" : "CLAP"; }

HostedPlugin load (Format format)
{
   #if MAROVINE_LINUX_HOSTS
    if (format == Format::lv2)
        return loadLv2();
   #endif
    return loadVst3();
}

// The host's own message loop, as a host runs it while nothing plays.
void hostRunsFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

double secondsSince (double startMs) { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; }

// What the plug-in's threads did while it idled, and how long its deletion took.
struct Idle
{
    long long switches = 0;
    double cpuSeconds = 0.0, countedSeconds = 0.0, deletionSeconds = 0.0;
    std::string threads;
};

// The framework's timer thread of this host, which its first timer starts, is there before the
// plug-in loads, so that only the plug-in's own threads are counted.
void startHostTimerThread()
{
    struct Once : juce::Timer
    {
        void timerCallback() override
        {
            called = true;
            stopTimer();
        }
        bool called = false;
    } once;
    once.startTimer (1);
    for (int round = 0; round < 1000 && ! once.called; ++round)
        hostRunsFor (5);
    ASSERT_TRUE (once.called);
}

// Counts the threads started since beforeLoading over an idle while, then times end, which deletes
// the instance.
template <typename End>
Idle countIdle (const ThreadActivity& beforeLoading, End&& end)
{
    hostRunsFor (settlingMilliseconds);

    Idle idle;
    const auto start = ThreadActivity::now();
    const auto countingMs = juce::Time::getMillisecondCounterHiRes();
    hostRunsFor (idleMilliseconds);
    const auto done = start.newThreadsUntil (ThreadActivity::now(), beforeLoading);
    idle.countedSeconds = secondsSince (countingMs);
    idle.switches = done.switches;
    idle.cpuSeconds = done.cpuSeconds;
    idle.threads = done.threadNames;

    const auto deletingMs = juce::Time::getMillisecondCounterHiRes();
    end();
    idle.deletionSeconds = secondsSince (deletingMs);
    return idle;
}

Idle idleInThisHost()
{
    startHostTimerThread();
    const auto beforeLoading = ThreadActivity::now();
    auto hosted = loadVst3();
    if (hosted.instance == nullptr)
        return {};
    hosted.instance->prepareToPlay (48000.0, 256);
    return countIdle (beforeLoading, [&]
                      {
                          hosted.instance->releaseResources();
                          hosted.instance.reset();
                      });
}

Idle idleOfClap()
{
    startHostTimerThread();
    const auto beforeLoading = ThreadActivity::now();
    ClapLibrary library { juce::File (MAROVINE_CLAP_FILE) };
    if (! library.isLoaded())
        return {};
    auto instance = std::make_unique<ClapInstance> (library, marovineClapId);
    if (! instance->isCreated() || ! instance->activate (48000.0, 256))
        return {};
    // A host that plays nothing stops processing, and keeps the instance active.
    instance->plugin->stop_processing (instance->plugin);
    return countIdle (beforeLoading, [&]
                      {
                          instance->plugin->deactivate (instance->plugin);
                          instance.reset();
                      });
}

#if MAROVINE_LINUX_HOSTS
Idle idleInLilv()
{
    const auto result = runProcess ({ "env", "LV2_PATH=" + juce::File (MAROVINE_LV2_BUNDLE).getParentDirectory().getFullPathName(),
                                      MAROVINE_LV2_IDLE_HOST, MAROVINE_LV2_URI, juce::String (settlingMilliseconds), juce::String (idleMilliseconds) });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    const auto fields = juce::StringArray::fromTokens (result.output.trim(), " ", "");
    if (fields.size() < 4)
        return {};
    return { fields[0].getLargeIntValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getDoubleValue(),
             fields.joinIntoString (" ", 4).toStdString() };
}
#endif

// How many colours the screen shows inside the window: the host's frame alone is one.
int coloursShownIn (juce::Component& window)
{
    const auto picture = temporaryHomeFolder().getNonexistentChildFile ("idle-window", ".png", false);
    const auto handle = (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    if (runProcess ({ "import", "-window", "0x" + juce::String::toHexString ((juce::int64) handle), picture.getFullPathName() }, 20000).exitCode != 0)
        return 0;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    picture.deleteFile();
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

void windowOpensAndPaintsAfterIdle (Format format)
{
    auto hosted = load (format);
    ASSERT_NE (hosted.instance, nullptr);
    hostRunsFor (idleMilliseconds);

    const auto openingMs = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioProcessorEditor> window (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->addToDesktop (0);
    window->setVisible (true);
    const auto openSeconds = secondsSince (openingMs);
    EXPECT_LT (openSeconds, promptSeconds);

    // The panel's knobs, texts and pictures show many colours, the frame around it one.
    constexpr int panelColours = 16;
    auto colours = 0;
    while ((colours = coloursShownIn (*window)) < panelColours && secondsSince (openingMs) < promptSeconds)
        hostRunsFor (50);
    std::cout << "window: opened in " << openSeconds << " s, painted within " << secondsSince (openingMs) << " s" << std::endl;
    EXPECT_GE (colours, panelColours) << "the window did not paint within " << promptSeconds << " s";

    window.reset();
    hostRunsFor (100);
}
} // namespace

// Host-level tests are named HostTest, which the configurations without plug-in bundles leave out.
TEST (HostTest, AnIdleInstanceWakesAtMostFiveTimesASecondAndEndsPromptly)
{
    // The framework watches the screen's windows, so that every window another program opens,
    // moves or closes on a shared display wakes its message thread: the count runs again, in a
    // process of its own, on a display of its own.
    if (std::getenv ("MAROVINE_OWN_DISPLAY") == nullptr)
    {
        const auto run = runProcess ({ MAROVINE_SOURCE_DIR "/tests/window/own-display.sh", "env", "MAROVINE_OWN_DISPLAY=1",
                                       juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                       "--gtest_filter=HostTest.AnIdleInstanceWakesAtMostFiveTimesASecondAndEndsPromptly" });
        std::cout << run.output;
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return;
    }

    for (const auto format : idleFormats)
    {
        SCOPED_TRACE (nameOf (format));
       #if MAROVINE_LINUX_HOSTS
        const auto idle = format == Format::lv2 ? idleInLilv() : format == Format::clap ? idleOfClap() : idleInThisHost();
       #else
        const auto idle = format == Format::clap ? idleOfClap() : idleInThisHost();
       #endif
        ASSERT_GT (idle.countedSeconds, 0.0) << "the plug-in did not load";

        const auto wakeUpsPerSecond = (double) idle.switches / idle.countedSeconds;
        std::cout << nameOf (format) << " idle: " << wakeUpsPerSecond << " wake-ups a second, "
                  << 100.0 * idle.cpuSeconds / idle.countedSeconds << " % of a core, ended in " << idle.deletionSeconds
                  << " s; threads: " << idle.threads << std::endl;
        EXPECT_FALSE (idle.threads.empty()) << "the plug-in brought no thread of its own";
        EXPECT_LE (wakeUpsPerSecond, mostWakeUpsPerSecond) << idle.threads;
        EXPECT_LT (idle.deletionSeconds, promptSeconds);
    }
}

TEST (HostTest, AWindowOpenedAfterAnIdleWhileOpensAndPaintsPromptly)
{
    for (const auto format : windowFormats)
    {
        SCOPED_TRACE (nameOf (format));
        windowOpensAndPaintsAfterIdle (format);
    }
}

#endif
