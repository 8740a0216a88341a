#!/usr/bin/env bash
# Packs the build as a Debian package in a folder of its own and checks it as Debian's tools do:
# lintian finds no error and no warning, and the package names what JUCE opens while running.
# Usage: package-test.sh BUILD_DIR
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$1/CPackConfig.cmake" -G DEB -B "$work" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/tuutomat_*.deb)

failures=0
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

lintian --fail-on error,warning "$deb" > "$work/lintian" 2>&1 || true
grep -E "^[EW]: " "$work/lintian" || true
check "lintian finds no error or warning" test -z "$(grep -E '^[EW]: ' "$work/lintian")"

field() { dpkg-deb --field "$deb" "$1"; }
for library in libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 fonts-dejavu-core fonts-dejavu-extra fontconfig-config; do
    check "Depends names $library" grep -qw "$library" <<< "$(field Depends)"
done
check "Recommends names JACK's library" grep -qw libjack-jackd2-0 <<< "$(field Recommends)"

contents=$(dpkg-deb --contents "$deb")
for file in usr/share/doc/tuutomat/copyright usr/share/doc/tuutomat/changelog.gz \
            usr/share/man/man1/tuutomat.1.gz usr/share/man/man1/tuutomat-render.1.gz; do
    check "the package holds $file" grep -q " \./$file$" <<< "$contents"
done

# JUCE's plug-in hosting belongs to the host tests' own build, never to what ships
dpkg-deb --extract "$deb" "$work/root"
for binary in usr/bin/tuutomat usr/bin/tuutomat-render usr/lib/lv2/Tuutomat.lv2/libTuutomat.so \
              usr/lib/vst3/Tuutomat.vst3/Contents/x86_64-linux/Tuutomat.so; do
    hosting=$( (nm -D "$work/root/$binary"; strings "$work/root/$binary") \
               | grep -cE "lilv_|VST3PluginFormat|LV2PluginFormat|VST3PluginInstance" || true)
    check "$binary holds no plug-in hosting code (found $hosting traces)" test "$hosting" -eq 0
done

echo
[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "all package checks passed"
