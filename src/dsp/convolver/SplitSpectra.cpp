/*
 * Stores many spectra in one flat block of floats and runs the complex multiply-accumulate over
 * them. allocate fixes the spacing first, and real and imag then find each array from it.
 * multiplyAdd has one loop body, compiled portably and, where enabled, a second time for AVX2,
 * with a flag set at load choosing between them.
 */
#include "SplitSpectra.h"

#include "Avx2Copies.h"

namespace
{
constexpr int binAlignment = 16; // floats per 64 bytes

// Integer division drops the remainder, so adding multiple - 1 first rounds up: 513 becomes 528 /
// 16 * 16 = 528, while 512 stays 512.
int roundUp (int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }
} // namespace

void SplitSpectra::allocate (int numBins, int numSpectra)
{
    stride = roundUp (numBins, binAlignment);
    count = numSpectra;
    // The factor 2 covers the real and the imaginary array of each spectrum. assign also zeroes a
    // block that was in use before, padding included.
    data.assign ((size_t) (2 * stride * count), 0.0f);
}

// The multiply-adds are most of the convolver's own work (see Avx2Copies.h for their AVX2 copy).
namespace
{
// The loops run over padding that is zero everywhere.
#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((always_inline))
#endif
inline void multiplyAddLoop (float* __restrict accReal, float* __restrict accImag,
                             const float* __restrict aReal, const float* __restrict aImag,
                             const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        accReal[i] += aReal[i] * bReal[i] - aImag[i] * bImag[i];
        accImag[i] += aReal[i] * bImag[i] + aImag[i] * bReal[i];
    }
}

#if MAROVINE_AVX2_COPIES
// The shared loop is forced inline here, so its body is compiled with this function's instruction
// set.
MAROVINE_COMPILED_FOR_AVX2 void multiplyAddAvx2 (float* __restrict accReal, float* __restrict accImag,
                                                 const float* __restrict aReal, const float* __restrict aImag,
                                                 const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    multiplyAddLoop (accReal, accImag, aReal, aImag, bReal, bImag, count);
}

const bool useAvx2 = Avx2Copies::available(); // asked once, at load, never on the audio thread
#endif
} // namespace

const char* SplitSpectra::getInstructionSetName() noexcept
{
#if MAROVINE_AVX2_COPIES
    if (useAvx2)
        return "AVX2";
#endif
    return "portable";
}

void SplitSpectra::multiplyAdd (float* __restrict accReal, float* __restrict accImag,
                                const float* __restrict aReal, const float* __restrict aImag,
                                const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
#if MAROVINE_AVX2_COPIES
    if (useAvx2)
        return multiplyAddAvx2 (accReal, accImag, aReal, aImag, bReal, bImag, count);
#endif
    multiplyAddLoop (accReal, accImag, aReal, aImag, bReal, bImag, count);
}
