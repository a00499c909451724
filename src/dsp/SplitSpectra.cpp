#include "SplitSpectra.h"

namespace
{
constexpr int binAlignment = 16; // floats per 64 bytes

int roundUp (int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }
} // namespace

void SplitSpectra::allocate (int numBins, int numSpectra)
{
    stride = roundUp (numBins, binAlignment);
    count = numSpectra;
    data.assign ((size_t) (2 * stride * count), 0.0f);
}

// The multiply-adds are most of the engine's own work. On x86-64 Linux the loader picks an AVX2
// version where the processor has it; it does the same operations in the same order, only wider,
// so the output does not depend on the machine. The thread sanitizer's runtime is not up yet when
// the loader makes that choice, so its builds keep the one portable version.
#if defined(__has_feature)
 #if __has_feature (thread_sanitizer)
  #define MAROVINE_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(MAROVINE_THREAD_SANITIZER)
 #define MAROVINE_WIDEST_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define MAROVINE_WIDEST_VECTORS
#endif

namespace
{
// The loops run over padding that is zero everywhere. Kept to this file: a clone set is only
// resolved for callers that see its definition, with Clang as with GCC.
MAROVINE_WIDEST_VECTORS void multiplyAddWidest (float* __restrict accReal, float* __restrict accImag,
                                                const float* __restrict aReal, const float* __restrict aImag,
                                                const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        accReal[i] += aReal[i] * bReal[i] - aImag[i] * bImag[i];
        accImag[i] += aReal[i] * bImag[i] + aImag[i] * bReal[i];
    }
}
} // namespace

void SplitSpectra::multiplyAdd (float* __restrict accReal, float* __restrict accImag,
                                const float* __restrict aReal, const float* __restrict aImag,
                                const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    multiplyAddWidest (accReal, accImag, aReal, aImag, bReal, bImag, count);
}
