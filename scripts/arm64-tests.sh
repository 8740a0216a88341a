#!/usr/bin/env bash
# Cross-builds the engine and its tests for arm64 with Debian's cross compiler and runs them under
# qemu-user: the voices' recorded hashes and bit-for-bit comparisons then prove that arm64 gives
# x86-64's bits. Installs what is missing with apt-get (through sudo when not root). The build
# (the engine's own CMake, through cmake/aarch64-linux-gnu.cmake) goes to build-arm64/; extra
# arguments go to ctest (e.g. -R Voice).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-aarch64-linux-gnu qemu-user googletest cmake ninja-build)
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
jobs=${TUUTOMAT_JOBS:-$(nproc)}
cmake -S cmake/engine-tests -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake"
cmake --build "$out" -j "$jobs"
ctest --test-dir "$out" -j "$jobs" --output-on-failure "$@"
