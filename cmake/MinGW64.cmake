# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers, which
# std::thread and std::mutex need). The C and C++ runtimes are linked statically, so the programs
# and plug-ins need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUUTOMAT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TUUTOMAT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUUTOMAT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TUUTOMAT_MINGW}-windres)

# Libraries and headers from the mingw sysroot and from the prefix of the cross-built libraries
# (TUUTOMAT_WINDOWS_PREFIX); programs from the build machine
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TUUTOMAT_MINGW} ${TUUTOMAT_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# JUCE's own package and tools (juceaide) are the build machine's
list(APPEND CMAKE_PREFIX_PATH /usr)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built for Windows run under Wine where the build or the tests need them, with Wine's
# settings in the build folder's own wine/, never in the user's ~/.wine. Wine reads the Unix
# command line and file names in the locale's encoding, which is UTF-8 here as on a desktop
# (without a locale it would be ASCII, and an umlaut would not reach the program).
find_program(TUUTOMAT_WINE NAMES wine wine64)
if(TUUTOMAT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
        LC_ALL=C.UTF-8 ${TUUTOMAT_WINE})
endif()

set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUUTOMAT_WINDOWS_PREFIX)
# pkg-config reads the cross-built libraries' files alone, never the build machine's
if(TUUTOMAT_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${TUUTOMAT_WINDOWS_PREFIX}/lib/pkgconfig)
endif()

# Debian's JUCE, whose CMake files and juceaide are the build machine's
if(NOT JUCE_DIR)
    file(GLOB tuutomat_juce_dirs /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    list(GET tuutomat_juce_dirs 0 tuutomat_juce_dir)
    set(JUCE_DIR ${tuutomat_juce_dir} CACHE PATH "Debian's JUCE package")
endif()
