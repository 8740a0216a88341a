# The Windows package, which `cpack` packs into a zip: the plug-in bundles in the folders hosts
# scan once the package's "Common Files" is copied into C:\Program Files\Common Files, the app
# and the renderer beside the factory bank, the licence and a short README.

if(TARGET Tuutomat_Standalone)
    install(TARGETS Tuutomat_Standalone RUNTIME DESTINATION .)
endif()

install(TARGETS tuutomat-render RUNTIME DESTINATION .)
install(DIRECTORY ${TUUTOMAT_PRESET_FOLDER}/ DESTINATION presets)

if(TARGET Tuutomat_VST3)
    install(TARGETS Tuutomat_VST3 LIBRARY DESTINATION "Common Files/VST3/Tuutomat.vst3/Contents/x86_64-win")
endif()

if(TARGET Tuutomat_LV2)
    install(TARGETS Tuutomat_LV2 LIBRARY DESTINATION "Common Files/LV2/Tuutomat.lv2")
    install(DIRECTORY $<TARGET_FILE_DIR:Tuutomat_LV2>/ DESTINATION "Common Files/LV2/Tuutomat.lv2" FILES_MATCHING PATTERN "*.ttl")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt DESTINATION . RENAME README.txt)

if(PROJECT_IS_TOP_LEVEL)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME Tuutomat)
    set(CPACK_PACKAGE_VENDOR "Velmo Voro")
    set(CPACK_PACKAGE_FILE_NAME Tuutomat-${PROJECT_VERSION}-windows-x64)
    set(CPACK_STRIP_FILES ON)
    include(CPack)
endif()
