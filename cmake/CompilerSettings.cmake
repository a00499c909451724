# Compiler cache, warnings and sanitizers for the project's own code.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Warnings apply to our sources only: JUCE's module sources, compiled into the same shared-code
# library, keep the framework's own flags.
# CI's build fails on any warning in our sources (.ci/run sets MAROVINE_WARNINGS_AS_ERRORS=1 in
# the environment); elsewhere a newer compiler's new warnings stay warnings.
option(MAROVINE_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" "$ENV{MAROVINE_WARNINGS_AS_ERRORS}")
if(MSVC)
    set(MAROVINE_WARNING_FLAGS /W4)
    set(warnings_as_errors /WX)
else()
    set(MAROVINE_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wunused)
    set(warnings_as_errors -Werror)
endif()
if(MAROVINE_WARNINGS_AS_ERRORS)
    list(APPEND MAROVINE_WARNING_FLAGS ${warnings_as_errors})
endif()

add_library(marovine_warnings INTERFACE)
target_compile_options(marovine_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${MAROVINE_WARNING_FLAGS}>)

function(marovine_warn_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${MAROVINE_WARNING_FLAGS})
endfunction()

if(MAROVINE_SANITIZE AND MAROVINE_SANITIZE_THREADS)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: build them separately")
endif()
if(MAROVINE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(MAROVINE_SANITIZE_THREADS)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Coverage instrumentation for libFuzzer everywhere, JUCE's parsers included.
if(MAROVINE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT MAROVINE_SANITIZE)
        message(FATAL_ERROR "The fuzzers need Clang and MAROVINE_SANITIZE=ON")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
