#include "ClapParameters.h"

#include <cmath>

namespace
{
// What the processor changed of one parameter since the host last heard of it.
enum ChangeForHost : uint32_t
{
    gestureBegan = 1u << 0,
    valueChanged = 1u << 1,
    gestureEnded = 1u << 2
};

// How deep the current thread is in ScopedQuiet.
thread_local int quietDepth = 0;

// As the framework's VST3 wrapper numbers parameters (with its default of hosts that keep numbers
// below 2^31), so that both formats give the host the same numbers.
clap_id vst3Number (const juce::RangedAudioParameter& parameter)
{
    return (juce::uint32) parameter.getParameterID().hashCode() & 0x7fffffffu;
}

clap_event_header_t header (uint32_t size, uint16_t type)
{
    return { size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}
} // namespace

struct ClapParameters::Entry
{
    juce::RangedAudioParameter& parameter;
    // The state tree's copy of the real value, which the chain reads.
    std::atomic<float>& treeValue;
    const clap_id id;
    const clap_param_info_flags flags;
    // The processor's changes for the host (ChangeForHost flags).
    std::atomic<uint32_t> forHost { 0 };
    // A value the host set that the tree's listeners have not heard of yet.
    std::atomic<bool> fromHost { false };
    // Whether the host was last told of a gesture's beginning and not yet of its end; touched by
    // the thread that sends, which the host never runs twice at once.
    bool hostInGesture = false;

    double plain (float normalised) const noexcept { return (double) parameter.convertFrom0to1 (normalised); }
    float normalised (double plainValue) const noexcept { return parameter.convertTo0to1 ((float) plainValue); }
};

ClapParameters::ClapParameters (juce::AudioProcessor& processorToFollow, juce::AudioProcessorValueTreeState& tree)
    : processor (processorToFollow)
{
    for (auto* parameter : processor.getParameters())
    {
        // The processor's parameters are all its state tree's, and so ranged; any other has no
        // plain range to show, nor a tree value, and stays out.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        clap_param_info_flags flags = 0;
        if (ranged->isAutomatable())
            flags |= CLAP_PARAM_IS_AUTOMATABLE;
        if (ranged->isDiscrete() || ranged->isBoolean() || dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr)
            flags |= CLAP_PARAM_IS_STEPPED;
        if (ranged == processor.getBypassParameter())
            flags |= CLAP_PARAM_IS_BYPASS;
        auto* treeValue = tree.getRawParameterValue (ranged->getParameterID());
        if (treeValue == nullptr)
            continue;
        entries.push_back (std::unique_ptr<Entry> (new Entry { *ranged, *treeValue, vst3Number (*ranged), flags }));
    }
    processor.addListener (this);
}

ClapParameters::~ClapParameters()
{
    processor.removeListener (this);
}

uint32_t ClapParameters::count() const noexcept
{
    return (uint32_t) entries.size();
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = *entries[index];
    const auto& range = entry.parameter.getNormalisableRange();
    info = {};
    info.id = entry.id;
    info.flags = entry.flags;
    info.cookie = nullptr;
    entry.parameter.getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = (double) range.start;
    info.max_value = (double) range.end;
    info.default_value = entry.plain (entry.parameter.getDefaultValue());
    return true;
}

bool ClapParameters::getValue (clap_id id, double& plainValue) const noexcept
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;
    plainValue = entry->plain (entry->parameter.getValue());
    return true;
}

bool ClapParameters::valueToText (clap_id id, double plainValue, char* text, uint32_t capacity) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr || capacity == 0)
        return false;

    auto written = entry->parameter.getText (entry->normalised (plainValue), 0);
    if (const auto label = entry->parameter.getLabel(); label.isNotEmpty())
        written << ' ' << label;
    written.copyToUTF8 (text, capacity);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* text, double& plainValue) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr)
        return false;
    plainValue = entry->plain (entry->parameter.getValueForText (juce::String::fromUTF8 (text)));
    return true;
}

void ClapParameters::apply (const clap_event_header_t& event) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE
        || event.size < sizeof (clap_event_param_value_t))
        return;

    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    auto* entry = find (change.param_id);
    if (entry == nullptr || ! std::isfinite (change.value))
        return;
    // What the chain reads at its next block, written as the state tree would write it; the tree and
    // the rest hear of it on the message thread (announceHostValues), since the framework's
    // listeners take locks.
    entry->parameter.setValue (entry->normalised (change.value));
    entry->treeValue.store (entry->parameter.convertFrom0to1 (entry->parameter.getValue()));
    entry->fromHost = true;
}

void ClapParameters::announceHostValues()
{
    const ScopedQuiet quiet;
    for (auto& entry : entries)
    {
        if (! entry->fromHost.exchange (false))
            continue;
        // The tree's side of a parameter hears only of a value that differs from the one it holds,
        // which the audio thread already wrote: that is first moved by one in the float's last
        // place (inaudible in the block it may be read in), so that the tree, its listeners and the
        // window's controls all hear of the value.
        const auto held = entry->treeValue.load();
        entry->treeValue.store (std::nextafter (held, held > 0.0f ? 0.0f : 1.0f));
        entry->parameter.sendValueChangedMessageToListeners (entry->parameter.getValue());
    }
}

void ClapParameters::sendChangesToHost (const clap_output_events_t& out) noexcept
{
    for (auto& entry : entries)
    {
        const auto changes = entry->forHost.exchange (0);
        if (changes == 0)
            continue;

        // A value always comes inside a gesture: a change of the processor's own (a preset) gets
        // one of its own.
        const bool hasValue = (changes & valueChanged) != 0;
        const bool ownGesture = hasValue && ! entry->hostInGesture && (changes & gestureBegan) == 0;
        clap_event_param_gesture_t gesture { header (sizeof (clap_event_param_gesture_t), 0), entry->id };

        if ((changes & gestureBegan) != 0 || ownGesture)
        {
            gesture.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN;
            out.try_push (&out, &gesture.header);
            entry->hostInGesture = true;
        }
        if (hasValue)
        {
            const clap_event_param_value_t value { header (sizeof (clap_event_param_value_t), CLAP_EVENT_PARAM_VALUE),
                                                   entry->id, nullptr, -1, -1, -1, -1,
                                                   entry->plain (entry->parameter.getValue()) };
            out.try_push (&out, &value.header);
        }
        if (entry->hostInGesture && ((changes & gestureEnded) != 0 || ownGesture))
        {
            gesture.header.type = CLAP_EVENT_PARAM_GESTURE_END;
            out.try_push (&out, &gesture.header);
            entry->hostInGesture = false;
        }
    }
}

ClapParameters::ScopedQuiet::ScopedQuiet() noexcept { ++quietDepth; }
ClapParameters::ScopedQuiet::~ScopedQuiet() { --quietDepth; }

ClapParameters::Entry* ClapParameters::find (clap_id id) const noexcept
{
    for (const auto& entry : entries)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

ClapParameters::Entry* ClapParameters::find (int parameterIndex) const noexcept
{
    for (const auto& entry : entries)
        if (entry->parameter.getParameterIndex() == parameterIndex)
            return entry.get();
    return nullptr;
}

void ClapParameters::markForHost (int parameterIndex, uint32_t change)
{
    if (quietDepth > 0)
        return;
    if (auto* entry = find (parameterIndex))
    {
        entry->forHost.fetch_or (change);
        if (onChangeForHost != nullptr)
            onChangeForHost();
    }
}

void ClapParameters::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    markForHost (parameterIndex, valueChanged);
}

void ClapParameters::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    markForHost (parameterIndex, gestureBegan);
}

void ClapParameters::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    markForHost (parameterIndex, gestureEnded);
}
