#pragma once

#include "Fft.h"

#include <algorithm>

/** A run of spectra of one size in RealFft's split form, each its real parts then its imaginary
    parts, every array padded with zeros to a multiple of 64 bytes so that the loops over them run
    whole vectors.

    Thread: allocate on any thread but the audio thread; the rest on any. */
struct SplitSpectra
{
    void allocate (int numBins, int numSpectra);
    float* real (int index) noexcept { return data.data() + (size_t) (2 * stride * index); }
    float* imag (int index) noexcept { return real (index) + stride; }
    const float* real (int index) const noexcept { return data.data() + (size_t) (2 * stride * index); }
    const float* imag (int index) const noexcept { return real (index) + stride; }
    void clear() noexcept { std::fill (data.begin(), data.end(), 0.0f); }

    int stride = 0;    // floats from one array to the next: the bins, padded
    int count = 0;     // spectra
    AlignedFloats data; // every spectrum's real parts then its imaginary parts
};

/** acc += a * b over count bins of split spectra, the engine's innermost loop. */
void multiplyAdd (float* __restrict accReal, float* __restrict accImag,
                  const float* __restrict aReal, const float* __restrict aImag,
                  const float* __restrict bReal, const float* __restrict bImag, int count) noexcept;
