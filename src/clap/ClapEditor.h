#pragma once

#include "ClapEventLoop.h"
#include "ClapMessageThread.h"

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The processor's window inside a CLAP host's: the editor in a holder component that the host's
    window (X11 on Linux, win32 on Windows) takes as its child, sized by the editor and its
    constrainer, and told to the host when the user resizes it.

    On Linux the host's main thread becomes the framework's message thread while this exists: the
    plug-in's own message thread stops (ClapMessageThread::HostDriven), and the host runs the
    framework's events through its fds and timer (ClapEventLoop).

    Thread: the host's main thread, which is then the message thread. */
class ClapEditor final : private juce::ComponentListener
{
public:
    /** The window system this build's windows are made in, as CLAP names it. */
    static const char* windowApi() noexcept;

    /** Whether a host can give a window of that API its events: on Linux its fds and timers. */
    static bool canRunIn (const clap_host_t&, const char* api, bool isFloating);

    ClapEditor (juce::AudioProcessor&, const clap_host_t&);
    ~ClapEditor() override;

    bool setParent (const clap_window_t&);
    bool setScale (double);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t&) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool show();
    bool hide();

    void onFd (int fd);
    void onTimer (clap_id);

private:
    juce::Rectangle<int> sizeFor (uint32_t width, uint32_t height) const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

   #if JUCE_LINUX || JUCE_BSD
    ClapMessageThread::HostDriven messageLoop;
    ClapEventLoop hostLoop;
   #endif

    juce::AudioProcessor& processor;
    const clap_host_t& host;
    const clap_host_gui_t* hostGui = nullptr;
    juce::Component holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
    // Set while the host resizes the window, whose new size it needs no request for.
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditor)
};
