# The embedded resource catalogue. The order of this list is the catalogue's order: factory presets,
# impulse responses, then the pictures and the font. The code reads the lists it shares with the
# build from EmbeddedLists.h, written here from the same files (cmake/EmbeddedLists.h.in).

# The lines of a list file, less blank lines and "#" comments; editing the file configures again.
function(marovine_read_list file result)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(STRINGS "${file}" lines)
    list(FILTER lines EXCLUDE REGEX "^(#.*|[ \t]*)$")
    set(${result} ${lines} PARENT_SCOPE)
endfunction()

# The texts as the items of a C++ array of string literals, and their count.
function(marovine_cpp_items texts items count)
    set(text_items "")
    foreach(text IN LISTS texts)
        if(text MATCHES "[\"\\\\]")
            message(FATAL_ERROR "\"${text}\": an embedded file's name holds no quote or backslash")
        endif()
        string(APPEND text_items "\n    \"${text}\",")
    endforeach()
    list(LENGTH texts text_count)
    set(${items} "${text_items}" PARENT_SCOPE)
    set(${count} ${text_count} PARENT_SCOPE)
endfunction()

# The factory presets in menu order: the first column of the table their files are made from, below
# its header. Each is embedded as the file of its name with the extension.
set(MAROVINE_FACTORY_PRESET_TABLE "${CMAKE_CURRENT_SOURCE_DIR}/tools/presets/factory-presets.tsv")
set(MAROVINE_PRESET_EXTENSION ".preset")
marovine_read_list("${MAROVINE_FACTORY_PRESET_TABLE}" preset_files)
list(POP_FRONT preset_files)
list(TRANSFORM preset_files REPLACE "\t.*" "")
marovine_cpp_items("${preset_files}" preset_items preset_count)
list(TRANSFORM preset_files APPEND "${MAROVINE_PRESET_EXTENSION}")
list(TRANSFORM preset_files PREPEND "presets/")

marovine_read_list("${CMAKE_CURRENT_SOURCE_DIR}/resources/impulses/list.txt" impulse_files)
marovine_cpp_items("${impulse_files}" impulse_items impulse_count)
list(TRANSFORM impulse_files PREPEND "impulses/")

set(MAROVINE_RESOURCE_FILES
    ${preset_files}
    ${impulse_files}
    "images/background2.png"
    "fonts/Baumans-Regular.ttf"
    "images/delete.png"
    "images/marovine_big_filmstrip.png"
    "images/marovine_knob_small_filmstrip.png"
    "images/next.png"
    "images/Off.png"
    "images/On.png"
    "images/prev.png"
    "images/save.jpeg")

list(TRANSFORM MAROVINE_RESOURCE_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/resources/" OUTPUT_VARIABLE MAROVINE_RESOURCES)

juce_add_binary_data(MarovineVerbData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${MAROVINE_RESOURCES})

set(embedded_lists_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbeddedLists.h.in" "${embedded_lists_dir}/EmbeddedLists.h" @ONLY)
target_include_directories(MarovineVerb PRIVATE "${embedded_lists_dir}")
