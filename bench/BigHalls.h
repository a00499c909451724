#pragma once

#include "dsp/ReverbStage.h"

#include <cmath>
#include <memory>

/** The largest responses users give the reverb, for the benchmarks that time it and weigh it: four
    halls of 30 s at 96 kHz in four channels (true stereo), each its own decaying noise, made once
    for the process.

    Thread: any; made on first use. */
namespace BigHalls
{
inline const ReverbStage::UserResponses& responses()
{
    static const auto halls = []
    {
        constexpr double fileRate = 96000.0;
        ReverbStage::UserResponses made {};
        for (int space = 0; space < ReverbStage::numSpaces; ++space)
        {
            juce::Random random (11 + space);
            auto hall = std::make_shared<juce::AudioBuffer<float>> (4, (int) (30.0 * fileRate));
            for (int channel = 0; channel < hall->getNumChannels(); ++channel)
            {
                auto* samples = hall->getWritePointer (channel);
                for (int i = 0; i < hall->getNumSamples(); ++i)
                    samples[i] = (2.0f * random.nextFloat() - 1.0f) * std::exp (-0.25f * (float) i / (float) fileRate);
            }
            made[(size_t) space] = { hall, fileRate, {} };
        }
        return made;
    }();
    return halls;
}
} // namespace BigHalls
