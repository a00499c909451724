#pragma once

#include <clap/clap.h>

#include <memory>
#include <vector>

/** The framework's event loop run by a CLAP host on Linux: every fd the framework listens on is
    registered with the host's posix-fd-support, kept in step as the framework adds or drops one,
    and a timer of the host's timer-support stands for whatever else is pending. Everything it
    registered is unregistered when it goes.

    It only hands the host's calls on: making the host's thread the framework's message thread is
    the window's (ClapEditor, through the framework's HostDrivenEventLoop).

    Thread: the host's main thread. */
class ClapEventLoop
{
public:
    /** Whether the host offers what this needs: posix-fd-support and timer-support. */
    static bool canRun (const clap_host_t&);

    explicit ClapEventLoop (const clap_host_t&);
    ~ClapEventLoop();

    /** Runs the framework's callback for an fd the host found ready. */
    void onFd (int fd);

    /** Whether a timer the host fired is this loop's. */
    bool isOwnTimer (clap_id) const noexcept;

private:
    struct FdListener;

    void registerFds();
    void unregisterFds();

    const clap_host_t& host;
    const clap_host_posix_fd_support_t* const hostFds;
    const clap_host_timer_support_t* const hostTimers;
    std::vector<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;
    std::unique_ptr<FdListener> listener;

    ClapEventLoop (const ClapEventLoop&) = delete;
    ClapEventLoop& operator= (const ClapEventLoop&) = delete;
};
