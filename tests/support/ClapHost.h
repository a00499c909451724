#pragma once

// A small CLAP host of the tests' own, written from the CLAP headers: it loads a built .clap the way
// hosts do (the system's dynamic loader, the entry, the factory), offers the host extensions a
// desktop host does (thread check, parameters, state, latency, tail, window, fds and timers), and
// records what the plug-in asks of it.
#include <clap/clap.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

/** The plug-in's id as hosts keep it in their sessions, which never changes once released. */
inline constexpr const char* marovineClapId = "com.ombrix-rizaru.marovine-verb";

/** The loaded file: its entry, initialised while this lives, and its plug-in factory.

    Thread: one thread, the host's main thread. */
class ClapLibrary
{
public:
    explicit ClapLibrary (const juce::File&);
    ~ClapLibrary();

    bool isLoaded() const noexcept { return factory != nullptr; }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    juce::DynamicLibrary library;
};

/** Events for one block of a plug-in's: parameter values at their times, kept in time order.

    Thread: filled on the test's thread, read by the plug-in on the thread it is given to. */
class ClapInputEvents
{
public:
    ClapInputEvents();

    void addValue (clap_id parameter, double plainValue, uint32_t time = 0);
    void clear() { values.clear(); }
    const clap_input_events_t* list() const noexcept { return &events; }

private:
    std::vector<clap_event_param_value_t> values;
    clap_input_events_t events;
};

/** What a plug-in pushed to the host: gestures and values, in order; room for many is kept, so
    that a push allocates nothing.

    Thread: pushed to on the thread the plug-in is called on, read on the test's after. */
class ClapOutputEvents
{
public:
    ClapOutputEvents();

    struct Event
    {
        uint16_t type;
        clap_id parameter;
        double value;
    };

    std::vector<Event> received;
    const clap_output_events_t* list() const noexcept { return &events; }

private:
    clap_output_events_t events;
};

/** One plug-in instance and the host around it.

    Thread: the host's main thread is the one that made it; process() may be called on another
    (the test's audio thread), which the thread check then tells the plug-in. */
class ClapInstance
{
public:
    /** A host that offers no extension at all stands for a host's first probe of a plug-in. */
    enum class Offers { everything, noExtension };

    ClapInstance (const ClapLibrary&, const char* pluginId, Offers = Offers::everything);
    ~ClapInstance();

    bool isCreated() const noexcept { return plugin != nullptr; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    /** Runs one block of `frames` samples in place: the buffer's channels are both the main input's
        and the main output's. */
    clap_process_status process (juce::AudioBuffer<float>& audio, int inputChannels, int outputChannels,
                                 const ClapInputEvents& in, ClapOutputEvents& out);

    /** Applies the events through params.flush, as a host does while not processing. */
    void flush (const ClapInputEvents& in, ClapOutputEvents& out);

    /** The state through streams that take and give at most that many bytes per call. */
    std::vector<char> saveState (size_t bytesPerWrite = 1 << 20) const;
    bool loadState (const std::vector<char>& bytes, size_t bytesPerRead = 1 << 20) const;

    /** Services the registered fds and fires the registered timers, as a host's main loop does,
        until the condition holds or the time runs out; says whether it held. */
    bool runEventLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

    const clap_plugin_t* plugin = nullptr;
    clap_host_t host;

    // What the plug-in asked of the host.
    std::set<int> registeredFds;
    std::map<clap_id, uint32_t> registeredTimers;
    int flushRequests = 0, callbackRequests = 0, restartRequests = 0, valueRescans = 0, resizeRequests = 0;
    int timerCalls = 0;
    const std::thread::id mainThread = std::this_thread::get_id();

private:
    static ClapInstance& from (const clap_host_t*);
    const void* hostExtension (const char* id) const;

    const Offers offers;
    clap_id nextTimerId = 1;
    int64_t steadyTime = 0;
    std::map<clap_id, juce::uint32> timerDue;
};
