# Settings of the plug-in format targets (standalone, VST3, LV2).
if(TARGET Tuutomat_LV2)
    # Debian's JUCE 7.0.5 derives the LV2 URI before the plug-in's own value is known; give the
    # wrapper the same absolute URI as the generated Turtle.
    get_target_property(tuutomat_lv2_uri Tuutomat JUCE_LV2URI)
    target_compile_definitions(Tuutomat_LV2 PRIVATE JucePlugin_LV2URI="${tuutomat_lv2_uri}")
endif()
