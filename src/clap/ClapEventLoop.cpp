// The framework's event-loop internals have no include guard, and a mended message-thread header
// may bring them too: this file includes them alone, and no header of the wrapper does.
#include "ClapEventLoop.h"

#include "ClapHostExtension.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
// Often enough for the window's animations when no fd wakes it (50 a second).
constexpr uint32_t timerMilliseconds = 20;
} // namespace

// While this lives, the framework reports each change of its fds to the loop, which then brings
// the host's list up to date.
struct ClapEventLoop::FdListener final : juce::LinuxEventLoopInternal::Listener
{
    explicit FdListener (ClapEventLoop& loopToTell) : loop (loopToTell)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~FdListener() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    void fdCallbacksChanged() override
    {
        // The notice does not say which fd came or went, so the host's whole list is dropped and
        // taken again. Dropping first keeps an fd from being registered twice.
        loop.unregisterFds();
        loop.registerFds();
    }

    ClapEventLoop& loop;
};

bool ClapEventLoop::canRun (const clap_host_t& host)
{
    return hostExtension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT) != nullptr
        && hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT) != nullptr;
}

ClapEventLoop::ClapEventLoop (const clap_host_t& hostToAsk)
    : host (hostToAsk),
      hostFds (hostExtension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT)),
      hostTimers (hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT))
{
    // The listener hears only of later changes, so the fds already there are registered by hand.
    registerFds();
    listener = std::make_unique<FdListener> (*this);
    if (hostTimers != nullptr && ! hostTimers->register_timer (&host, timerMilliseconds, &timerId))
        timerId = CLAP_INVALID_ID;
}

ClapEventLoop::~ClapEventLoop()
{
    // The listener goes first, so that no change of fds can register anything anew while the rest
    // is undone.
    listener.reset();
    if (timerId != CLAP_INVALID_ID)
        hostTimers->unregister_timer (&host, timerId);
    unregisterFds();
}

void ClapEventLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

bool ClapEventLoop::isOwnTimer (clap_id id) const noexcept
{
    // Without a timer timerId is itself CLAP_INVALID_ID, which would match a host's invalid id.
    return id != CLAP_INVALID_ID && id == timerId;
}

void ClapEventLoop::registerFds()
{
    if (hostFds == nullptr)
        return;
    // Only the fds the host accepted are remembered, so unregisterFds gives back just those; with
    // no host support the list stays empty.
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (hostFds->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.push_back (fd);
}

void ClapEventLoop::unregisterFds()
{
    for (const auto fd : registeredFds)
        hostFds->unregister_fd (&host, fd);
    registeredFds.clear();
}
#endif
