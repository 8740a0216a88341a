# Puts the factory bank's presets into the LV2 bundle. JUCE writes the bundle's manifest anew
# whenever the plug-in links, so the presets are added after that, and a changed bank relinks it.

if(TARGET Tuutomat_LV2)
    add_dependencies(Tuutomat_LV2 tuutomat-factory-bank)
    set_property(TARGET Tuutomat_LV2 APPEND PROPERTY LINK_DEPENDS ${TUUTOMAT_LV2_PRESETS})
    add_custom_command(TARGET Tuutomat_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DMANIFEST=$<TARGET_FILE_DIR:Tuutomat_LV2>/manifest.ttl"
                "-DPRESETS=${TUUTOMAT_LV2_PRESETS}"
                -P ${CMAKE_CURRENT_LIST_DIR}/Lv2AddPresets.cmake
        VERBATIM)
endif()
