# Settings of the plug-in format targets (standalone, VST3, LV2).

if(TARGET Tuutomat_LV2)
    # Debian's JUCE 7.0.5 defines the LV2 URI as the bare plug-in name before JuceLV2Defines.h
    # is read, which makes it relative to wherever the bundle lies; give the wrapper the same
    # absolute URI as the generated Turtle.
    get_target_property(tuutomat_lv2_uri Tuutomat JUCE_LV2URI)
    target_compile_definitions(Tuutomat_LV2 PRIVATE JucePlugin_LV2URI="${tuutomat_lv2_uri}")

    # JUCE writes the maker's e-mail into the Turtle as a bare IRI (<name@host>), which hosts
    # resolve against the bundle's folder; the LV2 wrapper gets it as a mailto: IRI. JUCE also
    # passes on all of the shared code's own definitions, filtered, which would define the plain
    # address a second time: its filter leaves that one out.
    get_target_property(tuutomat_definitions Tuutomat INTERFACE_COMPILE_DEFINITIONS)
    list(TRANSFORM tuutomat_definitions
         REPLACE "^JucePlugin_ManufacturerEmail=\"(.*)\"$"
                 "JucePlugin_ManufacturerEmail=\"$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,Tuutomat_LV2>:mailto:>\\1\"")
    list(TRANSFORM tuutomat_definitions
         REPLACE "EXCLUDE,JucePlugin_Build_\\|JUCE_SHARED_CODE>"
                 "EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE|JucePlugin_ManufacturerEmail>")
    set_target_properties(Tuutomat PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${tuutomat_definitions}")

    # The wrapper's entry points are renamed; processor/Lv2StateGuard.cpp exports the ones hosts
    # call, which add the parameters' control ports and check a restored state's text before the
    # wrapper decodes it.
    get_target_property(juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties(${juce_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
        TARGET_DIRECTORY Tuutomat_LV2
        PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=juceLv2Descriptor;lv2ui_descriptor=juceLv2UiDescriptor")
    target_sources(Tuutomat_LV2 PRIVATE ${PROJECT_SOURCE_DIR}/processor/Lv2StateGuard.cpp)

    # Mends the bundle's Turtle; runs after JUCE's own step that writes it
    add_custom_command(TARGET Tuutomat_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DBUNDLE=$<TARGET_FILE_DIR:Tuutomat_LV2>"
                -P ${CMAKE_CURRENT_LIST_DIR}/Lv2Data.cmake
        VERBATIM)
endif()

if(TARGET Tuutomat_VST3)
    # The wrapper's entry point is renamed; processor/Vst3StateGuard.cpp exports the one hosts
    # call, whose components check a restored state before the wrapper reads it.
    get_target_property(juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties(${juce_modules}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
        TARGET_DIRECTORY Tuutomat_VST3
        PROPERTIES COMPILE_DEFINITIONS GetPluginFactory=juceGetPluginFactory)
    target_sources(Tuutomat_VST3 PRIVATE ${PROJECT_SOURCE_DIR}/processor/Vst3StateGuard.cpp)
endif()
