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

# Manual pages, compressed as Debian has them: the app's written by hand, the renderer's made
# from its --help, so that it lists every option the renderer has
find_program(TUUTOMAT_HELP2MAN help2man)
set(tuutomat_manuals ${CMAKE_CURRENT_BINARY_DIR}/tuutomat.1.gz)
add_custom_command(OUTPUT tuutomat.1.gz
    COMMAND gzip -9n < ${PROJECT_SOURCE_DIR}/packaging/tuutomat.1 > tuutomat.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/tuutomat.1
    VERBATIM)

if(TUUTOMAT_HELP2MAN)
    list(APPEND tuutomat_manuals ${CMAKE_CURRENT_BINARY_DIR}/tuutomat-render.1.gz)
    add_custom_command(OUTPUT tuutomat-render.1.gz
        COMMAND ${TUUTOMAT_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
                "--name=render MIDI files through the Tuutomat instrument into WAV files"
                --output=tuutomat-render.1 $<TARGET_FILE:tuutomat-render>
        COMMAND gzip -9nf tuutomat-render.1
        DEPENDS tuutomat-render
        VERBATIM)
else()
    message(WARNING "help2man not found: the package will lack the manual page of tuutomat-render")
endif()

add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9n < ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(tuutomat-documents ALL DEPENDS ${tuutomat_manuals} changelog.gz)

install(FILES ${tuutomat_manuals} DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/tuutomat)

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
    # Lines of the extended description, each short enough for package tools
    string(CONCAT CPACK_PACKAGE_DESCRIPTION
        "Tuutomat plays notes as synthesised fart sounds from a small physical\n"
        "model, with four sound types, ten knobs and a German interface. It comes\n"
        "as a standalone JACK/ALSA app, as VST3 and LV2 instrument plug-ins, and as\n"
        "tuutomat-render, which renders MIDI files into WAV files.")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # The libraries a package depends on are those of the Debian release it was built on, which
    # its version names, as Debian's stable updates do (1.0.0+deb12)
    if(EXISTS /etc/debian_version)
        file(STRINGS /etc/debian_version tuutomat_debian_version LIMIT_COUNT 1)
        string(REGEX MATCH "^[0-9]+" tuutomat_debian_release "${tuutomat_debian_version}")
        if(tuutomat_debian_release)
            set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}+deb${tuutomat_debian_release}")
        endif()
    endif()
    set(CPACK_DEBIAN_PACKAGE_SECTION sound)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TUUTOMAT_WEBSITE}")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Besides what the binaries link, what JUCE opens while running: the X libraries of every
    # window, and a font with fontconfig's fonts.conf (where JUCE looks for the font folders),
    # without which no text is drawn, in bold and italic faces too (the extra package has the
    # italic ones); and JACK for the app's JACK devices
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, fonts-dejavu-core, fonts-dejavu-extra, fontconfig-config")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
    set(CPACK_STRIP_FILES ON)
    include(CPack)
endif()
