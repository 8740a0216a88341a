include(GoogleTest)

# A test of the JUCE-free engine: links the engine library and nothing of JUCE.
function(tuutomat_add_engine_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tuut_engine GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABEL}")
endfunction()
