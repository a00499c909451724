// The CLAP's window in a host's X11 window, on a display of its own (window/own-display.sh): the
// plug-in's window inside the host's at its size, shown, with the fds and the timer the host runs
// for it; a drag of a knob through the X server, as a hand makes it, reaching the host as one
// gesture with its values; a second opening at the size the first was left at; and every fd and
// timer it registered gone once it closes, with audio going on after.
#include "gui/PanelDesign.h"
#include "support/ClapFixture.h"
#include "support/ProcessRunner.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <dlfcn.h>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t maxFrames = 1024;

// The host's side of the X server, for what the plug-in put into the host's window: Xlib itself,
// loaded as the framework loads it. Thread: the test's.
class XServer
{
public:
    XServer()
    {
        if (xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL); xlib == nullptr)
            return;
        openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (xlib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (xlib, "XCloseDisplay"));
        queryTree = reinterpret_cast<int (*) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*)> (dlsym (xlib, "XQueryTree"));
        getGeometry = reinterpret_cast<int (*) (void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*)> (dlsym (xlib, "XGetGeometry"));
        freeData = reinterpret_cast<int (*) (void*)> (dlsym (xlib, "XFree"));
        getAttributes = reinterpret_cast<int (*) (void*, unsigned long, WindowAttributes*)> (dlsym (xlib, "XGetWindowAttributes"));
        if (openDisplay != nullptr && queryTree != nullptr && getGeometry != nullptr && freeData != nullptr && closeDisplay != nullptr
            && getAttributes != nullptr)
            display = openDisplay (nullptr);
    }

    ~XServer()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (xlib != nullptr)
            dlclose (xlib);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    /** Whether the window and all its ancestors are mapped, so that it can take the pointer. */
    bool isViewable (unsigned long window) const
    {
        WindowAttributes attributes {};
        constexpr int viewable = 2; // Xlib's IsViewable
        return getAttributes (display, window, &attributes) != 0 && attributes.mapState == viewable;
    }

    struct Child
    {
        unsigned long window;
        std::pair<unsigned int, unsigned int> size;
    };

    /** A window's children with their sizes, as the X server has them now. */
    std::vector<Child> children (unsigned long window) const
    {
        unsigned long root = 0, parent = 0, *windows = nullptr;
        unsigned int count = 0;
        std::vector<Child> found;
        if (queryTree (display, window, &root, &parent, &windows, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i)
        {
            int x = 0, y = 0;
            unsigned int width = 0, height = 0, border = 0, depth = 0;
            if (getGeometry (display, windows[i], &root, &x, &y, &width, &height, &border, &depth) != 0)
                found.push_back ({ windows[i], { width, height } });
        }
        if (windows != nullptr)
            freeData (windows);
        return found;
    }

private:
    // Xlib's XWindowAttributes, field for field.
    struct WindowAttributes
    {
        int x, y, width, height, borderWidth, depth;
        void* visual;
        unsigned long root;
        int windowClass, bitGravity, windowGravity, backingStore;
        unsigned long backingPlanes, backingPixel;
        int saveUnder;
        unsigned long colormap;
        int mapInstalled, mapState;
        long allEventMasks, ownEventMask, doNotPropagateMask;
        int overrideRedirect;
        void* screen;
    };

    void* xlib = nullptr;
    void* display = nullptr;
    int (*getAttributes) (void*, unsigned long, WindowAttributes*) = nullptr;
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    int (*queryTree) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
    int (*getGeometry) (void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
};
using ClapWindowTest = ClapFixture;
} // namespace

TEST_F (ClapWindowTest, LivesInTheHostsX11WindowAndLeavesNoFdOrTimerBehind)
{
    const XServer server;
    ASSERT_TRUE (server.isOpen()) << "no X display";
    juce::Component hostWindow;
    hostWindow.setSize (800, 800);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    const auto parent = (unsigned long) (juce::pointer_sized_uint) hostWindow.getPeer()->getNativeHandle();
    // The host's window is mapped once the host's own message loop has run.
    for (int turn = 0; turn < 400 && ! server.isViewable (parent); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (server.isViewable (parent));

    auto instance = makeInstance();
    const auto* gui = instance->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance->plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (instance->plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (instance->plugin, CLAP_WINDOW_API_WAYLAND, false));
    ASSERT_TRUE (instance->activate (rate, maxFrames));

    // The window opens at its design size, and again at the size it was left at.
    auto expectedSize = std::pair<uint32_t, uint32_t> (PanelDesign::designWidth, PanelDesign::designHeight);
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "first opening" : "second opening");
        ASSERT_TRUE (gui->create (instance->plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (instance->registeredFds.empty());
        EXPECT_EQ (instance->registeredTimers.size(), 1u);

        // As qtractor does: the parent first, then the size.
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->set_parent (instance->plugin, &window));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
        EXPECT_EQ (std::pair (width, height), expectedSize);
        ASSERT_TRUE (gui->show (instance->plugin));

        const auto firstTimerCall = instance->timerCalls;
        ASSERT_TRUE (instance->runEventLoopUntil ([&]
        {
            const auto children = server.children (parent);
            return instance->timerCalls >= firstTimerCall + 3 && children.size() == 1
                && children[0].size == std::pair { width, height } && server.isViewable (children[0].window);
        }, 10000)) << "the plug-in's window is shown as the host window's child at its size, and its timer runs";

        if (opening == 0)
        {
            // A drag of the Drive knob through the X server, as a hand makes it, reaches the host
            // as one gesture with the values inside it.
            const auto plugInWindow = juce::String (server.children (parent)[0].window);
            const auto knob = PanelDesign::driveKnob.bounds.getCentre();
            const auto at = [&] (int dy) { return juce::StringArray { "mousemove", "--window", plugInWindow, juce::String (knob.x), juce::String (knob.y + dy) }; };
            juce::StringArray drag { "xdotool" };
            drag.addArray (at (0));
            drag.addArray ({ "mousedown", "1" });
            for (const auto dy : { -10, -25, -40 })
                drag.addArray (at (dy));
            drag.addArray ({ "mouseup", "1" });
            ASSERT_EQ (runProcess (drag, 10000).exitCode, 0);

            const auto drive = parameterNamed (*instance, "Drive");
            ClapOutputEvents out;
            const auto gestureEnded = [&]
            {
                return std::any_of (out.received.begin(), out.received.end(), [&] (const auto& e)
                                    { return e.type == CLAP_EVENT_PARAM_GESTURE_END && e.parameter == drive; });
            };
            auto silence = juce::AudioBuffer<float> (2, 64);
            EXPECT_TRUE (instance->runEventLoopUntil ([&]
            {
                silence.clear();
                instance->process (silence, 2, 2, ClapInputEvents(), out);
                return gestureEnded();
            }, 10000)) << "the drag's gesture reached the host";

            std::vector<uint16_t> kinds;
            double lastValue = -1.0;
            for (const auto& event : out.received)
                if (event.parameter == drive)
                {
                    if (kinds.empty() || kinds.back() != event.type)
                        kinds.push_back (event.type);
                    if (event.type == CLAP_EVENT_PARAM_VALUE)
                        lastValue = event.value;
                }
            EXPECT_EQ (kinds, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
            EXPECT_GT (lastValue, 0.0);
            EXPECT_NEAR (lastValue, valueOf (*instance, "Drive"), 1.0e-6);
        }

        if (gui->can_resize (instance->plugin))
        {
            uint32_t wantedWidth = 100000, wantedHeight = 3;
            ASSERT_TRUE (gui->adjust_size (instance->plugin, &wantedWidth, &wantedHeight));
            EXPECT_LT (wantedWidth, 100000u);
            EXPECT_GT (wantedHeight, 3u);
            const auto requests = instance->resizeRequests;
            ASSERT_TRUE (gui->set_size (instance->plugin, wantedWidth, wantedHeight));
            ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
            EXPECT_EQ (std::pair (width, height), std::pair (wantedWidth, wantedHeight));
            EXPECT_EQ (instance->resizeRequests, requests) << "a size the host set needs no request";
            expectedSize = { wantedWidth, wantedHeight };
        }

        gui->destroy (instance->plugin);
        EXPECT_TRUE (instance->registeredFds.empty());
        EXPECT_TRUE (instance->registeredTimers.empty());
        EXPECT_TRUE (server.children (parent).empty());
    }

    // Without a window the plug-in's own message thread runs again, and audio goes on.
    auto noise = makeNoise (2, (int) maxFrames, 0.5f, 11);
    ClapOutputEvents out;
    EXPECT_EQ (instance->process (noise, 2, 2, ClapInputEvents(), out), CLAP_PROCESS_CONTINUE);
    instance->deactivate();
}
