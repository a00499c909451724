#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

/** Allocator for the convolver's buffers: 64-byte alignment suits every SIMD width, and FFTW's
    new-array execute functions need the alignment their plans were made with.

    Thread: any but the audio thread (it allocates). */
template <typename T>
struct AlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    AlignedAllocator() = default;
    template <typename U>
    AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }
};

using AlignedFloats = std::vector<float, AlignedAllocator<float>>;

/** A real FFT of one power-of-two size with split spectra (real parts and imaginary parts in two
    arrays of size / 2 + 1), so that spectral multiply-adds are plain vectorisable loops. The
    inverse is unscaled: inverse (forward (x)) is size * x. Behind it sits FFTW when the build found
    it, otherwise the framework's FFT (vDSP on macOS).

    Thread: construct on any thread but the audio thread (making a plan allocates); forward and
    inverse on the audio thread, where they allocate nothing and take no lock. Every array passed
    must be 64-byte aligned. */
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();
    RealFft (RealFft&&) noexcept;
    RealFft& operator= (RealFft&&) noexcept;

    int getSize() const noexcept { return size; }

    /** "FFTW" or "JUCE", for reports. */
    static const char* getBackendName() noexcept;

    /** The widest vector instructions the backend's plans use here, for reports: FFTW's codelets'
        ("avx512", "avx2", "avx", "sse2" or "scalar"); "framework" for the framework's FFT. */
    static std::string getInstructionSetName();

    /** size samples in, size / 2 + 1 bins out. */
    void forward (const float* input, float* real, float* imag) noexcept;

    /** size / 2 + 1 bins in, size samples out; the bins may be overwritten. */
    void inverse (float* real, float* imag, float* output) noexcept;

private:
    struct Backend;
    int size = 0;
    std::unique_ptr<Backend> backend;
};
