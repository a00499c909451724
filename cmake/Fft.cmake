# The reverb's FFT: FFTW (single precision, with its thread-safe planner) where the build finds it,
# otherwise the framework's FFT, which is portable and uses vDSP on macOS.
# MAROVINE_WITH_FFTW=OFF builds the portable backend even where FFTW is installed, to test it.
option(MAROVINE_WITH_FFTW "Use FFTW for the reverb where it is found" ON)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND MAROVINE_WITH_FFTW)
    pkg_check_modules(FFTW3F QUIET IMPORTED_TARGET fftw3f)
endif()

if(MAROVINE_WITH_FFTW AND FFTW3F_FOUND)
    find_library(FFTW3F_THREADS_LIBRARY fftw3f_threads HINTS ${FFTW3F_LIBRARY_DIRS})
endif()

if(MAROVINE_WITH_FFTW AND FFTW3F_FOUND AND FFTW3F_THREADS_LIBRARY)
    message(STATUS "Reverb FFT: FFTW ${FFTW3F_VERSION}")
    set(MAROVINE_USE_FFTW 1)
    target_link_libraries(MarovineVerb PUBLIC ${FFTW3F_THREADS_LIBRARY} PkgConfig::FFTW3F)
else()
    message(STATUS "Reverb FFT: the framework's FFT")
    set(MAROVINE_USE_FFTW 0)
endif()
# Only the FFT's own source needs to know: the framework's sources keep their flags, and their objects.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/src/dsp/convolver/Fft.cpp" APPEND PROPERTY COMPILE_DEFINITIONS MAROVINE_USE_FFTW=${MAROVINE_USE_FFTW})
