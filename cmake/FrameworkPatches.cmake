# Mends of the framework's own code that the plug-in needs, each a small replacement of an exact
# text in one of its files. The framework (Debian's JUCE 7.0.5, or the checkout of
# MAROVINE_JUCE_SOURCE_DIR) is never changed in place: the module holding the file is copied into
# the build folder, the copy's file patched, and the targets that compile the module use the copy.
# A file whose text is not found fails the configuration, so that a newer framework is looked at
# again rather than built without its mend.

set(MAROVINE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/patched-juce-modules")

# Copies the module (once per configuration, so that several of its files can be patched),
# replaces each ORIGINAL text of FILE (relative to the module) with its REPLACEMENT (given as pairs
# of files under cmake/framework-patches/), and writes the reason at the top of the patched file.
function(marovine_patch_framework_module module file reason)
    get_target_property(modules_dir juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(copy "${MAROVINE_PATCHED_MODULES}/${module}/${module}")
    get_property(copied GLOBAL PROPERTY MAROVINE_COPIED_${module})
    if(NOT copied)
        file(REMOVE_RECURSE "${copy}")
        file(COPY "${modules_dir}/${module}" DESTINATION "${MAROVINE_PATCHED_MODULES}/${module}")
        set_property(GLOBAL PROPERTY MAROVINE_COPIED_${module} TRUE)
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${modules_dir}/${module}/${file}")

    # A file mended by several calls takes each call's mends on top of the ones before.
    get_property(mended GLOBAL PROPERTY MAROVINE_MENDED_${module}/${file})
    if(mended)
        file(READ "${copy}/${file}" text)
    else()
        file(READ "${modules_dir}/${module}/${file}" text)
        set_property(GLOBAL PROPERTY MAROVINE_MENDED_${module}/${file} TRUE)
    endif()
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

# Off only to measure what the framework's idle threads cost unmended (bench/idle.sh).
option(MAROVINE_IDLE_MENDS "Mend the framework's threads that wake while nothing plays" ON)

# The plug-in's message thread on Linux (the VST3 and LV2 wrappers', while the host lends none)
# looked for work every millisecond: about 930 wake-ups a second, 1.5 % of a core per process while
# nothing happens. It now sleeps in poll() until one of the framework's descriptors has something
# (every posted message writes to one) or its own event wakes it: a change of the descriptors, or
# its end. It polls without the run loop's lock, which a window's opening takes (the framework's own
# wait holds it for up to two seconds). Its end no longer posts the framework's quit message, which
# made every later post of the module (timers, asynchronous updates) be dropped once a first
# instance had gone: a host that closes every instance and opens a new one got a window that never
# updates. The VST3 wrapper takes the event loop's internals, which have no include guard, from the
# message thread's header.
set(message_thread_reason "the plug-in's message thread ends without refusing every later message")
set(message_thread_mends "${patches}/message-thread-end.original" "${patches}/message-thread-end.patched")
if(MAROVINE_IDLE_MENDS)
    set(message_thread_reason "the plug-in's message thread sleeps until it has work, and ends without refusing every later message")
    list(APPEND message_thread_mends
        "${patches}/message-thread-includes.original" "${patches}/message-thread-includes.patched"
        "${patches}/message-thread-stop.original" "${patches}/message-thread-stop.patched"
        "${patches}/message-thread-loop.original" "${patches}/message-thread-loop.patched")
    marovine_patch_framework_module(juce_audio_plugin_client VST3/juce_VST3_Wrapper.cpp
        "the event loop's internals come with the message thread's header"
        "${patches}/vst3-event-loop-include.original" "${patches}/vst3-event-loop-include.patched")
endif()
marovine_patch_framework_module(juce_audio_plugin_client utility/juce_LinuxMessageThread.h
    "${message_thread_reason}" ${message_thread_mends})
set(wrapper_libraries)
set(wrapper_targets)
foreach(format IN ITEMS VST3 LV2 VST)
    if(TARGET MarovineVerb_${format})
        list(APPEND wrapper_libraries juce_audio_plugin_client_${format})
        list(APPEND wrapper_targets MarovineVerb_${format})
    endif()
endforeach()
marovine_use_patched_module(juce_audio_plugin_client LIBRARIES ${wrapper_libraries} TARGETS ${wrapper_targets})

if(MAROVINE_IDLE_MENDS)
    # The framework's timer thread woke ten times a second whatever its timers' periods; it now
    # sleeps until its first timer is due (once a second with none, as before).
    marovine_patch_framework_module(juce_events timers/juce_Timer.cpp
        "the timer thread sleeps until its first timer is due"
        "${patches}/timer-thread-wait.original" "${patches}/timer-thread-wait.patched")
    marovine_use_patched_module(juce_events LIBRARIES juce_events)

    # The parameter state's timer, which writes the parameters' values into its tree, slowed to
    # two calls a second while nothing changes (each three wake-ups of the framework's threads);
    # it now slows, doubling its period, to one call every two seconds.
    marovine_patch_framework_module(juce_audio_processors utilities/juce_AudioProcessorValueTreeState.cpp
        "the parameter state's timer slows to one call every two seconds while nothing changes"
        "${patches}/parameter-tree-idle.original" "${patches}/parameter-tree-idle.patched")
    marovine_use_patched_module(juce_audio_processors LIBRARIES juce_audio_processors)
endif()

# The VST3 wrapper drops the notification a parameter makes while the host writes it, so a value
# the host wrote between a stepped parameter's steps stayed the host's while the plug-in held the
# nearest step: the host showed and saved one value and a restore brought back another (pluginval's
# random orders failed so). Its edit controller now answers such a write with the value the
# plug-in took, as it does any change the plug-in makes, at once and on the thread the host wrote
# from: a message posted to tell it later can reach the host after it has read its value back.
# While the host plays, the controller leaves the processor alone, and so does this.
marovine_patch_framework_module(juce_audio_plugin_client VST3/juce_VST3_Wrapper.cpp
    "a value the host writes between a parameter's steps is answered with the step the plug-in took"
    "${patches}/vst3-controller-takes-step.original" "${patches}/vst3-controller-takes-step.patched")

# The spaces' files as LV2 path properties (patch:writable, atom:Path), so that a host's own window
# offers a file chooser for each and its session keeps the path: the description lists them, a
# patch:Set of one hands its path to the plug-in (src/state/FileProperties.h) without allocating
# or locking, and a patch:Get, or a change of what a space plays, is answered with the path it
# plays; a refused path is told in the host's log.
if(TARGET MarovineVerb_LV2)
    set(lv2_file_paths_mends)
    foreach(mend IN ITEMS include messages instance receive answer member instantiate definitions writable port-size)
        list(APPEND lv2_file_paths_mends "${patches}/lv2-file-paths-${mend}.original" "${patches}/lv2-file-paths-${mend}.patched")
    endforeach()
    marovine_patch_framework_module(juce_audio_plugin_client LV2/juce_LV2_Client.cpp
        "the spaces' files are path properties an LV2 host sets and reads" ${lv2_file_paths_mends})
    target_include_directories(MarovineVerb_LV2 PRIVATE "${PROJECT_SOURCE_DIR}/src")
endif()
