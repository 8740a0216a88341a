#!/usr/bin/env bash
# Cross-builds Tuutomat for 64-bit Windows with Debian's mingw-w64: Tuutomat.vst3, Tuutomat.exe,
# tuutomat-render.exe and the LV2 bundle, linked statically, in build-windows/ (or BUILD_DIR).
# Debian's JUCE leaves out its bundled image libraries and has the codecs from the system, and
# Debian has these libraries for Linux only: libpng, libjpeg-turbo, libogg, libvorbis, FLAC and
# libebur128 are built for Windows from Debian's own source packages (zlib is Debian's
# libz-mingw-w64-dev). Wine runs the Windows programs of the build and the tests.
# Usage: scripts/build-windows.sh [app|all|libraries] [BUILD_DIR] [ARGUMENT...]   (the arguments go to `cmake --build`)
#   app        the instrument alone
#   all        and the tests that run under Wine, with GoogleTest built from Debian's source (the default)
#   libraries  the packages and the libraries of `all` alone: all that needs the network
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
what=all
case "${1:-}" in app|all|libraries) what=$1; shift ;; esac
build=$PWD/build-windows
if [ $# -gt 0 ] && [[ $1 != -* ]]; then build=$(realpath -m "$1"); shift; fi
tests=OFF
[ "$what" = app ] || tests=ON
jobs=${TUUTOMAT_JOBS:-$(nproc)}
toolchain=$source/cmake/MinGW64.cmake
prefix=$build/libraries
scripts/deps.sh windows

# Wine keeps its settings in a folder of this tree's own, never in the user's ~/.wine
export WINEPREFIX=$build/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

# The Debian release's sources, from the mirror its package lists name, in a list of their own
fetch_sources() # PACKAGE...
{
    local apt=$build/sources/apt mirror
    mirror=$( (grep -rhoE 'https?://[^ ]*debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d 2> /dev/null || true) \
        | head -n 1 | tr -d ' ')
    mirror=${mirror:-http://deb.debian.org/debian}
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    # shellcheck disable=SC1091
    echo "deb-src $mirror $(. /etc/os-release && echo "$VERSION_CODENAME") main" > "$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
                   -o APT::Sandbox::User=root)
    apt-get -q "${options[@]}" update > /dev/null
    (cd "$build/sources" && apt-get -q "${options[@]}" source "$@" > /dev/null)
}

# Builds a source package's CMake project into the prefix
cross_build() # FOLDER-GLOB CMAKE-ARGUMENT...
{
    local folder
    folder=$(ls -d "$build"/sources/$1 | head -n 1); shift
    cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTUUTOMAT_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0077=NEW \
        -DCMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-}" "$@" > "$folder/build.log" \
        || { tail -n 30 "$folder/build.log"; return 1; }
    cmake --build "$folder/build" -j "$jobs" --target install >> "$folder/build.log" \
        || { tail -n 30 "$folder/build.log"; return 1; }
}

libraries=(libpng1.6 libjpeg-turbo libogg libvorbis flac libebur128)
[ $tests = OFF ] || libraries+=(googletest)
if [ "$(cat "$prefix/done" 2> /dev/null)" != "${libraries[*]}" ]; then
    rm -rf "$build/sources" "$prefix"
    mkdir -p "$build/sources"
    fetch_sources "${libraries[@]}"
    cross_build 'libpng1.6-*' -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    cross_build 'libjpeg-turbo-*' -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # JUCE's loader reads the library's internal header, which Debian's package installs too, and
    # includes the library inside a namespace of its own, where it looks for the library's boolean:
    # declared there even where windows.h has declared the same type outside
    cp "$build"/sources/libjpeg-turbo-*/jpegint.h "$prefix/include/"
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$prefix/include/jconfig.h"
    cross_build 'libogg-*' -DINSTALL_DOCS=OFF
    cross_build 'libvorbis-*'
    cross_build 'flac-*' -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DBUILD_CXXLIBS=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
    cross_build 'libebur128-*' -DBUILD_STATIC_LIBS=ON -DENABLE_INTERNAL_QUEUE_H=ON
    [ $tests = OFF ] || cross_build 'googletest-*' -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    echo "${libraries[*]}" > "$prefix/done"
fi
[ "$what" != libraries ] || exit 0

# The benchmarks are Linux's
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q "^TUUTOMAT_BUILD_TESTS:BOOL=$tests\$" "$build/CMakeCache.txt"; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTUUTOMAT_WINDOWS_PREFIX="$prefix" \
        -DTUUTOMAT_BUILD_TESTS=$tests -DTUUTOMAT_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" -j "$jobs" "$@"
# The zip, Tuutomat-VERSION-windows-x64.zip in the build folder
(cd "$build" && cpack -q > /dev/null) && ls "$build"/Tuutomat-*-windows-x64.zip
