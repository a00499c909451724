#pragma once

/** The parameter values one block of the chain runs with, read once per block: real values as the
    parameters hold them (hertz, milliseconds, decibels, 0..1 amounts, a choice's index). Each stage
    reads the fields it needs and clamps and interprets them itself.

    Thread: a plain value; the audio thread reads one per block. */
struct ChainSettings
{
    float oversampling = 0.0f; // choice index: off, 2x, 4x
    float drive = 0.0f;
    float highpassHz = 60.0f;
    float preDelayMs = 0.0f;
    float time = 0.5f;
    float lowpassHz = 18000.0f;
    float width = 0.0f;
    float outGainDb = 0.0f;
    float blend = 1.0f; // wet share

    bool driveOn = true;
    bool highPassOn = true;
    bool preDelayOn = true;
    bool timeOn = true;
    bool lowPassOn = true;
    bool widthOn = true;
    bool bypass = false;

    bool operator== (const ChainSettings&) const = default;
};
