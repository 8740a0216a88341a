#!/usr/bin/env bash
# Installs the Debian packages Tuutomat needs to build and test, where they are missing, without
# a question. Extra arguments name further packages to install the same way.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
    juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev lv2-dev liblilv-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libflac-dev libvorbis-dev libebur128-dev
    xvfb xauth xdotool imagemagick sox
    lilv-utils sordi jalv jackd2 desktop-file-utils dpkg-dev file
    help2man lintian iproute2
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment, so the front end goes on the command line
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")

echo "Installing: ${missing[*]}"
# jackd2 asks whether to enable real-time priority; the tests run JACK without it
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${as_root[@]}" debconf-set-selections
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" \
    || { "${as_root[@]}" apt-get update && "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
