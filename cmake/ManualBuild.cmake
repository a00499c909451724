# Builds the user's manual (cmake/Manual.cmake runs it with cmake -P): the text with its tables
# filled in, the pictures, a plot of a render, then pandoc's one HTML page with a table of contents.
foreach(variable SOURCE_DIR OUTPUT_DIR WORK_DIR MANUAL_TOOL RENDER_TOOL PHRASE_TOOL PLOT_TOOL PANDOC TITLE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "ManualBuild.cmake: ${variable} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ManualBuild.cmake: ${ARGN} failed (${result}):\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE "${OUTPUT_DIR}" "${WORK_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}/pictures" "${WORK_DIR}/home")
# The tools run under a home of their own: the plug-in makes its user folders there.
set(tool_env "${CMAKE_COMMAND}" -E env "HOME=${WORK_DIR}/home")

execute_process(COMMAND ${tool_env} "${RENDER_TOOL}" --help OUTPUT_FILE "${WORK_DIR}/render-help.txt" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ManualBuild.cmake: ${RENDER_TOOL} --help failed")
endif()
run(${tool_env} "${MANUAL_TOOL}" text "${SOURCE_DIR}/manual.md" "${WORK_DIR}/render-help.txt" "${WORK_DIR}/manual.md")

# The window needs a display; a virtual one serves where there is none.
set(display)
if("$ENV{DISPLAY}" STREQUAL "" AND XVFB_RUN)
    set(display "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24")
endif()
run(${display} ${tool_env} "${MANUAL_TOOL}" pictures "${OUTPUT_DIR}/pictures")

run(${tool_env} "${PHRASE_TOOL}" "${WORK_DIR}/dry.wav")
run(${tool_env} "${RENDER_TOOL}" --preset "Vocal Concert hall" "${WORK_DIR}/dry.wav" "${WORK_DIR}/wet.wav")
run(${tool_env} "${PLOT_TOOL}" "${WORK_DIR}/dry.wav" "${WORK_DIR}/wet.wav" "${OUTPUT_DIR}/pictures/render-plot.png")

file(COPY "${SOURCE_DIR}/manual.css" DESTINATION "${OUTPUT_DIR}")
# Names are text as written: no curly quotes or dashes made of what presets are called.
run("${PANDOC}" --from=markdown-smart --to=html5 --wrap=none --standalone --toc --toc-depth=2 --number-sections
    "--metadata=title:${TITLE}" --css=manual.css "--resource-path=${OUTPUT_DIR}"
    -o "${OUTPUT_DIR}/index.html" "${WORK_DIR}/manual.md")
