# The factory presets in hosts' own preset menus, written by marovine-host-presets from the presets
# the plug-in embeds, each time a format is linked: Steinberg preset files under
# "VST3 Presets/<company>/<product>/" beside the formats' artefacts (the install steps copy that tree
# where VST3 hosts look), and the LV2 presets into the LV2 bundle itself. The files are the same on
# every system; a cross build, which cannot run its own tools, takes them from a native build
# (MAROVINE_VST3_PRESET_DIR, cmake/WindowsPackage.cmake).
if(CMAKE_CROSSCOMPILING)
    return()
endif()

get_target_property(company MarovineVerb JUCE_COMPANY_NAME)
get_target_property(product MarovineVerb JUCE_PRODUCT_NAME)
set(MAROVINE_VST3_PRESETS_ROOT "$<TARGET_FILE_DIR:MarovineVerb>/VST3 Presets")
set(MAROVINE_VST3_PRESETS_DIR "${MAROVINE_VST3_PRESETS_ROOT}/${company}/${product}")

add_dependencies(MarovineVerb_VST3 marovine-host-presets)
add_custom_command(TARGET MarovineVerb_VST3 POST_BUILD
    COMMAND marovine-host-presets --vst3 "${MAROVINE_VST3_PRESETS_DIR}"
    VERBATIM)

# After the framework has written the bundle's manifest, whose own presets this replaces.
if(TARGET MarovineVerb_LV2)
    add_dependencies(MarovineVerb_LV2 marovine-host-presets)
    add_custom_command(TARGET MarovineVerb_LV2 POST_BUILD
        COMMAND marovine-host-presets --lv2 "$<TARGET_FILE_DIR:MarovineVerb_LV2>"
        VERBATIM)
endif()
