# The factory presets in hosts' own preset menus, written by marovine-host-presets from the presets
# the plug-in embeds, each time a format is linked: Steinberg preset files under
# "VST3 Presets/<company>/<product>/" beside the formats' artefacts (the install steps copy that tree
# where VST3 hosts look), and the LV2 presets into the LV2 bundle itself. The files are the same on
# every system. A cross build runs its own tool through the toolchain's emulator (Wine, in a Wine
# prefix of the build's own, so that the user's is left alone).
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "Cross-compiling without an emulator: the factory presets' files cannot be written")
endif()
set(host_presets_command marovine-host-presets)
if(CMAKE_CROSSCOMPILING)
    set(host_presets_command "${CMAKE_COMMAND}" -E env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml=" ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:marovine-host-presets>")
endif()

get_target_property(company MarovineVerb JUCE_COMPANY_NAME)
get_target_property(product MarovineVerb JUCE_PRODUCT_NAME)
set(MAROVINE_VST3_PRESETS_ROOT "$<TARGET_FILE_DIR:MarovineVerb>/VST3 Presets")
set(MAROVINE_VST3_PRESETS_DIR "${MAROVINE_VST3_PRESETS_ROOT}/${company}/${product}")

add_dependencies(MarovineVerb_VST3 marovine-host-presets)
add_custom_command(TARGET MarovineVerb_VST3 POST_BUILD
    COMMAND ${host_presets_command} --vst3 "${MAROVINE_VST3_PRESETS_DIR}"
    VERBATIM)

# After the framework has written the bundle's manifest, whose own presets this replaces.
if(TARGET MarovineVerb_LV2)
    add_dependencies(MarovineVerb_LV2 marovine-host-presets)
    add_custom_command(TARGET MarovineVerb_LV2 POST_BUILD
        COMMAND ${host_presets_command} --lv2 "$<TARGET_FILE_DIR:MarovineVerb_LV2>"
        VERBATIM)
endif()
