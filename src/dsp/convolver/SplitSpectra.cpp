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

// The multiply-adds are most of the convolver's own work. Where the processor has AVX2 they run in a
// copy of the loop compiled for it: the same operations in the same order, only wider (no fused
// multiply-add), so the output does not depend on the machine. The choice is made once, at load,
// from the processor's own answer; that works on every system, unlike the loader's function clones.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
 #define MAROVINE_AVX2_DISPATCH 1
#endif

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

#if MAROVINE_AVX2_DISPATCH
__attribute__ ((target ("avx2"))) void multiplyAddAvx2 (float* __restrict accReal, float* __restrict accImag,
                                                        const float* __restrict aReal, const float* __restrict aImag,
                                                        const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    multiplyAddLoop (accReal, accImag, aReal, aImag, bReal, bImag, count);
}

bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

const bool useAvx2 = processorHasAvx2();
#endif
} // namespace

const char* SplitSpectra::getInstructionSetName() noexcept
{
#if MAROVINE_AVX2_DISPATCH
    if (useAvx2)
        return "AVX2";
#endif
    return "portable";
}

void SplitSpectra::multiplyAdd (float* __restrict accReal, float* __restrict accImag,
                                const float* __restrict aReal, const float* __restrict aImag,
                                const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
#if MAROVINE_AVX2_DISPATCH
    if (useAvx2)
        return multiplyAddAvx2 (accReal, accImag, aReal, aImag, bReal, bImag, count);
#endif
    multiplyAddLoop (accReal, accImag, aReal, aImag, bReal, bImag, count);
}
