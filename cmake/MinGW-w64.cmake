# Toolchain: 64-bit Windows from Linux with Debian's MinGW-w64 GCC (posix thread model).
# Libraries, headers and packages come only from the MinGW root and from MAROVINE_MINGW_PREFIX, the
# folder scripts/build-windows.sh installs its static libraries into; programs (juceaide, pkg-config)
# come from the host, and Wine runs the Windows programs the build wants to run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MAROVINE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MAROVINE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MAROVINE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MAROVINE_MINGW_TRIPLET}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MAROVINE_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH "/usr/${MAROVINE_MINGW_TRIPLET}" ${MAROVINE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config would answer with the Linux libraries: it reads only the Windows .pc files.
set(pkg_config_dirs ${CMAKE_FIND_ROOT_PATH})
list(TRANSFORM pkg_config_dirs APPEND "/lib/pkgconfig")
list(JOIN pkg_config_dirs ":" pkg_config_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# GCC keeps the 64-bit Windows stack 16-byte aligned only, so a 32-byte AVX value spilled to it may
# sit at an address that an aligned move faults on (GCC bug 54412). The assembler writes every
# aligned vector move as an unaligned one, which costs nothing on aligned data.
set(MAROVINE_MINGW_VECTOR_FLAGS "-Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "${MAROVINE_MINGW_VECTOR_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MAROVINE_MINGW_VECTOR_FLAGS}")

# Static C and C++ runtimes, threads and libraries: the binaries need only Windows' own DLLs. Release
# binaries are stripped, as shipped.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT -static)
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT -s)
endforeach()
