# The user's manual, in <build>/manual/: one HTML page with a table of contents (index.html) and
# its pictures beside it, built from docs/manual/ by cmake/ManualBuild.cmake with Debian's pandoc,
# marovine-manual (the tables from the plug-in itself, the pictures from its real window, under a
# virtual display where there is none) and the render tool (a plot of a demo phrase through a
# factory preset). The packages install the folder as it is.
find_program(PANDOC_PROGRAM pandoc REQUIRED)
find_program(XVFB_RUN_PROGRAM xvfb-run)

get_target_property(manual_product MarovineVerb JUCE_PRODUCT_NAME)
set(MAROVINE_MANUAL_DIR "${CMAKE_BINARY_DIR}/manual")
set(manual_sources "${PROJECT_SOURCE_DIR}/docs/manual/manual.md" "${PROJECT_SOURCE_DIR}/docs/manual/manual.css")
add_custom_command(OUTPUT "${MAROVINE_MANUAL_DIR}/index.html"
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}/docs/manual"
        "-DOUTPUT_DIR=${MAROVINE_MANUAL_DIR}"
        "-DWORK_DIR=${CMAKE_BINARY_DIR}/manual-work"
        "-DMANUAL_TOOL=$<TARGET_FILE:marovine-manual>"
        "-DRENDER_TOOL=$<TARGET_FILE:marovine-render>"
        "-DPHRASE_TOOL=$<TARGET_FILE:marovine-demo-phrase>"
        "-DPLOT_TOOL=$<TARGET_FILE:marovine-demo-plot>"
        "-DPANDOC=${PANDOC_PROGRAM}"
        "-DXVFB_RUN=${XVFB_RUN_PROGRAM}"
        "-DTITLE=${manual_product} ${PROJECT_VERSION}: the manual"
        -P "${PROJECT_SOURCE_DIR}/cmake/ManualBuild.cmake"
    DEPENDS ${manual_sources} "${PROJECT_SOURCE_DIR}/cmake/ManualBuild.cmake"
        marovine-manual marovine-render marovine-demo-phrase marovine-demo-plot
    COMMENT "Building the user's manual"
    VERBATIM)
add_custom_target(marovine_manual ALL DEPENDS "${MAROVINE_MANUAL_DIR}/index.html")
