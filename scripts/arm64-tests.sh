#!/usr/bin/env bash
# Cross-builds the engine and its tests for arm64 with Debian's cross compiler and runs them under
# qemu-user: the voices' recorded hashes and bit-for-bit comparisons then prove that arm64 gives
# x86-64's bits. Installs what is missing with apt-get (through sudo when not root). The build
# goes to build-arm64/; extra arguments go to the test binary (e.g. --gtest_filter=Voice.*).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-aarch64-linux-gnu qemu-user googletest)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=$([ "$(id -u)" -eq 0 ] || echo sudo)
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

out=build-arm64
mkdir -p "$out"
compiler=(aarch64-linux-gnu-g++ -std=c++17 -O2 -DNDEBUG -I. -pthread)
# The engine's own flags: no contraction into fused multiply-adds, which arm64 has everywhere
engine=(-ffp-contract=off -fno-fast-math -fno-math-errno -fno-tree-slp-vectorize -Wall -Wextra -Wno-psabi)
gtest=/usr/src/googletest/googletest

if [ ! -f "$out/gtest.o" ]; then
    "${compiler[@]}" -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest.o"
    "${compiler[@]}" -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
fi

"${compiler[@]}" "${engine[@]}" -I"$gtest/include" -static -o "$out/tuut-engine-tests" \
    engine/*.cpp tests/engine/SoftClipTests.cpp tests/engine/SvfTests.cpp tests/engine/VoiceTests.cpp tests/engine/VoiceSoundTests.cpp \
    tests/engine/VoiceGroupTests.cpp "$out/gtest.o" "$out/gtest_main.o"

qemu-aarch64 "$out/tuut-engine-tests" "$@"
