#pragma once

#include "WaveShaper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

/** The small interface every effect of the chain offers: prepare, process in place, reset. As a
    parameter listener an effect could follow a parameter directly; none registers with one, so the
    callbacks do nothing.

    Thread: prepare where the host prepares the processor; process and reset on the audio thread. */
class TorvelEffectBase : public juce::AudioProcessorParameter::Listener
{
public:
    ~TorvelEffectBase() override = default;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context) = 0;
    virtual void reset() = 0;
};

/** The drive: every sample goes through the bank's selected shaper, then its selected clipper.
    The drive amount and the oversampling live around it in the chain; the stage itself holds no
    signal history, so the chain can switch between its stages without a hand-over.

    Thread: constructed on the message thread; prepare where the host prepares the processor;
    process on the audio thread, where it allocates nothing and takes no lock. */
class DisotrtionEffect final : public TorvelEffectBase
{
public:
    explicit DisotrtionEffect (const DriveSettings* settings);

    /** Latches the curves selected in the settings; call it again after changing the selection. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

private:
    std::unique_ptr<WaveshaperFx> waveShaper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisotrtionEffect)
};
