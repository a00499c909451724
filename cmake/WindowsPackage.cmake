# The Windows packages (scripts/build-windows.sh, or the marovine_windows_package target): an NSIS
# installer (packaging/windows/installer.nsi.in) of the VST3, the CLAP, the Standalone, the factory
# .vstpreset files and the user's manual; and a zip of the VST3 bundle and the CLAP for those who
# copy them by hand. The manual is the one a native build made (cmake/Manual.cmake): a cross build cannot run
# the window that its pictures are taken from. Both land in
# <build>/package/. The preset files are the ones this build writes beside its VST3
# (cmake/HostPresets.cmake).

find_program(MAKENSIS_PROGRAM makensis REQUIRED)
set(MAROVINE_MANUAL_FROM "${PROJECT_SOURCE_DIR}/build/manual" CACHE PATH "The user's manual the installer carries, as a native build made it")
if(NOT EXISTS "${MAROVINE_MANUAL_FROM}/index.html")
    message(FATAL_ERROR "The installer carries the user's manual, and ${MAROVINE_MANUAL_FROM} holds none: build natively first "
                        "(scripts/build.sh), or point MAROVINE_MANUAL_FROM at a native build's manual folder")
endif()

get_target_property(product MarovineVerb JUCE_PRODUCT_NAME)
get_target_property(company MarovineVerb JUCE_COMPANY_NAME)
get_target_property(website MarovineVerb JUCE_COMPANY_WEBSITE)
set(version ${PROJECT_VERSION})
set(installer_script "${CMAKE_BINARY_DIR}/packaging/windows/installer.nsi")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi.in" "${installer_script}" @ONLY)

set(package_dir "${CMAKE_BINARY_DIR}/package")
set(installer "${package_dir}/${product} ${version} Setup.exe")
set(bundle_zip "${package_dir}/${product} ${version} VST3.zip")
set(bundle "$<TARGET_GENEX_EVAL:MarovineVerb_VST3,$<TARGET_PROPERTY:MarovineVerb_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")


add_custom_command(OUTPUT "${installer}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_dir}"
    COMMAND "${MAKENSIS_PROGRAM}" -V2 -NOCD
        "-DVST3_BUNDLE=${bundle}"
        "-DCLAP_FILE=$<TARGET_FILE:MarovineVerb_CLAP>"
        "-DCLAP_LICENSE=${MAROVINE_CLAP_LICENSE}"
        "-DSTANDALONE=$<TARGET_FILE:MarovineVerb_Standalone>"
        "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
        "-DOUTFILE=${installer}"
        "-DPRESET_DIR=${MAROVINE_VST3_PRESETS_DIR}"
        "-DMANUAL_DIR=${MAROVINE_MANUAL_FROM}"
        "${installer_script}"
    DEPENDS MarovineVerb_VST3 MarovineVerb_CLAP MarovineVerb_Standalone "${installer_script}" "${MAROVINE_MANUAL_FROM}/index.html"
    VERBATIM)

# The bundle's library sits in <bundle>/Contents/x86_64-win/. The bundle and the CLAP lie side by
# side at the zip's top, gathered from their folders first.
set(zip_contents "${package_dir}/zip")
file(MAKE_DIRECTORY "${zip_contents}")
add_custom_command(OUTPUT "${bundle_zip}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${zip_contents}/${product}.vst3" "${bundle_zip}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${bundle}" "${zip_contents}/${product}.vst3"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:MarovineVerb_CLAP>" "${zip_contents}/${product}.clap"
    COMMAND "${CMAKE_COMMAND}" -E copy "${MAROVINE_CLAP_LICENSE}" "${zip_contents}/LICENSE-CLAP.txt"
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${bundle_zip}" --format=zip "${product}.vst3" "${product}.clap" LICENSE-CLAP.txt
    WORKING_DIRECTORY "${zip_contents}"
    DEPENDS MarovineVerb_VST3 MarovineVerb_CLAP
    VERBATIM)

add_custom_target(marovine_windows_package ALL DEPENDS "${installer}" "${bundle_zip}")
