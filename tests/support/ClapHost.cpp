/*
 * Plays the host's side of CLAP for tests: it loads a plug-in file, creates an instance against a
 * table of host callbacks, and drives processing, state and events. The callbacks come back
 * through the host's data pointer to the instance, which counts requests and keeps the registered
 * descriptors and timers. Those two are served only while the event loop runs, so a test waiting
 * for the plug-in's main-thread work has to run it. An instance must be destroyed before the
 * library it came from, whose destructor shuts the plug-in's entry down.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstring>

#if JUCE_WINDOWS
 #include <juce_events/juce_events.h>
#else
 #include <poll.h>
#endif

// The order is CLAP's: open the file, find the entry, check its version, initialise it, and only
// then ask for the factory.
ClapLibrary::ClapLibrary (const juce::File& file)
{
    if (! library.open (file.getFullPathName()))
        return;
    entry = static_cast<const clap_plugin_entry_t*> (library.getFunction ("clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version)
        || ! entry->init (file.getFullPathName().toRawUTF8()))
    {
        // Forgetting an entry that did not initialise keeps the destructor from calling deinit
        // without a matching init.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

ClapLibrary::~ClapLibrary()
{
    if (entry != nullptr)
        entry->deinit();
}

// The list handed to the plug-in points back at this object, so the object has to stay at its
// address while the list is in use.
ClapInputEvents::ClapInputEvents()
{
    events.ctx = this;
    events.size = [] (const clap_input_events_t* list)
    {
        return (uint32_t) static_cast<const ClapInputEvents*> (list->ctx)->values.size();
    };
    events.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t*
    {
        const auto& kept = static_cast<const ClapInputEvents*> (list->ctx)->values;
        // The pointer leads into the vector, so it holds only until the next addValue, which may
        // move the elements.
        return index < kept.size() ? &kept[index].header : nullptr;
    };
}

void ClapInputEvents::addValue (clap_id parameter, double plainValue, uint32_t time)
{
    clap_event_param_value_t value {};
    value.header = { sizeof (clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    value.param_id = parameter;
    // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one note,
    // port, channel or key.
    value.note_id = -1;
    value.port_index = value.channel = value.key = -1;
    value.value = plainValue;
    // CLAP wants events in time order. Searching for the first later event keeps equal times in
    // the order they were added: with events at 0, 10 and 20, a new one at 10 goes in just before
    // 20.
    const auto later = std::upper_bound (values.begin(), values.end(), time,
                                         [] (uint32_t t, const clap_event_param_value_t& e) { return t < e.header.time; });
    values.insert (later, value);
}

ClapOutputEvents::ClapOutputEvents()
{
    // Room for every parameter's gesture and value many times over: pushing allocates nothing.
    received.reserve (1024);
    events.ctx = this;
    events.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        auto& self = *static_cast<ClapOutputEvents*> (list->ctx);
        // A full list refuses the event instead of growing, because growing would allocate in the
        // middle of the plug-in's process call.
        if (self.received.size() == self.received.capacity())
            return false;
        if (event->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto& value = reinterpret_cast<const clap_event_param_value_t&> (*event);
            self.received.push_back ({ event->type, value.param_id, value.value });
        }
        else
        {
            // A gesture's begin or end carries no value, so 0.0 fills the field; the type tells
            // the entries apart.
            const auto& gesture = reinterpret_cast<const clap_event_param_gesture_t&> (*event);
            self.received.push_back ({ event->type, gesture.param_id, 0.0 });
        }
        return true;
    };
}

ClapInstance& ClapInstance::from (const clap_host_t* h)
{
    return *static_cast<ClapInstance*> (h->host_data);
}

// The host table is filled in before the plug-in is created, since the plug-in receives its
// address and may call back as early as init. For the same reason this object must not move while
// the plug-in lives.
ClapInstance::ClapInstance (const ClapLibrary& library, const char* pluginId, Offers offered)
    : offers (offered)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Marovine test host";
    host.vendor = "Ombrix Rizaru";
    host.url = "";
    host.version = "1";
    host.get_extension = [] (const clap_host_t* h, const char* id) { return from (h).hostExtension (id); };
    // Requests are only counted here, so a test can check that one was made and decide itself what
    // follows.
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { ++from (h).callbackRequests; };

    if (! library.isLoaded())
        return;
    plugin = library.factory->create_plugin (library.factory, &host, pluginId);
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        // CLAP still requires destroy after a failed init; the null pointer then keeps the
        // destructor from destroying it twice.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

ClapInstance::~ClapInstance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

// The tables are static and shared by all instances, so their callbacks keep nothing of their own
// and find the instance through the host pointer.
const void* ClapInstance::hostExtension (const char* id) const
{
    if (offers == Offers::noExtension)
        return nullptr;
    // Any thread other than the instance's main thread counts as the audio thread.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).mainThread; },
        [] (const clap_host_t* h) { return std::this_thread::get_id() != from (h).mainThread; },
    };
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags)
        {
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (h).valueRescans;
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) { ++from (h).flushRequests; },
    };
    static const clap_host_state_t state { [] (const clap_host_t*) {} };
    static const clap_host_latency_t latency { [] (const clap_host_t*) {} };
    static const clap_host_tail_t tail { [] (const clap_host_t*) {} };
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t, uint32_t) { ++from (h).resizeRequests; return true; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };
    // Each answer reports whether the set changed or matched: registering a descriptor twice, or
    // removing an unknown one, returns false.
    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t) { return from (h).registeredFds.insert (fd).second; },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t) { return from (h).registeredFds.count (fd) == 1; },
        [] (const clap_host_t* h, int fd) { return from (h).registeredFds.erase (fd) == 1; },
    };
    static const clap_host_timer_support_t timers {
        [] (const clap_host_t* h, uint32_t period, clap_id* timer)
        {
            auto& self = from (h);
            *timer = self.nextTimerId++;
            // The repeat period is at least 1 ms, so a timer asked for with 0 is due at once and
            // then every millisecond at most.
            self.registeredTimers[*timer] = std::max (period, 1u);
            self.timerDue[*timer] = juce::Time::getMillisecondCounter() + period;
            return true;
        },
        [] (const clap_host_t* h, clap_id timer)
        {
            from (h).timerDue.erase (timer);
            return from (h).registeredTimers.erase (timer) == 1;
        },
    };

    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_THREAD_CHECK, &threadCheck }, { CLAP_EXT_PARAMS, &params }, { CLAP_EXT_STATE, &state },
        { CLAP_EXT_LATENCY, &latency }, { CLAP_EXT_TAIL, &tail }, { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fds }, { CLAP_EXT_TIMER_SUPPORT, &timers },
    };
    for (const auto& [name, table] : extensions)
        if (std::strcmp (name, id) == 0)
            return table;
    return nullptr;
}

bool ClapInstance::activate (double sampleRate, uint32_t maxFrames)
{
    // Processing starts only if activation succeeded; deactivate undoes the two steps in reverse.
    return plugin->activate (plugin, sampleRate, 1, maxFrames) && plugin->start_processing (plugin);
}

void ClapInstance::deactivate()
{
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
}

// Processes in place: input and output share the buffer's channels, so the buffer needs as many
// channels as the larger of the two counts.
clap_process_status ClapInstance::process (juce::AudioBuffer<float>& audio, int inputChannels, int outputChannels,
                                           const ClapInputEvents& in, ClapOutputEvents& out)
{
    clap_audio_buffer_t input {}, output {};
    input.data32 = const_cast<float**> (audio.getArrayOfWritePointers());
    input.channel_count = (uint32_t) inputChannels;
    output.data32 = const_cast<float**> (audio.getArrayOfWritePointers());
    output.channel_count = (uint32_t) outputChannels;

    clap_process_t block {};
    block.steady_time = steadyTime;
    block.frames_count = (uint32_t) audio.getNumSamples();
    block.audio_inputs = &input;
    block.audio_inputs_count = 1;
    block.audio_outputs = &output;
    block.audio_outputs_count = 1;
    block.in_events = in.list();
    block.out_events = out.list();
    // The clock moves on after the block has taken its time, so a block following one of 256
    // frames starts 256 later.
    steadyTime += audio.getNumSamples();
    return plugin->process (plugin, &block);
}

void ClapInstance::flush (const ClapInputEvents& in, ClapOutputEvents& out)
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    params->flush (plugin, in.list(), out.list());
}

// Takes at most bytesPerWrite bytes a call, so a plug-in must loop over partial writes: 10 bytes
// with a limit of 4 arrive as 4, 4 and 2. A failed save returns nothing, even if some bytes had
// arrived.
std::vector<char> ClapInstance::saveState (size_t bytesPerWrite) const
{
    struct Sink
    {
        std::vector<char> bytes;
        size_t most;
    } sink { {}, bytesPerWrite };
    clap_ostream_t stream { &sink, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        auto& into = *static_cast<Sink*> (s->ctx);
        const auto taken = (size_t) std::min<uint64_t> (size, into.most);
        into.bytes.insert (into.bytes.end(), static_cast<const char*> (data), static_cast<const char*> (data) + taken);
        return (int64_t) taken;
    } };
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (! state->save (plugin, &stream))
        return {};
    return sink.bytes;
}

bool ClapInstance::loadState (const std::vector<char>& bytes, size_t bytesPerRead) const
{
    struct Source
    {
        const std::vector<char>& bytes;
        size_t position, most;
    } source { bytes, 0, bytesPerRead };
    clap_istream_t stream { &source, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
    {
        auto& from = *static_cast<Source*> (s->ctx);
        // Limited by the request, the piece size and what is left; once everything is read this
        // gives 0, which is the stream's end.
        const auto given = std::min ({ (size_t) size, from.most, from.bytes.size() - from.position });
        std::memcpy (data, from.bytes.data() + from.position, given);
        from.position += given;
        return (int64_t) given;
    } };
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return state->load (plugin, &stream);
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. Each round waits about 5 ms at most for events, then runs the timers that are due.
bool ClapInstance::runEventLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return false;

       #if JUCE_WINDOWS
        // The plug-in's windows are this thread's: the system's queue of it runs their events.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
       #else
        const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        // A separate list is polled because on_fd may register or remove descriptors; the count
        // check below skips one that an earlier callback removed.
        std::vector<pollfd> watched;
        for (const auto fd : registeredFds)
            watched.push_back ({ fd, POLLIN, 0 });
        ::poll (watched.data(), (nfds_t) watched.size(), 5);
        for (const auto& fd : watched)
            if ((fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && fdSupport != nullptr && registeredFds.count (fd.fd) == 1)
                fdSupport->on_fd (plugin, fd.fd, CLAP_POSIX_FD_READ);
       #endif

        // Goes through a copy, since on_timer may add or remove timers; a timer removed during
        // this round is no longer in the live map and is skipped.
        for (auto& [timer, due] : std::map<clap_id, juce::uint32> (timerDue))
            if (juce::Time::getMillisecondCounter() >= due && timerSupport != nullptr && timerDue.count (timer) == 1)
            {
                // The next time is set before the call: setting it afterwards would bring back a
                // timer that removed itself. It counts from now, so late calls don't pile up: a 20
                // ms timer due at 100 but run at 107 is next due at 127.
                timerDue[timer] = juce::Time::getMillisecondCounter() + registeredTimers[timer];
                ++timerCalls;
                timerSupport->on_timer (plugin, timer);
            }
    }
    return true;
}
