# The engine's rooms stay below the rest: a file under dsp/ or state/ includes headers of those two
# rooms, or from outside the source tree, and never one of gui/, one beside the processor at the
# top, or one of the framework's GUI modules. The convolver, in dsp/convolver/, is a room of its own
# below the stages: its files include only each other's headers from the tree. Run as a script by
# the tests:
#   cmake -DSOURCE_ROOT=<folder holding dsp/, state/ and gui/> -P CheckRooms.cmake
# Names every include that breaks the rule, and fails.

if(NOT IS_DIRECTORY "${SOURCE_ROOT}/dsp" OR NOT IS_DIRECTORY "${SOURCE_ROOT}/state")
    message(FATAL_ERROR "CheckRooms.cmake: SOURCE_ROOT (${SOURCE_ROOT}) holds no dsp/ and state/ rooms")
endif()
get_filename_component(root "${SOURCE_ROOT}" REALPATH)

# Where a quoted include lands: beside the including file first, then at the source root, as the
# compiler looks; empty when it lands outside the tree.
function(resolve_include file header result)
    get_filename_component(folder "${root}/${file}" DIRECTORY)
    set(${result} "" PARENT_SCOPE)
    foreach(candidate "${folder}/${header}" "${root}/${header}")
        if(EXISTS "${candidate}")
            get_filename_component(resolved "${candidate}" REALPATH)
            set(${result} "${resolved}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

file(GLOB_RECURSE engine_files RELATIVE "${root}" "${root}/dsp/*" "${root}/state/*")
set(broken "")
foreach(file IN LISTS engine_files)
    file(STRINGS "${root}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*).*" "\\1;\\2" parsed "${line}")
        list(GET parsed 0 delimiter)
        list(GET parsed 1 header)
        set(allowed TRUE)
        if(delimiter STREQUAL "<")
            if(header MATCHES "^juce_gui_")
                set(allowed FALSE)
            endif()
        else()
            resolve_include("${file}" "${header}" resolved)
            string(FIND "${resolved}" "${root}/" in_tree)
            string(FIND "${resolved}" "${root}/dsp/" in_dsp)
            string(FIND "${resolved}" "${root}/state/" in_state)
            string(FIND "${resolved}" "${root}/dsp/convolver/" in_convolver)
            if(in_tree EQUAL 0 AND NOT in_dsp EQUAL 0 AND NOT in_state EQUAL 0)
                set(allowed FALSE)
            endif()
            if(file MATCHES "^dsp/convolver/" AND in_tree EQUAL 0 AND NOT in_convolver EQUAL 0)
                set(allowed FALSE)
            endif()
        endif()
        if(NOT allowed)
            string(APPEND broken "\n  ${file} includes ${header}")
        endif()
    endforeach()
endforeach()

if(broken)
    message(FATAL_ERROR "dsp/ and state/ include nothing from gui/, from the processor above the rooms, "
                        "or from the framework's GUI modules, and dsp/convolver/ nothing from the rest of the tree:${broken}")
endif()
list(LENGTH engine_files count)
message(STATUS "The ${count} files under dsp/ and state/ include nothing from above them")
