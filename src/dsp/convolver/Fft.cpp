#include "Fft.h"

#if MAROVINE_USE_FFTW

#include <fftw3.h>

#include <cstdlib>
#include <mutex>

namespace
{
// Several instances may prepare at once on different host threads, and FFTW's planner is not
// reentrant unless told so.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once (once, [] { fftwf_make_planner_thread_safe(); });
}
} // namespace

/** Out-of-place split plans, executed on the caller's arrays: unlike in-place plans they take no
    scratch memory from the heap while they run. */
struct RealFft::Backend
{
    explicit Backend (int size)
    {
        makePlannerThreadSafe();

        AlignedFloats time ((size_t) size), real ((size_t) size / 2 + 1), imag ((size_t) size / 2 + 1);
        fftwf_iodim dimension { size, 1, 1 };
        forwardPlan = fftwf_plan_guru_split_dft_r2c (1, &dimension, 0, nullptr, time.data(), real.data(), imag.data(), FFTW_ESTIMATE);
        inversePlan = fftwf_plan_guru_split_dft_c2r (1, &dimension, 0, nullptr, real.data(), imag.data(), time.data(), FFTW_ESTIMATE);
    }

    ~Backend()
    {
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
    }

    Backend (const Backend&) = delete;
    Backend& operator= (const Backend&) = delete;

    void forward (const float* input, float* real, float* imag) noexcept
    {
        // FFTW's r2c never writes its input; its signature just is not const.
        fftwf_execute_split_dft_r2c (forwardPlan, const_cast<float*> (input), real, imag);
    }

    void inverse (float* real, float* imag, float* output) noexcept
    {
        fftwf_execute_split_dft_c2r (inversePlan, real, imag, output);
    }

    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

const char* RealFft::getBackendName() noexcept { return "FFTW"; }

std::string RealFft::getInstructionSetName()
{
    // A plan names its codelets, and each codelet names the instructions it was written for.
    const Backend backend (4096);
    const std::unique_ptr<char, decltype (&std::free)> description (fftwf_sprint_plan (backend.forwardPlan), &std::free);
    const std::string plan = description != nullptr ? description.get() : "";
    for (const auto* name : { "avx512", "avx2", "avx", "sse2" })
        if (plan.find (name) != std::string::npos)
            return name;
    return "scalar";
}

#else

#include <juce_dsp/juce_dsp.h>

/** The framework's FFT works in place on interleaved bins, so each call goes through a work
    buffer of its own. */
struct RealFft::Backend
{
    explicit Backend (int size) : fft (juce::roundToInt (std::log2 (size))), work ((size_t) size * 2), scale ((float) size) {}

    void forward (const float* input, float* real, float* imag) noexcept
    {
        const auto size = (size_t) fft.getSize();
        std::copy (input, input + size, work.begin());
        fft.performRealOnlyForwardTransform (work.data(), true);
        for (size_t bin = 0; bin <= size / 2; ++bin)
        {
            real[bin] = work[2 * bin];
            imag[bin] = work[2 * bin + 1];
        }
    }

    void inverse (float* real, float* imag, float* output) noexcept
    {
        const auto size = (size_t) fft.getSize();
        for (size_t bin = 0; bin <= size / 2; ++bin)
        {
            work[2 * bin] = real[bin];
            work[2 * bin + 1] = imag[bin];
        }
        fft.performRealOnlyInverseTransform (work.data());
        // The framework scales its inverse by 1 / size; this interface does not.
        for (size_t i = 0; i < size; ++i)
            output[i] = work[i] * scale;
    }

    juce::dsp::FFT fft;
    AlignedFloats work;
    const float scale;
};

const char* RealFft::getBackendName() noexcept { return "JUCE"; }
std::string RealFft::getInstructionSetName() { return "framework"; }

#endif

RealFft::RealFft (int order) : size (1 << order), backend (std::make_unique<Backend> (size)) {}
RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::forward (const float* input, float* real, float* imag) noexcept { backend->forward (input, real, imag); }
void RealFft::inverse (float* real, float* imag, float* output) noexcept { backend->inverse (real, imag, output); }
