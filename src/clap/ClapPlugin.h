#pragma once

#include "ClapMessageThread.h"
#include "ClapParameters.h"

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class ClapEditor;

/** One instance of the plug-in for a CLAP host: the processor, unchanged, behind the plug-in's
    functions and its extensions (audio ports and their configurations, parameters, state, latency,
    tail, render, the window and the event loop it needs).

    process() splits each block at the times of the host's parameter events, so that each value
    takes effect at its sample, and runs the processor in place in a buffer of its own, sized at
    activation, so that it allocates nothing and takes no lock. The state is the processor's own
    block, the bytes the VST3 and the LV2 keep, so that sessions and presets move between formats.

    Without a window, the framework's messages run on the plug-in's own message thread, as under
    the other formats on Linux; while the window exists, the host's main thread runs them, driven
    by the host's fds and timer (ClapEditor). That thread's timers and replies change the state
    tree, so the host's main-thread calls that read or replace it (state, a flush's values) hold
    the message thread still while they do (the framework's MessageManagerLock; a no-op while the
    host's thread is the message thread).

    Thread: made, destroyed and called on the host's main thread, but for process, flush while
    processing, the extensions' audio-thread functions, and the callbacks that CLAP calls
    thread-safe; the processor's own changes arrive on any thread but the audio thread. */
class ClapPlugin final : private juce::AudioProcessorListener,
                         private juce::Timer
{
public:
    ClapPlugin (const clap_host_t&, const clap_plugin_descriptor_t&);
    ~ClapPlugin() override;

    /** What the host holds, whose plugin_data is this. */
    const clap_plugin_t* getClapPlugin() const noexcept { return &clapPlugin; }

private:
    static ClapPlugin& from (const clap_plugin_t*) noexcept;

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t&) noexcept;
    void runSlice (const clap_process_t&, uint32_t start, uint32_t length) noexcept;
    void flush (const clap_input_events_t*, const clap_output_events_t*) noexcept;
    const void* getExtension (const char* id) const;
    void onMainThread();
    // Audio thread.
    bool startProcessing() noexcept;
    // Main thread: the host's values reach the state tree while the host processes.
    void lookAtHostValues();

    uint32_t audioPortCount (bool isInput) const;
    bool getAudioPort (uint32_t index, bool isInput, clap_audio_port_info_t&) const;
    bool getPortsConfig (uint32_t index, clap_audio_ports_config_t&) const;
    bool selectPortsConfig (clap_id);
    bool saveState (const clap_ostream_t&);
    bool loadState (const clap_istream_t&);
    uint32_t getTailSamples() const;

    bool isHostMainThread() const;
    // Calls tellHost now when on the host's main thread, else asks the host for a main-thread
    // callback that does.
    void tellHostSoon (std::atomic<bool>& pending);
    void tellHostWhatChanged();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void timerCallback() override;

    const clap_host_t& host;
    clap_plugin_t clapPlugin;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ClapMessageThread messageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapEditor> editor;

    // The host's extensions, taken in init.
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_tail_t* hostTail = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    // The thread the host made this instance on, its main thread when it offers no thread check.
    const std::thread::id creatingThread = std::this_thread::get_id();

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer noMidi;
    uint32_t maxFramesPerSlice = 0;
    bool active = false;
    // Held while the processor is prepared or released, which the timer's look at the tail must
    // not meet; never on the audio thread.
    std::mutex activation;
    std::atomic<bool> processing { false };

    // What the host is to hear of on its main thread.
    std::atomic<bool> latencyChanged { false }, tailChanged { false }, stateChanged { false },
                      parameterInfoChanged { false }, hostValuesToRescan { false };
    std::atomic<uint32_t> lastTailSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
