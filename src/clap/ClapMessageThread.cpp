/*
 * Keeps the framework's shared message-thread objects alive while an instance or a window holds
 * them: the first holder's SharedResourcePointer makes the object and the last one's end deletes
 * it. Off Linux and BSD the structs are empty and processPendingEvents does nothing.
 */
#include "ClapMessageThread.h"

// The framework's message-thread header needs its window system's internals, which its X11
// headers bring.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct ClapMessageThread::Thread
{
   #if JUCE_LINUX || JUCE_BSD
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
   #endif
};

struct ClapMessageThread::HostDriven::Loop
{
   #if JUCE_LINUX || JUCE_BSD
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
   #endif
};

ClapMessageThread::ClapMessageThread() : thread (std::make_unique<Thread>()) {}
// Defaulted here, where Thread is complete, as unique_ptr needs for deleting it.
ClapMessageThread::~ClapMessageThread() = default;

ClapMessageThread::HostDriven::HostDriven() : loop (std::make_unique<Loop>()) {}
ClapMessageThread::HostDriven::~HostDriven() = default;

void ClapMessageThread::HostDriven::processPendingEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    loop->eventLoop->processPendingEvents();
   #endif
}
