# A cross build (cmake/MinGW-w64.cmake) links only what was built for its target system.

# Debian's JUCE modules take zlib, libjpeg and libpng from the system (juce_core.h turns the bundled
# copies off); on Linux the framework links them itself, elsewhere the project does. The JPEG
# loader reaches into libjpeg's internals, so the include folder holds jpegint.h too.
if(NOT MAROVINE_JUCE_SOURCE_DIR)
    find_path(JPEG_INTERNALS_INCLUDE_DIR jpegint.h REQUIRED)
    find_path(PNG_INCLUDE_DIR png.h REQUIRED)
    find_library(JPEG_STATIC_LIBRARY libjpeg.a REQUIRED)
    find_library(PNG_STATIC_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
    find_library(ZLIB_STATIC_LIBRARY libz.a REQUIRED)
    target_include_directories(MarovineVerb PUBLIC "${JPEG_INTERNALS_INCLUDE_DIR}" "${PNG_INCLUDE_DIR}")
    target_link_libraries(MarovineVerb PUBLIC "${PNG_STATIC_LIBRARY}" "${JPEG_STATIC_LIBRARY}" "${ZLIB_STATIC_LIBRARY}")
endif()

# Every library and include folder the shared code takes from outside the project must lie under
# the toolchain's roots: the host's pkg-config or search paths must never slip a Linux library in.
function(marovine_require_inside_roots target property)
    get_target_property(paths ${target} ${property})
    foreach(path IN LISTS paths)
        if(NOT IS_ABSOLUTE "${path}")
            continue()
        endif()
        set(inside FALSE)
        foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
            cmake_path(IS_PREFIX root "${path}" NORMALIZE under_root)
            if(under_root)
                set(inside TRUE)
            endif()
        endforeach()
        if(NOT inside)
            message(FATAL_ERROR "Cross-compiling for ${CMAKE_SYSTEM_NAME}, but ${target} takes ${path}, "
                "which is outside the toolchain's roots (${CMAKE_FIND_ROOT_PATH})")
        endif()
    endforeach()
endfunction()

marovine_require_inside_roots(MarovineVerb INTERFACE_LINK_LIBRARIES)
if(TARGET PkgConfig::FFTW3F)
    marovine_require_inside_roots(PkgConfig::FFTW3F INTERFACE_LINK_LIBRARIES)
    marovine_require_inside_roots(PkgConfig::FFTW3F INTERFACE_INCLUDE_DIRECTORIES)
endif()
