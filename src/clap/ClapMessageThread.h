#pragma once

#include <memory>

/** The framework's message thread for the CLAP instances of this file on Linux, as the framework's
    own formats have it: its plug-in message thread runs the framework's messages while no window
    is open (one for every instance, held by each), and while a window is open, the host's main
    thread does (HostDriven, held by each window), driven by the host's calls. Elsewhere the
    system's own message loop is the host's, and these hold nothing.

    The framework's header for them has no include guard and needs the X11 headers: this file pair
    alone includes it.

    Thread: the host's main thread. */
class ClapMessageThread
{
public:
    ClapMessageThread();
    ~ClapMessageThread();

    class HostDriven
    {
    public:
        HostDriven();
        ~HostDriven();

        /** Runs every message and callback that is pending, on this thread. */
        void processPendingEvents();

    private:
        struct Loop;
        std::unique_ptr<Loop> loop;
    };

private:
    struct Thread;
    std::unique_ptr<Thread> thread;
};
