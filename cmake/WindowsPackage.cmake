# The Windows packages (scripts/build-windows.sh, or the marovine_windows_package target): an NSIS
# installer (packaging/windows/installer.nsi.in) of the VST3, the Standalone and the factory
# .vstpreset files; and a zip of the VST3 bundle for those who copy it by hand. Both land in
# <build>/package/. The preset files are written by this build's own marovine-host-presets.exe under
# Wine (in a Wine prefix of the build's own), or taken from MAROVINE_VST3_PRESET_DIR when given.

find_program(MAKENSIS_PROGRAM makensis REQUIRED)
set(MAROVINE_VST3_PRESET_DIR "" CACHE PATH "Folder of factory .vstpreset files for the Windows installer (empty: made by this build)")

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

if(MAROVINE_VST3_PRESET_DIR)
    set(preset_dir "${MAROVINE_VST3_PRESET_DIR}")
    set(presets)
else()
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(FATAL_ERROR "The installer needs the factory presets: set MAROVINE_VST3_PRESET_DIR, or cross-compile with an emulator (Wine) that runs marovine-host-presets")
    endif()
    set(preset_root "${CMAKE_BINARY_DIR}/VST3 Presets")
    set(preset_dir "${preset_root}/${company}/${product}")
    set(presets "${preset_root}/made")
    add_custom_command(OUTPUT "${presets}"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${preset_root}"
        COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
            ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:marovine-host-presets>" --vst3 "${preset_dir}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${presets}"
        DEPENDS marovine-host-presets
        VERBATIM)
endif()

add_custom_command(OUTPUT "${installer}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_dir}"
    COMMAND "${MAKENSIS_PROGRAM}" -V2 -NOCD
        "-DVST3_BUNDLE=${bundle}"
        "-DSTANDALONE=$<TARGET_FILE:MarovineVerb_Standalone>"
        "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
        "-DOUTFILE=${installer}"
        "-DPRESET_DIR=${preset_dir}"
        "${installer_script}"
    DEPENDS MarovineVerb_VST3 MarovineVerb_Standalone "${installer_script}" ${presets}
    VERBATIM)

# The bundle's library sits in <bundle>/Contents/x86_64-win/.
add_custom_command(OUTPUT "${bundle_zip}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_dir}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${bundle_zip}"
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${bundle_zip}" --format=zip "${product}.vst3"
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:MarovineVerb_VST3>/../../.."
    DEPENDS MarovineVerb_VST3
    VERBATIM)

add_custom_target(marovine_windows_package ALL DEPENDS "${installer}" "${bundle_zip}")
