#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

/** Hosts install an X error handler, and the framework leaves that to them inside a plug-in.
    Without one, Xlib ends the process on the first error, such as a window property that a bare
    virtual X server (no window manager) has never defined. A program that opens the plug-in's
    window itself (the tests, the manual's picture maker) stands in for the host with this. */
inline void tolerateXErrors()
{
#if JUCE_LINUX
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });
#endif
}
