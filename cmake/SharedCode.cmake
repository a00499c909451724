# Anything that links the plug-in's shared code (tests, tools, benchmarks) reuses its JUCE build:
# the same include directories and definitions, none of the module sources compiled again.
function(marovine_link_shared_code target)
    target_link_libraries(${target} PRIVATE MarovineVerb marovine_warnings)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:MarovineVerb,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:MarovineVerb,COMPILE_DEFINITIONS>)
endfunction()

# A command-line tool of the project: built into ${CMAKE_BINARY_DIR}/bin, where the tests find it.
function(marovine_add_tool target)
    add_executable(${target} ${ARGN})
    marovine_link_shared_code(${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tools")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
    set_property(GLOBAL APPEND PROPERTY MAROVINE_TOOLS ${target})
endfunction()
