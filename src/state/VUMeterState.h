#pragma once

#include <atomic>

/** Block RMS levels of the plug-in's input and output, published for the level meters.

    Thread: any; the audio thread stores, the editor loads, each field on its own. */
struct VUMeterState
{
    std::atomic<float> inputLeft { 0.0f };
    std::atomic<float> inputRight { 0.0f };
    std::atomic<float> outputLeft { 0.0f };
    std::atomic<float> outputRight { 0.0f };
};
