/*
 * Turns a CLAP host's C calls into calls on one processor, its parameters and its window. The
 * function table filled in the constructor carries the instance in plugin_data, and the extension
 * tables find it the same way. Audio goes through process, which cuts a block at its events' times
 * and runs the slices in a buffer of the plug-in's own. News for the host waits in atomic flags
 * until tellHostWhatChanged reports it. A timer, started by activate or onMainThread, hands the
 * host's values to the state tree, watches the tail, and stops once processing has ended.
 */
#include "ClapPlugin.h"

#include "ClapEditor.h"
#include "ClapHostExtension.h"
#include "PluginProcessor.h"
#include "state/Parameters.h"
#include "state/StateBlock.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The main ports' configurations a host may choose, the processor's own layouts; a
// configuration's id is its index.
struct PortsConfig
{
    const char* name;
    juce::AudioChannelSet input, output;
};

// Built at the first call and kept, so the reference stays valid. The order matters:
// getPortsConfig gives the index out as the id, and selectPortsConfig looks the layout up by it.
const std::array<PortsConfig, 3>& portsConfigs()
{
    static const std::array<PortsConfig, 3> configs { {
        { "Stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
        { "Mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
        { "Mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
    } };
    return configs;
}

// Null stands for a layout that is neither mono nor stereo, which CLAP takes as an unspecified
// port type.
const char* portType (const juce::AudioChannelSet& set)
{
    if (set == juce::AudioChannelSet::mono())
        return CLAP_PORT_MONO;
    if (set == juce::AudioChannelSet::stereo())
        return CLAP_PORT_STEREO;
    return nullptr;
}

// How often the state tree hears of the host's values, and the tail (which Time changes) is
// looked at, while the host processes: a host that does not process sends no values, and an idle
// instance wakes for nothing.
constexpr int hostValuesHz = 30;
} // namespace

// Works only for a table whose plugin_data the constructor set; the functions of the extension
// tables reach their instance through here too.
ClapPlugin& ClapPlugin::from (const clap_plugin_t* plugin) noexcept
{
    return *static_cast<ClapPlugin*> (plugin->plugin_data);
}

ClapPlugin::ClapPlugin (const clap_host_t& hostToServe, const clap_plugin_descriptor_t& descriptor)
    : host (hostToServe)
{
    clapPlugin.desc = &descriptor;
    // Ties the table to this object's address, so the object has to stay where it was made.
    clapPlugin.plugin_data = this;
    clapPlugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // Ends the object the factory made with new; the host's pointer to the table is dead after
    // this call.
    clapPlugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    clapPlugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return from (p).activate (rate, maxFrames); };
    clapPlugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    clapPlugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    // Only the flag changes here, as this comes on the audio thread: the timer sees it at its next
    // tick and stops itself.
    clapPlugin.stop_processing = [] (const clap_plugin_t* p) { from (p).processing = false; };
    clapPlugin.reset = [] (const clap_plugin_t* p) { from (p).processor->reset(); };
    clapPlugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    {
        return process != nullptr ? from (p).process (*process) : CLAP_PROCESS_ERROR;
    };
    clapPlugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return id != nullptr ? from (p).getExtension (id) : nullptr; };
    clapPlugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };

    // Held by its own type until ClapParameters has taken parameterState. The move hands over the
    // pointer and not the object, so the references taken stay valid, and loadState's static_cast
    // relies on this being the type made here.
    auto ours = std::make_unique<MarovineVerbAudioProcessor>();
    parameters = std::make_unique<ClapParameters> (*ours, ours->parameterState);
    processor = std::move (ours);
}

ClapPlugin::~ClapPlugin()
{
    // The timer's callback uses the parameters and the processor, and the window shows the
    // processor, so both end before anything they use.
    stopTimer();
    editor.reset();
    processor->removeListener (this);
    if (active)
        processor->releaseResources();
    // Goes before the processor, since its destructor removes itself from the processor's
    // listeners.
    parameters.reset();
    processor.reset();
}

bool ClapPlugin::init()
{
    // CLAP lets a plug-in ask for the host's extensions from init on, not in its constructor. Each
    // pointer may be null, so each use checks it.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostTail = hostExtension<clap_host_tail_t> (host, CLAP_EXT_TAIL);
    hostThreadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);

    // The host is asked to flush only when it does not process: a processing host takes the
    // changes at its next block.
    parameters->onChangeForHost = [this]
    {
        if (! processing && hostParams != nullptr)
            hostParams->request_flush (&host);
    };
    // Comes last, so that a change reported by the processor finds the extension pointers already
    // set.
    processor->addListener (this);
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // A second activate without a deactivate is refused. The finite check also catches NaN, which
    // would pass the test against zero because every ordered comparison with it is false.
    if (active || ! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0)
        return false;

    // Keeps the timer from reading the tail while the processor is being prepared.
    const std::scoped_lock preparing (activation);
    // The framework counts frames in int: 3,000,000,000 would turn negative in the cast, and is
    // capped to 2,147,483,647 instead.
    const auto frames = (int) std::min (maxFrames, (uint32_t) std::numeric_limits<int>::max());
    // prepareToPlay does not store the rate by itself; getTailSamples reads it back through
    // getSampleRate.
    processor->setRateAndBufferSizeDetails (sampleRate, frames);
    processor->prepareToPlay (sampleRate, frames);
    // The processor works in place, so the buffer needs the larger channel count of the two sides:
    // mono to stereo has one in and two out, and gets two. Its memory is taken here to keep that
    // allocation off the audio thread.
    buffer.setSize (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), frames);
    buffer.clear();
    maxFramesPerSlice = (uint32_t) frames;
    // Taken after the rate is set, as the tail is counted in samples. It gives the timer a value
    // to compare with, so that only a later change is told.
    lastTailSamples = getTailSamples();
    active = true;
    // Some hosts' callbacks to the main thread do nothing: the processing to come is looked at
    // from here.
    lookAtHostValues();
    return true;
}

void ClapPlugin::deactivate()
{
    // Waits for a timer tick that is reading the tail; a tick that comes later finds active false
    // and leaves the processor's tail alone.
    const std::scoped_lock releasing (activation);
    if (! active)
        return;
    active = false;
    processor->releaseResources();
}

clap_process_status ClapPlugin::process (const clap_process_t& block) noexcept
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    // Goes out before this block's events are applied, so a value sent is the one the parameter
    // held before the host's new automation. These events carry time 0.
    if (block.out_events != nullptr)
        parameters->sendChangesToHost (*block.out_events);

    // Each slice runs up to the next event's time, so that its value takes effect at its sample.
    const auto* events = block.in_events;
    const uint32_t eventCount = events != nullptr ? events->size (events) : 0;
    uint32_t nextEvent = 0, done = 0;
    // With 512 frames, a large enough slice limit and one event at 100, the first pass runs frames
    // 0 to 99, and the second applies the event and runs 100 to 511. Each pass moves on by at
    // least one frame: an event due at done is applied rather than waited for, and the slice limit
    // is above zero because activate refuses 0.
    while (done < block.frames_count)
    {
        auto sliceEnd = block.frames_count;
        for (; nextEvent < eventCount; ++nextEvent)
        {
            const auto* event = events->get (events, nextEvent);
            if (event == nullptr)
                continue;
            if (event->time > done)
            {
                // An event may lie beyond the block's end; the slice then stops at the end and the
                // event is left to the loop below.
                sliceEnd = std::min (sliceEnd, event->time);
                break;
            }
            parameters->apply (*event);
        }
        // The buffer holds no more than activate was told of. With a limit of 512, a block of 1000
        // frames without events runs as 512 and then 488.
        sliceEnd = std::min (sliceEnd, done + maxFramesPerSlice);
        runSlice (block, done, sliceEnd - done);
        done = sliceEnd;
    }
    // Events at or past the last frame, and those of a block with no frames at all, still set
    // their values.
    for (; nextEvent < eventCount; ++nextEvent)
        if (const auto* event = events->get (events, nextEvent))
            parameters->apply (*event);

    // Given for silent blocks too, so the status does not tell the host that it may stop calling.
    return CLAP_PROCESS_CONTINUE;
}

// Runs one slice through the processor. The inputs are all copied before any output is written,
// which is what lets the host use the same memory for both.
void ClapPlugin::runSlice (const clap_process_t& block, uint32_t start, uint32_t length) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto* input = block.audio_inputs_count > 0 ? block.audio_inputs : nullptr;
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* destination = buffer.getWritePointer (channel);
        // Only 32-bit samples are read, as getAudioPort sets no flag for 64-bit support. A channel
        // the host or the layout has no input for is silenced, or it would still hold the previous
        // slice's output: in mono to stereo that is the second channel.
        if (input != nullptr && input->data32 != nullptr && (uint32_t) channel < input->channel_count
            && channel < processor->getTotalNumInputChannels())
            std::memcpy (destination, input->data32[channel] + start, length * sizeof (float));
        else
            std::fill (destination, destination + length, 0.0f);
    }

    // Borrows the buffer's channels under a shorter length, so the processor sees just this slice
    // and no samples are copied.
    juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, (int) length);
    processor->processBlock (slice, noMidi);
    // Whatever the processor may have put in must not reach the next slice.
    noMidi.clear();

    // Comes after the processor has run, so that its state moves on even when nobody takes the
    // sound.
    if (block.audio_outputs_count == 0 || block.audio_outputs->data32 == nullptr)
        return;
    const auto& output = block.audio_outputs[0];
    for (uint32_t channel = 0; channel < output.channel_count; ++channel)
    {
        auto* destination = output.data32[channel] + start;
        // A host channel beyond the processor's outputs is silenced rather than left with what its
        // memory held.
        if ((int) channel < processor->getTotalNumOutputChannels())
            std::memcpy (destination, buffer.getReadPointer ((int) channel), length * sizeof (float));
        else
            std::fill (destination, destination + length, 0.0f);
    }
}

// Carries parameter changes without audio. There are no frames to place an event in, so the
// events' times are not looked at and the values apply at once, in the order given.
void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (in != nullptr)
        for (uint32_t i = 0, count = in->size (in); i < count; ++i)
            if (const auto* event = in->get (in, i))
                parameters->apply (*event);
    if (out != nullptr)
        parameters->sendChangesToHost (*out);
    // A host that does not process flushes on its main thread, where the values are told at once.
    if (! processing && isHostMainThread())
    {
        // The framework's message thread need not be the host's main thread, so its lock is held
        // while the tree's listeners are called.
        const juce::MessageManagerLock messageThreadHeld;
        parameters->announceHostValues();
    }
}

bool ClapPlugin::startProcessing() noexcept
{
    // Set before the callback is asked for, since onMainThread starts the timer only if it finds
    // the flag set.
    processing = true;
    // Thread-safe by the host's contract; the timer is started on the main thread.
    host.request_callback (&host);
    return true;
}

void ClapPlugin::lookAtHostValues()
{
    // Starting a running timer resets its countdown, so a host that calls back often could keep
    // putting the tick off.
    if (! isTimerRunning())
        startTimerHz (hostValuesHz);
}

uint32_t ClapPlugin::audioPortCount (bool isInput) const
{
    return (uint32_t) processor->getBusCount (isInput);
}

bool ClapPlugin::getAudioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    // An index past the last bus gives null, and so false to the host.
    const auto* bus = processor->getBus (isInput, (int) index);
    if (bus == nullptr)
        return false;

    info = {};
    info.id = index;
    bus->getName().copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info.channel_count = (uint32_t) bus->getNumberOfChannels();
    info.port_type = portType (bus->getCurrentLayout());
    // Inputs and outputs of the same index may share their buffers: the processor runs in a buffer
    // of its own.
    info.in_place_pair = index;
    return true;
}

bool ClapPlugin::getPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= portsConfigs().size())
        return false;

    const auto& wanted = portsConfigs()[index];
    config = {};
    config.id = index;
    // Copies at most one character fewer than the field holds; the fields were zeroed above, so
    // the name always ends in a null.
    std::strncpy (config.name, wanted.name, CLAP_NAME_SIZE - 1);
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = (uint32_t) wanted.input.size();
    config.main_input_port_type = portType (wanted.input);
    config.has_main_output = true;
    config.main_output_channel_count = (uint32_t) wanted.output.size();
    config.main_output_port_type = portType (wanted.output);
    return true;
}

bool ClapPlugin::selectPortsConfig (clap_id id)
{
    // The processor and the buffer are prepared for the present channel counts, so the layout may
    // change only while inactive. The id is unsigned, so the one comparison also refuses
    // CLAP_INVALID_ID.
    if (active || id >= portsConfigs().size())
        return false;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (portsConfigs()[id].input);
    layout.outputBuses.add (portsConfigs()[id].output);
    // The processor has the last word: a layout it refuses comes back to the host as false.
    return processor->setBusesLayout (layout);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    const juce::MessageManagerLock messageThreadHeld;
    // The state tree hears of the host's values before it is written.
    parameters->announceHostValues();
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // A host may take fewer bytes than given: write until all are taken.
    auto* bytes = static_cast<const char*> (state.getData());
    auto left = (uint64_t) state.getSize();
    // For 10,000 bytes and a host that takes 4096 at a time, left goes 10,000, 5904, 1808, 0.
    while (left > 0)
    {
        const auto written = stream.write (&stream, bytes, left);
        // Zero counts as a failure too, or a stream that takes nothing would keep this loop
        // running for ever.
        if (written <= 0)
            return false;
        bytes += written;
        left -= (uint64_t) written;
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    // A host may give fewer bytes than asked for: read until it has none left.
    juce::MemoryOutputStream state;
    char chunk[4096];
    for (;;)
    {
        // Negative is an error and zero the end of the stream. The whole state is gathered before
        // the processor is touched, so a failed read leaves it as it was, and the message thread
        // is not held up while the host reads.
        const auto read = stream.read (&stream, chunk, sizeof (chunk));
        if (read < 0)
            return false;
        if (read == 0)
            break;
        state.write (chunk, (size_t) read);
    }

    const juce::MessageManagerLock messageThreadHeld;
    // The processor takes nothing from a damaged block; the host is told so.
    auto& ours = static_cast<MarovineVerbAudioProcessor&> (*processor);
    // setStateInformation returns nothing, so the block is decoded here beforehand to learn
    // whether it is usable.
    const auto contents = StateBlock::read (state.getData(), state.getDataSize());
    if (contents.xml == nullptr || ! Parameters::treeFromStored (juce::ValueTree::fromXml (*contents.xml), ours.parameterState).isValid())
        return false;

    {
        // Without this the restored values would be marked as edits and sent as gestures. It
        // covers changes made on this thread, and the rescan asked for below is how the host
        // learns of the new values.
        const ClapParameters::ScopedQuiet restoring;
        processor->setStateInformation (state.getData(), (int) state.getDataSize());
    }
    tellHostSoon (hostValuesToRescan);
    return true;
}

uint32_t ClapPlugin::getTailSamples() const
{
    const auto seconds = processor->getTailLengthSeconds();
    // The largest number stands for an endless tail, as CLAP reads values this high as infinite.
    if (std::isinf (seconds))
        return std::numeric_limits<uint32_t>::max();
    // Rounded up so that the end is not cut: 0.00001 s at 48,000 Hz is 0.48 samples and becomes 1.
    const auto samples = std::ceil (std::max (seconds, 0.0) * processor->getSampleRate());
    // Capped before the cast, which is undefined for a double out of range: 100,000 s at 48,000 Hz
    // would be 4,800,000,000 and becomes 4,294,967,295.
    return (uint32_t) std::min (samples, (double) std::numeric_limits<uint32_t>::max());
}

bool ClapPlugin::isHostMainThread() const
{
    if (hostThreadCheck != nullptr)
        return hostThreadCheck->is_main_thread (&host);
    // Used where the host has no thread-check extension; CLAP has hosts create their plug-ins on
    // the main thread.
    return std::this_thread::get_id() == creatingThread;
}

void ClapPlugin::tellHostSoon (std::atomic<bool>& pending)
{
    // Raised before the report or the request, so that whichever follows finds it. Changes of one
    // kind that come before the report merge into one.
    pending = true;
    if (isHostMainThread())
        tellHostWhatChanged();
    else
        host.request_callback (&host);
}

// Each exchange clears its flag before the host is called, so a change raised during that call is
// kept for the next report. A flag is also cleared where the host lacks the extension to hear of
// it.
void ClapPlugin::tellHostWhatChanged()
{
    if (latencyChanged.exchange (false) && hostLatency != nullptr)
    {
        // The host takes a new latency only while the plug-in is inactive.
        if (active)
            host.request_restart (&host);
        else
            hostLatency->changed (&host);
    }
    if (tailChanged.exchange (false) && hostTail != nullptr)
        hostTail->changed (&host);
    if (stateChanged.exchange (false) && hostState != nullptr)
        hostState->mark_dirty (&host);
    // Both flags are taken before they are tested: exchanges inside the condition would skip the
    // second when the first was set, and cause another rescan later. Changed info rescans the
    // values as well, so one call covers both.
    const auto infoChanged = parameterInfoChanged.exchange (false);
    const auto valuesChanged = hostValuesToRescan.exchange (false);
    if ((infoChanged || valuesChanged) && hostParams != nullptr)
        hostParams->rescan (&host, infoChanged ? CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT : CLAP_PARAM_RESCAN_VALUES);
}

// Answers request_callback, which both startProcessing and tellHostSoon use. Nothing says which of
// them asked, so both kinds of work are looked at.
void ClapPlugin::onMainThread()
{
    tellHostWhatChanged();
    if (processing)
        lookAtHostValues();
}

// Listener calls may come on any thread, hence tellHostSoon rather than a direct call to the host.
// One call can carry several kinds of change, so each is tested by itself.
void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        tellHostSoon (latencyChanged);
    if (details.parameterInfoChanged)
        tellHostSoon (parameterInfoChanged);
    if (details.nonParameterStateChanged)
        tellHostSoon (stateChanged);
}

void ClapPlugin::timerCallback()
{
    // Done outside the lock, which guards only the look at the tail, so activate and deactivate do
    // not wait for the tree's listeners.
    parameters->announceHostValues();
    {
        const std::scoped_lock looking (activation);
        // The exchange stores the new tail and returns the old one, so a tail that goes from
        // 96,000 to 144,000 samples is told once and not again at the next tick.
        if (active)
            if (const auto tail = getTailSamples(); lastTailSamples.exchange (tail) != tail)
                tellHostSoon (tailChanged);
    }
    // Comes after the announcement, so the values applied before the host stopped processing still
    // reach the tree at this last tick.
    if (! processing)
        stopTimer();
}

// The tables are static, so the host may keep the pointers, and all instances share them: their
// functions hold no state and find the instance through from. An id that is not in the list gives
// null.
const void* ClapPlugin::getExtension (const char* id) const
{
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).audioPortCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            // Null pointers from the host are refused in these tables, so that the methods behind
            // them can take references.
            return info != nullptr && from (p).getAudioPort (index, isInput, *info);
        },
    };
    static const clap_plugin_audio_ports_config_t audioPortsConfig {
        [] (const clap_plugin_t*) { return (uint32_t) portsConfigs().size(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
        {
            return config != nullptr && from (p).getPortsConfig (index, *config);
        },
        [] (const clap_plugin_t* p, clap_id config) { return from (p).selectPortsConfig (config); },
    };
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return from (p).parameters->count(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        {
            return info != nullptr && from (p).parameters->getInfo (index, *info);
        },
        [] (const clap_plugin_t* p, clap_id param, double* value)
        {
            return value != nullptr && from (p).parameters->getValue (param, *value);
        },
        [] (const clap_plugin_t* p, clap_id param, double value, char* text, uint32_t capacity)
        {
            return from (p).parameters->valueToText (param, value, text, capacity);
        },
        [] (const clap_plugin_t* p, clap_id param, const char* text, double* value)
        {
            return value != nullptr && from (p).parameters->textToValue (param, text, *value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { from (p).flush (in, out); },
    };
    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); },
    };
    // A negative latency would wrap in the unsigned result, -1 becoming 4,294,967,295, and so
    // counts as 0.
    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) { return (uint32_t) std::max (from (p).processor->getLatencySamples(), 0); },
    };
    static const clap_plugin_tail_t tail {
        [] (const clap_plugin_t* p) { return from (p).getTailSamples(); },
    };
    // The first function says there is no hard realtime need, so the host may render offline at
    // its own speed. A mode other than the two known ones is refused and leaves the processor's
    // setting alone.
    static const clap_plugin_render_t render {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
        {
            if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
                return false;
            from (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
            return true;
        },
    };
    // The entries are matched by position, so their order must stay that of CLAP's struct. The
    // window exists from create to destroy; outside that time the calls that need it return false.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return ClapEditor::canRunIn (from (p).host, api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;
            *api = ClapEditor::windowApi();
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        {
            auto& self = from (p);
            // A second create without a destroy is refused and leaves the open window as it is.
            if (self.editor != nullptr || ! ClapEditor::canRunIn (self.host, api, isFloating))
                return false;
            self.editor = std::make_unique<ClapEditor> (*self.processor, self.host);
            return true;
        },
        [] (const clap_plugin_t* p) { from (p).editor.reset(); },
        [] (const clap_plugin_t* p, double scale) { return from (p).editor != nullptr && from (p).editor->setScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            return from (p).editor != nullptr && width != nullptr && height != nullptr && from (p).editor->getSize (*width, *height);
        },
        [] (const clap_plugin_t* p) { return from (p).editor != nullptr && from (p).editor->canResize(); },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
        {
            return from (p).editor != nullptr && hints != nullptr && from (p).editor->getResizeHints (*hints);
        },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            return from (p).editor != nullptr && width != nullptr && height != nullptr && from (p).editor->adjustSize (*width, *height);
        },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return from (p).editor != nullptr && from (p).editor->setSize (width, height); },
        [] (const clap_plugin_t* p, const clap_window_t* window)
        {
            return from (p).editor != nullptr && window != nullptr && from (p).editor->setParent (*window);
        },
        // A floating window is not offered, so it has no parent to be transient for.
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return from (p).editor != nullptr && from (p).editor->show(); },
        [] (const clap_plugin_t* p) { return from (p).editor != nullptr && from (p).editor->hide(); },
    };
   #if JUCE_LINUX || JUCE_BSD
    static const clap_plugin_posix_fd_support_t posixFds {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
        {
            // The fds belong to the window's event loop, so a call that finds no window has
            // nothing to run.
            if (from (p).editor != nullptr)
                from (p).editor->onFd (fd);
        },
    };
   #endif
    static const clap_plugin_timer_support_t timers {
        [] (const clap_plugin_t* p, clap_id timer)
        {
            // Timers are registered by the window's event loop, so a tick without a window is
            // dropped.
            if (from (p).editor == nullptr)
                return;
            // The window follows the host's values even where the host's processing was never
            // announced to the main thread.
            from (p).parameters->announceHostValues();
            from (p).editor->onTimer (timer);
        },
    };

    struct Extension
    {
        const char* id;
        const void* table;
    };
    // Built anew at each call; only the static tables it points to need to outlive it.
    const Extension extensions[] = {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_RENDER, &render },
        { CLAP_EXT_GUI, &gui },
       #if JUCE_LINUX || JUCE_BSD
        { CLAP_EXT_POSIX_FD_SUPPORT, &posixFds },
       #endif
        { CLAP_EXT_TIMER_SUPPORT, &timers },
    };
    // Compared as text, since the host's id string has an address of its own.
    for (const auto& extension : extensions)
        if (std::strcmp (extension.id, id) == 0)
            return extension.table;
    return nullptr;
}
