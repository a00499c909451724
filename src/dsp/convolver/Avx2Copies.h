#pragma once

// Where the processor has AVX2, the heaviest loops run in a copy compiled for it: the same
// operations in the same order, only wider (no fused multiply-add), so the output does not depend
// on the machine. The copy is chosen once, from the processor's own answer at run time; that works
// on every system, unlike the loader's function clones.
//
// Thread: any.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
 #define MAROVINE_AVX2_COPIES 1
 #define MAROVINE_COMPILED_FOR_AVX2 __attribute__ ((target ("avx2")))

namespace Avx2Copies
{
/** True where this processor runs the AVX2 copies. */
inline bool available() noexcept
{
    static const bool answer = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return answer;
}
} // namespace Avx2Copies
#else
 #define MAROVINE_AVX2_COPIES 0
#endif
