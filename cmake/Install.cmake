# Installs Tuutomat as Linux instruments are installed, under any prefix: the app and the
# renderer in bin/, the plug-ins where hosts look for them, a desktop entry and the badge as the
# app's icon. `cpack -G DEB` packs the same files into a Debian package.

if(TARGET Tuutomat_Standalone)
    # Lower case, as commands are; install(PROGRAMS) does not strip, so that is done here
    install(PROGRAMS $<TARGET_FILE:Tuutomat_Standalone> DESTINATION bin RENAME tuutomat)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tuutomat\")
    endif()")
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tuutomat.desktop DESTINATION share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/velmobadge.svg
            DESTINATION share/icons/hicolor/scalable/apps
            RENAME tuutomat.svg)
endif()

install(TARGETS tuutomat-render RUNTIME DESTINATION bin)

# The factory bank, as state files the app's "Load a saved state..." opens
install(DIRECTORY ${TUUTOMAT_PRESET_FOLDER}/ DESTINATION share/tuutomat/presets)

# The bundles as built: the binary in its folder (Contents/<architecture>-linux for VST3), and
# for LV2 the Turtle beside it
if(TARGET Tuutomat_VST3)
    get_target_property(tuutomat_vst3_binary_dir Tuutomat_VST3 LIBRARY_OUTPUT_DIRECTORY)
    get_filename_component(tuutomat_vst3_architecture "${tuutomat_vst3_binary_dir}" NAME)
    install(TARGETS Tuutomat_VST3 LIBRARY DESTINATION lib/vst3/Tuutomat.vst3/Contents/${tuutomat_vst3_architecture})
endif()

if(TARGET Tuutomat_LV2)
    install(TARGETS Tuutomat_LV2 LIBRARY DESTINATION lib/lv2/Tuutomat.lv2)
    install(DIRECTORY $<TARGET_FILE_DIR:Tuutomat_LV2>/ DESTINATION lib/lv2/Tuutomat.lv2 FILES_MATCHING PATTERN "*.ttl")
endif()

if(PROJECT_IS_TOP_LEVEL)
    set(CPACK_PACKAGE_NAME tuutomat)
    set(CPACK_PACKAGE_VENDOR "Velmo Voro")
    set(CPACK_PACKAGE_CONTACT "Velmo Voro <${TUUTOMAT_EMAIL}>")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "playful software instrument that synthesises fart sounds")
    string(CONCAT CPACK_PACKAGE_DESCRIPTION
        "Tuutomat plays notes as synthesised fart sounds from a small physical model, with four "
        "sound types, ten knobs and a German interface. It comes as a standalone JACK/ALSA app, "
        "as VST3 and LV2 instrument plug-ins, and as tuutomat-render, which renders MIDI files "
        "into WAV files.")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION sound)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TUUTOMAT_WEBSITE}")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_STRIP_FILES ON)
    include(CPack)
endif()
