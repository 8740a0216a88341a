#!/usr/bin/env bash
# Installs the Debian packages Tuutomat needs, where they are missing, without a question, under
# the names of the Debian release it runs on (12 bookworm, 13 trixie).
# Usage: scripts/deps.sh [app|test|windows] [PACKAGE...]
#   app      what building and running the app needs
#   test     that, and everything the tests and the sanitizer trees need (the default)
#   windows  what the Windows cross-build needs (scripts/build-windows.sh)
# Further arguments name further packages to install the same way.
set -euo pipefail
source "$(dirname "$0")/llvm.sh"

set_name=test
case "${1:-}" in app|test|windows) set_name=$1; shift ;; esac

# sudo resets the environment, so the front end goes on the command line
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")

# The names that differ between releases come from the release's own package lists
if [ "$set_name" = test ] && ! llvm_version > /dev/null; then
    "${as_root[@]}" apt-get update
fi

if [ "$set_name" = windows ]; then
    # mingw-w64 with POSIX threads, Wine to run the Windows programs of the build and the tests,
    # dpkg-dev to unpack the Debian sources of the image and codec libraries it cross-builds
    packages=(
        cmake ninja-build juce-modules-source g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
        libz-mingw-w64-dev pkg-config wine wine64 dpkg-dev ca-certificates zip
    )
else packages=(
    build-essential cmake ninja-build pkg-config juce-modules-source
    libasound2-dev libjack-jackd2-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libflac-dev libvorbis-dev libebur128-dev
    # the default sans-serif with its bold, italic and bold italic faces
    fonts-dejavu-core fonts-dejavu-extra
); fi
if [ "$set_name" = test ]; then
    llvm=$(llvm_version) || { echo "deps.sh: the package lists name no clang" >&2; exit 1; }
    packages+=(
        "clang-$llvm" "libclang-rt-$llvm-dev" "llvm-$llvm"
        libgtest-dev libgmock-dev libbenchmark-dev lv2-dev liblilv-dev
        xvfb xauth xdotool imagemagick sox
        lilv-utils lv2file sordi jalv jackd2 desktop-file-utils dpkg-dev file
        help2man lintian iproute2
    )
    # Debian 13 moved jack_lsp, jack_midiseq and jack_rec out of jackd2
    if apt-cache show jack-example-tools > /dev/null 2>&1; then
        packages+=(jack-example-tools)
    fi
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# jackd2 asks whether to enable real-time priority; the tests run JACK without it
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${as_root[@]}" debconf-set-selections
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" \
    || { "${as_root[@]}" apt-get update && "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
