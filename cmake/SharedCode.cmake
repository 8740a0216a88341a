# Links a test, benchmark or tool to the plug-in's shared code without compiling JUCE again:
# the shared-code target carries JUCE's objects, and its transitive include directories and
# module definitions make the JUCE headers see the same configuration.
function(tuutomat_use_shared_code target)
    target_link_libraries(${target} PRIVATE Tuutomat)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tuutomat,INCLUDE_DIRECTORIES>)
endfunction()
