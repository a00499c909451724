# The Debian package (scripts/package.sh, or `cpack` in the build folder): the Release build's VST3
# and LV2 bundles and its CLAP where Linux hosts look, the Standalone as marovine-verb with a desktop entry and an
# icon, the render and analysis tools with manual pages made from their --help, and the user's
# manual (cmake/Manual.cmake) registered with doc-base. CPack's DEB
# generator writes it; dpkg-shlibdeps computes the run-time dependencies from the binaries.

find_program(HELP2MAN_PROGRAM help2man REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(AWK_PROGRAM awk REQUIRED)

get_target_property(company_name MarovineVerb JUCE_COMPANY_NAME)
get_target_property(product_name MarovineVerb JUCE_PRODUCT_NAME)
set(MAROVINE_CONTACT_EMAIL "packages@ombrix-rizaru.example")
set(packaging_source "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_build "${CMAKE_BINARY_DIR}/packaging")
set(doc_dir "share/doc/${MAROVINE_PACKAGE_NAME}")

# Debian's machine-readable copyright, with the font licence's text from resources/fonts/OFL.txt.
execute_process(COMMAND "${AWK_PROGRAM}" "{ print \" \" ($0 == \"\" ? \".\" : $0) }"
    INPUT_FILE "${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt"
    OUTPUT_VARIABLE MAROVINE_OFL_TEXT
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
configure_file("${packaging_source}/copyright.in" "${packaging_build}/copyright" @ONLY)
# The CLAP headers the CLAP plug-in is built from, under their own licence (cmake/Clap.cmake).
execute_process(COMMAND "${AWK_PROGRAM}" "{ print \" \" ($0 == \"\" ? \".\" : $0) }"
    INPUT_FILE "${MAROVINE_CLAP_LICENSE}"
    OUTPUT_VARIABLE clap_licence_text
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS "${MAROVINE_CLAP_LICENSE}" clap_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" clap_copyright "${clap_copyright}")
file(APPEND "${packaging_build}/copyright" "\nFiles: clap/*\nCopyright: ${clap_copyright}\nLicense: Expat\n${clap_licence_text}\n")

# The package's version is the project's with the package revision; the changelog must name it.
set(MAROVINE_PACKAGE_REVISION 1)
file(STRINGS "${packaging_source}/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${MAROVINE_PACKAGE_NAME} \\(${PROJECT_VERSION}-${MAROVINE_PACKAGE_REVISION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${changelog_head}\": add an entry for ${PROJECT_VERSION}-${MAROVINE_PACKAGE_REVISION}")
endif()

# Compressed documents and manual pages, built with the package's other files.
set(compressed)
function(marovine_compress source name)
    set(target "${packaging_build}/${name}")
    add_custom_command(OUTPUT "${target}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${target}"
        COMMAND "${GZIP_PROGRAM}" -9 -n -f "${target}"
        DEPENDS "${source}"
        VERBATIM)
    set(compressed ${compressed} "${target}.gz" PARENT_SCOPE)
endfunction()

# help2man runs each tool's --help; the tools read the user's documents, so they get a HOME of their own.
set(man_home "${packaging_build}/home")
foreach(tool_and_name
        "marovine-render|render audio files through the ${product_name} reverb, without a host"
        "marovine-analyse|measure reverb decay and room-acoustic figures of audio files")
    string(REPLACE "|" ";" tool_and_name "${tool_and_name}")
    list(GET tool_and_name 0 tool)
    list(GET tool_and_name 1 description)
    set(page "${packaging_build}/${tool}.1")
    add_custom_command(OUTPUT "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${man_home}"
        COMMAND "${CMAKE_COMMAND}" -E env "HOME=${man_home}"
            "${HELP2MAN_PROGRAM}" --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            "--name=${description}" --output=${page} "$<TARGET_FILE:${tool}>"
        COMMAND "${GZIP_PROGRAM}" -9 -n -f "${page}"
        DEPENDS ${tool}
        VERBATIM)
    list(APPEND compressed "${page}.gz")
endforeach()
configure_file("${packaging_source}/marovine-verb.1.in" "${packaging_build}/standalone/marovine-verb.1" @ONLY)
configure_file("${packaging_source}/marovine-verb.desktop.in" "${packaging_build}/marovine-verb.desktop" @ONLY)
marovine_compress("${packaging_build}/standalone/marovine-verb.1" "marovine-verb.1")
marovine_compress("${packaging_source}/changelog" "changelog.Debian")
configure_file("${packaging_source}/marovine-verb-manual.doc-base.in" "${packaging_build}/marovine-verb-manual" @ONLY)
add_custom_target(marovine_package_files ALL DEPENDS ${compressed})
if(NOT TARGET marovine_manual)
    message(FATAL_ERROR "the package carries the user's manual: configure with MAROVINE_MANUAL=ON")
endif()
add_dependencies(marovine_package_files marovine_manual)

# ---- What goes where ------------------------------------------------------------------------------
# Binaries go in as targets, so that CPack strips them; each bundle holds just its library, and the
# LV2 bundle its generated descriptions beside it.
install(TARGETS MarovineVerb_VST3 LIBRARY DESTINATION "lib/vst3/${product_name}.vst3/Contents/x86_64-linux")
install(TARGETS MarovineVerb_LV2 LIBRARY DESTINATION "lib/lv2/${product_name}.lv2")
install(TARGETS MarovineVerb_CLAP LIBRARY DESTINATION lib/clap)
# scripts/package.sh builds the package's files, the CLAP among them.
add_dependencies(marovine_package_files MarovineVerb_CLAP)
install(DIRECTORY "$<TARGET_FILE_DIR:MarovineVerb_LV2>/" DESTINATION "lib/lv2/${product_name}.lv2"
    FILES_MATCHING PATTERN "*.ttl")
# The factory presets of the VST3 go where hosts look for a vendor's presets; the LV2's are in its bundle.
install(DIRECTORY "${MAROVINE_VST3_PRESETS_ROOT}/" DESTINATION share/vst3/presets)
install(TARGETS MarovineVerb_Standalone marovine-render marovine-analyse RUNTIME DESTINATION bin)
# The Standalone is built as "<product name>"; on the system it is the package's lower-case command.
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${product_name}\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${MAROVINE_PACKAGE_NAME}\")")
install(FILES "${packaging_build}/marovine-verb.desktop" DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/images/marovine-verb.png" DESTINATION share/icons/hicolor/256x256/apps)
install(FILES "${packaging_build}/marovine-render.1.gz" "${packaging_build}/marovine-analyse.1.gz"
              "${packaging_build}/marovine-verb.1.gz"
    DESTINATION share/man/man1)
install(FILES "${packaging_build}/copyright" "${packaging_build}/changelog.Debian.gz" DESTINATION ${doc_dir})
# The user's manual, registered with doc-base.
install(DIRECTORY "${MAROVINE_MANUAL_DIR}/" DESTINATION "${doc_dir}/manual")
install(FILES "${packaging_build}/marovine-verb-manual" DESTINATION share/doc-base)

# ---- The package ----------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MAROVINE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "${company_name}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MAROVINE_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${company_name} <${MAROVINE_CONTACT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MAROVINE_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "convolution reverb with a drive stage (VST3, LV2, CLAP, standalone)
${product_name} is a convolution reverb behind a drive stage with oversampling,
with high-pass and low-pass filters, pre-delay, stereo width and a wet/dry
blend, factory and user presets, and a pedal-style window.
.
This package holds the VST3 plug-in (in /usr/lib/vst3) with its factory
presets (in /usr/share/vst3/presets), the LV2 plug-in with its presets (in
/usr/lib/lv2), the CLAP plug-in (in /usr/lib/clap), the standalone program
marovine-verb, and the command-line
tools marovine-render, which renders audio files through the reverb without a
host, and marovine-analyse, which measures a reverb's decay, and the user's
manual (in /usr/share/doc/marovine-verb/manual).")
include(CPack)
