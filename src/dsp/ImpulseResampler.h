#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Band-limited resampling of an impulse response to the host rate, at any ratio: each output
    sample is the source convolved with a Kaiser-windowed sinc centred on its exact time, whose
    stop band starts at the lower of the two Nyquist frequencies and rejects by 110 dB, and whose
    pass band runs flat (within 0.0001 dB) up to 0.9 of that Nyquist frequency.

    Worked example, 44.1 kHz to 48 kHz: the lower rate is 44.1 kHz, so the kernel passes up to
    19.845 kHz, reaches -6 dB at 20.95 kHz and is 110 dB down from 22.05 kHz on; the transition of
    2.2 kHz needs a kernel 142 samples wide at the lower rate, so each 48 kHz sample weighs 142
    or 143 source samples. From 96 kHz to 44.1 kHz the kernel has the same shape in 44.1 kHz
    samples, which makes it 309 source samples wide.

    Between whole rates whose ratio reduces to a short period (44.1 to 48 kHz: every 160 outputs
    fall where they fell 147 source samples earlier; 96 to 48 kHz: every output, two source samples
    on), the weights of each place in the period are worked out once: a polyphase filter. Other
    ratios work out every output's weights anew from the kernel. Both then add the same weighted
    samples in the same fixed order, wide enough for the processor's vector registers, so that every
    platform computes the same output within float rounding.

    Thread: any but the audio thread (it allocates and takes time in proportion to the length). */
namespace ImpulseResampler
{
/** The buffer at the target rate, of the source's length in time (rounded, at least one sample);
    the first output sample is at the time of the first source sample. Both rates are positive. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate);

/** Resample's output within float rounding, every output's weights worked out anew whatever the
    ratio: what resample does between rates of no short period. */
juce::AudioBuffer<float> resampleAtAnyRatio (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate);

/** How many kernels (places in the period) the polyphase filter keeps between these rates; 0 when
    resample works out every output's weights anew instead. */
int polyphaseKernels (double sourceRate, double targetRate);

/** How many source samples on each side of an output sample's time reach into it. */
double kernelHalfWidth (double sourceRate, double targetRate);
} // namespace ImpulseResampler
