# Mends of the framework's own code that the plug-in needs, each a small replacement of an exact
# text in one of its files. The framework (Debian's JUCE 7.0.5, or the checkout of
# MAROVINE_JUCE_SOURCE_DIR) is never changed in place: the module holding the file is copied into
# the build folder, the copy's file patched, and the targets that compile the module use the copy.
# A file whose text is not found fails the configuration, so that a newer framework is looked at
# again rather than built without its mend.

set(MAROVINE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/patched-juce-modules")

# Copies the module, replaces each ORIGINAL text of FILE (relative to the module) with its
# REPLACEMENT (given as pairs of files under cmake/framework-patches/), and writes the reason at
# the top of the patched file.
function(marovine_patch_framework_module module file reason)
    get_target_property(modules_dir juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(copy "${MAROVINE_PATCHED_MODULES}/${module}/${module}")
    file(REMOVE_RECURSE "${copy}")
    file(COPY "${modules_dir}/${module}" DESTINATION "${MAROVINE_PATCHED_MODULES}/${module}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${modules_dir}/${module}/${file}")

    file(READ "${modules_dir}/${module}/${file}" text)
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs original_file replacement_file)
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original_file}" "${replacement_file}")
        file(READ "${original_file}" original)
        file(READ "${replacement_file}" replacement)
        string(FIND "${text}" "${original}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "${modules_dir}/${module}/${file} no longer holds the text of ${original_file}: "
                "the framework changed, so its mend (${reason}) must be looked at again")
        endif()
        string(REPLACE "${original}" "${replacement}" text "${text}")
    endwhile()
    file(WRITE "${copy}/${file}" "// Patched by Marovine Verb's build (cmake/FrameworkPatches.cmake): ${reason}\n${text}")
endfunction()

# Points the sources the module's LIBRARIES compile at the copy, and puts the copy first where the
# TARGETS include the module's files by name.
function(marovine_use_patched_module module)
    cmake_parse_arguments(PARSE_ARGV 1 USE "" "" "LIBRARIES;TARGETS")
    get_target_property(modules_dir juce::${module} INTERFACE_JUCE_MODULE_PATH)
    foreach(library IN LISTS USE_LIBRARIES)
        get_target_property(sources ${library} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${modules_dir}/${module}/" "${MAROVINE_PATCHED_MODULES}/${module}/${module}/")
        set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES ${sources})
    endforeach()
    foreach(target IN LISTS USE_TARGETS)
        target_include_directories(${target} BEFORE PRIVATE "${MAROVINE_PATCHED_MODULES}/${module}")
    endforeach()
endfunction()

set(patches "${CMAKE_CURRENT_LIST_DIR}/framework-patches")

# The plug-in's message thread on Linux (the VST3 and LV2 wrappers', while the host lends none)
# posted the framework's quit message at its end, which made every later post of the module
# (timers, asynchronous updates) be dropped once a first instance had gone: a host that closes
# every instance and opens a new one got a window that never updates. Its end now only stops the
# thread, whose loop looks for that every millisecond.
marovine_patch_framework_module(juce_audio_plugin_client utility/juce_LinuxMessageThread.h
    "the plug-in's message thread ends without refusing every later message"
    "${patches}/message-thread-end.original" "${patches}/message-thread-end.patched")
set(wrapper_libraries)
set(wrapper_targets)
foreach(format IN ITEMS VST3 LV2 VST)
    if(TARGET MarovineVerb_${format})
        list(APPEND wrapper_libraries juce_audio_plugin_client_${format})
        list(APPEND wrapper_targets MarovineVerb_${format})
    endif()
endforeach()
marovine_use_patched_module(juce_audio_plugin_client LIBRARIES ${wrapper_libraries} TARGETS ${wrapper_targets})
