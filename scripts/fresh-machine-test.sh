#!/usr/bin/env bash
# Checks the Debian package as a fresh machine of this machine's Debian release sees it, in minimal
# roots made by scripts/debian-root.sh from the Debian archive that this machine's apt sources name:
#   1. piuparts installs, removes and purges the package and finds nothing left behind;
#   2. in a root with only the package and xvfb installed (no recommends), `tuutomat` opens its
#      window with the header's text drawn, and `tuutomat-render` renders a MIDI file.
# Needs root (debootstrap, chroot, piuparts) and the network; takes a few minutes.
# Usage: scripts/fresh-machine-test.sh [PACKAGE.deb]   (default: builds build/'s package)
# TUUTOMAT_SHOT=FILE.png keeps the screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"
scripts/deps.sh piuparts debootstrap

if [ $# -gt 0 ]; then
    deb=$(realpath "$1")
else
    scripts/build.sh
    (cd build && cpack -G DEB > /dev/null)
    deb=$(ls -t "$PWD"/build/tuutomat_*_amd64.deb | head -n 1)
fi
echo "package: $deb"

. scripts/debian-root.sh
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
work=$(mktemp -d)
root=$work/root
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    root_remove "$root"
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

failures=0
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
logged() # LOG COMMAND...: the command's output goes to LOG, and its end to the screen if it fails
{
    local log=$1; shift
    "$@" >> "$log" 2>&1 || { tail -n 30 "$log"; return 1; }
}

base=$(debian_base_tarball "$release")

echo "--- piuparts"
check "piuparts installs, removes and purges the package cleanly" \
    logged "$work/piuparts.log" piuparts --basetgz "$base" --mirror "$(debian_mirror "$release")" \
        --distribution "$release" "$deb"

echo "--- the package and xvfb alone"
debian_root "$release" "$root"
cp "$deb" "$root/tmp/tuutomat.deb"
check "apt installs the package and xvfb" \
    logged "$work/apt.log" apt_in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        /tmp/tuutomat.deb xvfb

# The root shares the abstract X sockets of this machine: a display number free here
display=99
while [ -e "/tmp/.X$display-lock" ] || grep -q "/tmp/.X11-unix/X$display\$" /proc/net/unix; do display=$((display + 1)); done
mkdir -p "$root/tmp/screen" "$root/tmp/home"
in_root "$root" Xvfb ":$display" -screen 0 1400x1000x24 -br -nolisten tcp -fbdir /tmp/screen > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$root/tmp/screen/Xvfb_screen0" ] && break; sleep 0.2; done
[ -e "$root/tmp/screen/Xvfb_screen0" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
in_root "$root" env DISPLAY=":$display" HOME=/tmp/home tuutomat > "$work/app.log" 2>&1 &
pids+=($!)

# The window: the bounds of what is not the black background. The header's wordmark is white
# text right of the badge, below the window's title bar. Both are waited for, up to a minute.
shot=$work/shot.png
width=0 height=0 white=0
for _ in $(seq 120); do
    sleep 0.5
    convert "xwd:$root/tmp/screen/Xvfb_screen0" "$shot" 2> /dev/null || continue
    window=$(convert "$shot" -trim -format "%w %h %X %Y" info: 2> /dev/null) || continue
    read -r width height left top <<< "$window"
    [ "$width" -ge 900 ] && [ "$height" -ge 600 ] || continue
    white=$(convert "$shot" -crop "300x110+$((left + 115))+$((top + 10))" +repage \
                -fuzz 8% -fill black +opaque white -format "%[fx:round(mean * w * h)]" info:)
    [ "$white" -lt 200 ] || break
done
cp "$shot" "${TUUTOMAT_SHOT:-/dev/null}"
check "tuutomat opens its window (${width}x$height)" test "$width" -ge 900 -a "$height" -ge 600
check "the header's text is drawn ($white white pixels)" test "$white" -ge 200

# One note, a quarter note long: a type-0 MIDI file at 480 ticks per quarter note
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\15\0\220\74\100\203\140\200\74\0\0\377\57\0' \
    > "$root/tmp/note.mid"
check "tuutomat-render renders a file" \
    in_root "$root" tuutomat-render --midi /tmp/note.mid --out /tmp/note.wav --quiet
peak=$(sox "$root/tmp/note.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
check "the rendered note is not silent (peak ${peak:-none})" awk "BEGIN { exit !(${peak:-0} > 0.01) }"

echo
if [ "$failures" -ne 0 ]; then
    echo "$failures failed; the app said:" >&2
    cat "$work/app.log" >&2
    exit 1
fi
echo "all fresh-machine checks passed"
