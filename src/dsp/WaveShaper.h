#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>

/** The drive curves' settings, one record per processor, shared by its drive stages. Filled when
    the processor is constructed and only read afterwards, so it needs no locking.

    Thread: written on the message thread before any audio runs; read on the audio thread. */
struct DriveSettings
{
    float drive = 20.0f;      // steepness of the parametric clippers, read at every sample
    float asymmetry = 1.0f;   // level the parametric clippers' negative half reaches at -1
    float shaperIndex = 0.0f; // whole numbers in float form, latched by WaveshaperFx::prepare
    float clipperIndex = 1.0f;
};

/** The drive's bank of memoryless curves: nine shapers and four clippers, each mapping one sample
    to one sample. The drive stage sends every sample through the selected shaper and then the
    selected clipper. The entries that read the drive settings reach them through this bank, so
    a change to drive or asymmetry is heard at the next sample, while the selection only moves at
    the next prepare.

    Thread: constructed and prepared where the processor is prepared; the curves run on the audio
    thread and neither allocate nor keep state. */
class WaveshaperFx
{
public:
    using Curve = std::function<float (float)>;

    explicit WaveshaperFx (const DriveSettings* driveSettings);

    /** Latches the selected curves from the settings. The indices are not range-checked: the
        settings must hold a shaper in 0..8 and a clipper in 0..3. */
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    const std::array<Curve, 9> waveShapers;
    const std::array<Curve, 4> clipers;
    int selectedShaper = 0;
    int selectedClipper = 0;
    juce::dsp::ProcessSpec spec {};

private:
    std::array<Curve, 4> makeClippers() const;

    const DriveSettings* settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshaperFx)
};
