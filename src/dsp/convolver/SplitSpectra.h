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
    float* real (int spectrum) noexcept { return data.data() + (size_t) (2 * stride * spectrum); }
    float* imag (int spectrum) noexcept { return real (spectrum) + stride; }
    const float* real (int spectrum) const noexcept { return data.data() + (size_t) (2 * stride * spectrum); }
    const float* imag (int spectrum) const noexcept { return real (spectrum) + stride; }
    void clear() noexcept { std::fill (data.begin(), data.end(), 0.0f); }

    /** acc += a * b over count bins of split spectra: the convolver's innermost loop. */
    static void multiplyAdd (float* __restrict accReal, float* __restrict accImag,
                             const float* __restrict aReal, const float* __restrict aImag,
                             const float* __restrict bReal, const float* __restrict bImag, int count) noexcept;

    /** "AVX2" where multiplyAdd runs its AVX2 loop on this processor, otherwise "portable". */
    static const char* getInstructionSetName() noexcept;

    int stride = 0;     // floats from one array to the next: the bins, padded
    int count = 0;      // spectra
    AlignedFloats data; // every spectrum's real parts then its imaginary parts
};
