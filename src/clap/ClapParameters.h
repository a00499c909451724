#pragma once

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The processor's parameters as a CLAP host sees them: in the processor's order, numbered as the
    VST3 numbers them (the hash of the parameter's ID, top bit cleared), so that a host's automation
    and sessions name the same parameter in both formats; ranges in plain values (a choice's index,
    a switch's 0 and 1), texts from the parameter's own.

    Values go both ways without locks on the audio thread. A host's value is set on the parameter
    and on the state tree's copy of it, which the chain reads at its next block; the tree's
    listeners (the window's controls, the preset's modified marker), which the framework calls
    under locks, hear of it later on the message thread (announceHostValues). A change the
    processor makes (the window, a preset) raises flags per parameter, which the next process or
    flush turns into a gesture with its value for the host.

    Thread: made and destroyed on the host's main thread; count, getInfo and the texts there too;
    getValue, apply and sendChangesToHost on the audio thread, or the main thread when not
    processing (they allocate nothing and lock nothing); the listener callbacks on any thread;
    announceHostValues on the message thread, or the host's main thread. */
class ClapParameters final : private juce::AudioProcessorListener
{
public:
    ClapParameters (juce::AudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~ClapParameters() override;

    /** Called, on the thread of the change, when the processor changed a value for the host to
        take; never on the audio thread, which only applies the host's values. */
    std::function<void()> onChangeForHost;

    uint32_t count() const noexcept;
    bool getInfo (uint32_t index, clap_param_info_t&) const;
    bool getValue (clap_id, double& plainValue) const noexcept;
    bool valueToText (clap_id, double plainValue, char* text, uint32_t capacity) const;
    bool textToValue (clap_id, const char* text, double& plainValue) const;

    /** Applies an event of the host's: a value; other events change nothing. */
    void apply (const clap_event_header_t&) noexcept;

    /** Tells the state tree and its listeners of the values the host set since the last call. */
    void announceHostValues();

    /** Pushes every change the processor made since the last call, as gesture begin, value and
        gesture end, in that order for each parameter. */
    void sendChangesToHost (const clap_output_events_t&) noexcept;

    /** While alive on a thread, the processor's changes made on it are not sent to the host: a
        state the host gave back is no edit of the user's. */
    struct ScopedQuiet
    {
        ScopedQuiet() noexcept;
        ~ScopedQuiet();
        ScopedQuiet (const ScopedQuiet&) = delete;
        ScopedQuiet& operator= (const ScopedQuiet&) = delete;
    };

private:
    struct Entry;

    Entry* find (clap_id) const noexcept;
    Entry* find (int parameterIndex) const noexcept;
    void markForHost (int parameterIndex, uint32_t flag);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<std::unique_ptr<Entry>> entries;

    JUCE_DECLARE_NON_COPYABLE (ClapParameters)
};
