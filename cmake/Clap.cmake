# The CLAP plug-in, "<product name>.clap": our own wrapper (src/clap/) over the shared code, built
# as the framework builds its own formats (JUCEUtils.cmake's plug-in wrappers), from the CLAP 1.1.6
# headers (MIT). Debian has no package of them; scripts/fetch-clap-headers.sh takes them from
# Debian's source of qtractor into build-deps/clap/ (scripts/install-deps.sh runs it), where the
# configure finds them, or MAROVINE_CLAP_HEADERS names another folder of the same shape.

set(MAROVINE_CLAP_HEADERS "${PROJECT_SOURCE_DIR}/build-deps/clap" CACHE PATH
    "The CLAP headers: a folder holding include/clap/ and LICENSE (scripts/fetch-clap-headers.sh)")
set(MAROVINE_CLAP_VERSION 1.1.6)

set(clap_version_header "${MAROVINE_CLAP_HEADERS}/include/clap/version.h")
if(NOT EXISTS "${clap_version_header}" OR NOT EXISTS "${MAROVINE_CLAP_HEADERS}/LICENSE")
    message(FATAL_ERROR "The CLAP ${MAROVINE_CLAP_VERSION} headers are not in ${MAROVINE_CLAP_HEADERS}: "
        "fetch them with scripts/fetch-clap-headers.sh (scripts/install-deps.sh does), "
        "or point MAROVINE_CLAP_HEADERS at a folder holding include/clap/ and LICENSE")
endif()
file(STRINGS "${clap_version_header}" clap_version_lines REGEX "^#define CLAP_VERSION_(MAJOR|MINOR|REVISION) ")
set(clap_found_version)
foreach(line IN LISTS clap_version_lines)
    string(REGEX REPLACE "^#define CLAP_VERSION_[A-Z]+ ([0-9]+).*" "\\1" number "${line}")
    list(APPEND clap_found_version ${number})
endforeach()
list(JOIN clap_found_version "." clap_found_version)
if(NOT clap_found_version STREQUAL MAROVINE_CLAP_VERSION)
    message(FATAL_ERROR "${MAROVINE_CLAP_HEADERS} holds the CLAP ${clap_found_version} headers, not ${MAROVINE_CLAP_VERSION}: "
        "fetch them again with scripts/fetch-clap-headers.sh")
endif()
file(STRINGS "${MAROVINE_CLAP_HEADERS}/LICENSE" clap_licence_title LIMIT_COUNT 1)
if(NOT clap_licence_title STREQUAL "MIT License")
    message(FATAL_ERROR "${MAROVINE_CLAP_HEADERS}/LICENSE is not the MIT licence the CLAP headers come under")
endif()
set(MAROVINE_CLAP_LICENSE "${MAROVINE_CLAP_HEADERS}/LICENSE")

# The id hosts keep in their sessions: reverse DNS of the company and the product, in lower case.
get_target_property(clap_company MarovineVerb JUCE_COMPANY_NAME)
get_target_property(clap_product MarovineVerb JUCE_PRODUCT_NAME)
string(TOLOWER "com.${clap_company}.${clap_product}" MAROVINE_CLAP_ID)
string(REPLACE " " "-" MAROVINE_CLAP_ID "${MAROVINE_CLAP_ID}")

file(GLOB clap_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/clap/*.cpp")
add_library(MarovineVerb_CLAP MODULE ${clap_sources})
marovine_warn_sources(${clap_sources})
marovine_link_shared_code(MarovineVerb_CLAP)
target_include_directories(MarovineVerb_CLAP PRIVATE "${PROJECT_SOURCE_DIR}/src" "${MAROVINE_CLAP_HEADERS}/include")
target_compile_definitions(MarovineVerb_CLAP PRIVATE
    MAROVINE_CLAP_ID="${MAROVINE_CLAP_ID}"
    MAROVINE_CLAP_DESCRIPTION="Convolution reverb with a drive stage")
# The wrapper uses the framework's plug-in message thread, mended as the other formats' is.
marovine_use_patched_module(juce_audio_plugin_client TARGETS MarovineVerb_CLAP)

# Beside the framework's formats: <build>/MarovineVerb_artefacts/<config>/CLAP/<product name>.clap.
get_target_property(clap_artefacts MarovineVerb ARCHIVE_OUTPUT_DIRECTORY)
set_target_properties(MarovineVerb_CLAP PROPERTIES
    OUTPUT_NAME "${clap_product}"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${clap_artefacts}/CLAP"
    RUNTIME_OUTPUT_DIRECTORY "${clap_artefacts}/CLAP"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Only clap_entry is seen from outside, so that a host's own copy of the framework (or a second
    # plug-in's) never meets ours.
    set(clap_exports "${CMAKE_CURRENT_BINARY_DIR}/clap-exports.map")
    file(WRITE "${clap_exports}" "{ global: clap_entry; local: *; };\n")
    target_link_options(MarovineVerb_CLAP PRIVATE "-Wl,--version-script=${clap_exports}")
    # The sanitizers' runtimes are the test programs': a sanitized module leaves their symbols open.
    if(NOT MAROVINE_SANITIZE AND NOT MAROVINE_SANITIZE_THREADS)
        target_link_options(MarovineVerb_CLAP PRIVATE "-Wl,--no-undefined")
    endif()
    set_property(TARGET MarovineVerb_CLAP APPEND PROPERTY LINK_DEPENDS "${clap_exports}")
endif()

# The test programs that load the built file (tests/ClapHostTest.cpp, tests/window/ClapWindowTest.cpp,
# the idle count of tests/HostIdleTest.cpp):
# called once the tests exist. Under the sanitizers the plain build's run tries the file; there the
# tests say so and skip.
function(marovine_clap_test target)
    target_include_directories(marovine_test_support PUBLIC "${MAROVINE_CLAP_HEADERS}/include")
    if(MAROVINE_SANITIZE OR MAROVINE_SANITIZE_THREADS)
        target_compile_definitions(${target} PRIVATE MAROVINE_CLAP_FILE="")
        return()
    endif()
    add_dependencies(${target} MarovineVerb_CLAP MarovineVerb_VST3)
    set(path_root "")
    if(CMAKE_CROSSCOMPILING AND WIN32)
        set(path_root "Z:")
    endif()
    target_compile_definitions(${target} PRIVATE MAROVINE_CLAP_FILE="${path_root}$<TARGET_FILE:MarovineVerb_CLAP>")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
        target_compile_definitions(${target} PRIVATE MAROVINE_CLAP_REALTIME_GUARD=1)
    endif()
endfunction()
