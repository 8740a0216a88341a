#!/usr/bin/env bash
# Installs the Debian packages Tuutomat needs to build and test, where they are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
    juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev lv2-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev
    xvfb xauth xdotool imagemagick sox
    lilv-utils sordi jalv jackd2 desktop-file-utils dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends "${missing[@]}" \
    || { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
