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

marovine_read_list("${CMAKE_CURRENT_SOURCE_DIR}/resources/impulses/list.txt" impulse_files)
marovine_cpp_items("${impulse_files}" impulse_items impulse_count)
list(TRANSFORM impulse_files PREPEND "impulses/")

set(MAROVINE_RESOURCE_FILES
    "presets/Quorrel Studios West - Acoustic Shimmer - KL.preset"
    "presets/Quorrel Studios West - Big-ish Small-ish Box Room.preset"
    "presets/Quorrel Studios West - I sounded better in the shower!.preset"
    "presets/Quorrel Studios West - Never Go Full-Vine.preset"
    "presets/Quorrel Studios West - Phone a Friend.preset"
    "presets/Quorrel Studios West - The Lobby - KL.preset"
    "presets/Bass Guitar - Magic room.preset"
    "presets/Bass Guitar - Surfer verb.preset"
    "presets/Tobren Vask - Kick giant.preset"
    "presets/Tobren Vask - SNARE WAP.preset"
    "presets/Tobren Vask - Wild room.preset"
    "presets/Default Preset.preset"
    "presets/Dreamy room for keys.preset"
    "presets/Dreamy Vocal tail.preset"
    "presets/Drum Room that animals like.preset"
    "presets/Drums - Slapy room.preset"
    "presets/Marovines on Springs.preset"
    "presets/Guitars - Spring Magic.preset"
    "presets/Keys - Fuzzy Dream.preset"
    "presets/Keys Heaven.preset"
    "presets/Master Twang.preset"
    "presets/Roomy vocals.preset"
    "presets/Vocal Concert hall.preset"
    "presets/Vocals - Marovine twang.preset"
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
