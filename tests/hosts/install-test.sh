#!/usr/bin/env bash
# Installs the build under a fresh prefix and checks that everything lands where Linux hosts and
# desktops look for it, and that the installed pieces work from there.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" > /dev/null

failures=0
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

for file in bin/tuutomat bin/tuutomat-render; do
    check "$file is a program" test -x "$prefix/$file"
done

for file in lib/vst3/Tuutomat.vst3/Contents/"$(uname -m)"-linux/Tuutomat.so \
            lib/lv2/Tuutomat.lv2/libTuutomat.so lib/lv2/Tuutomat.lv2/manifest.ttl lib/lv2/Tuutomat.lv2/dsp.ttl \
            lib/lv2/Tuutomat.lv2/ui.ttl share/applications/tuutomat.desktop \
            share/icons/hicolor/scalable/apps/tuutomat.svg; do
    check "$file is installed" test -s "$prefix/$file"
done

desktop=$prefix/share/applications/tuutomat.desktop
check "desktop entry categories" grep -qx "Categories=AudioVideo;Audio;X-Synthesis;" "$desktop"
check "desktop entry starts the installed app" grep -qx "Exec=tuutomat" "$desktop"
check "desktop entry names the installed icon" grep -qx "Icon=tuutomat" "$desktop"
if command -v desktop-file-validate > /dev/null; then
    check "desktop-file-validate" desktop-file-validate "$desktop"
fi

# The installed LV2 is found where it lies, with the same absolute URI
LV2_PATH=$prefix/lib/lv2:/usr/lib/lv2 lv2info https://velmovoro.com/plugins/tuutomat > "$prefix/info"
check "the installed LV2 is an instrument" grep -Eq "^\s*Class:\s+Instrument Plugin$" "$prefix/info"
check "the installed LV2 lies in the prefix" grep -q "Bundle: *file://$prefix/lib/lv2/Tuutomat.lv2/" "$prefix/info"

# The factory bank: state files beside the app, and presets the installed LV2 offers by name
presets=("$prefix"/share/tuutomat/presets/*.tuutomat)
check "about a dozen factory state files (found ${#presets[@]})" test "${#presets[@]}" -ge 10
check "a factory state file is a saved state" test "$(head -c 4 "$prefix/share/tuutomat/presets/Quietscher.tuutomat")" = "VC2!"
check "the installed LV2 offers the factory presets" grep -Eq "^\s*Quietscher$" "$prefix/info"

runs_quietly() { "$@" > /dev/null; }
check "the installed renderer runs" runs_quietly "$prefix/bin/tuutomat-render" --help

echo
[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "all install checks passed"
