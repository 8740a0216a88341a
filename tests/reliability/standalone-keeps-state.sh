#!/usr/bin/env bash
# The standalone app keeps the state it was told however it ends: by its window's close button,
# by SIGINT or by SIGTERM. For each way, with a fresh HOME: start the app, click "Feuchter",
# end it; start it again and end it the same way. The settings file must then hold the same
# state after both runs, and one that differs from what an untouched app leaves behind.
# Usage: standalone-keeps-state.sh STANDALONE-APP   (needs an X display: run it under xvfb-run)
set -euo pipefail
app=$1
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start()
{
    HOME=$home "$app" >"$home/app.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$pid" --onlyvisible --name Tuutomat 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window appeared"
    # Slow builds (the sanitizer trees) take a while to lay the editor out in the window
    for _ in $(seq 100); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$WIDTH" -ge 980 ] && break
        sleep 0.1
    done
    sleep 3
    # The editor (980 x 680) sits at the bottom of the window, inside equal side and bottom borders.
    border=$(( (WIDTH - 980) / 2 ))
    left=$(( X + border )) top=$(( Y + HEIGHT - border - 680 ))
}

# A point of the editor's design, which shows at its design size.
# Clicked twice, a second apart, in case a busy machine drops the first click; setting the same
# value again changes nothing.
click() { for _ in 1 2; do xdotool mousemove $(( left + $1 )) $(( top + $2 )) click 1; sleep 1; done; }

finish()
{
    case "$1" in
        close)  xdotool mousemove $(( X + WIDTH - border - 12 )) $(( Y + border + 12 )) click 1 ;;
        SIGINT) kill -INT "$pid" ;;
        SIGTERM) kill -TERM "$pid" ;;
    esac
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1 did not end the app"
    wait "$pid" || true
    pid=
}

savedState()
{
    grep -o 'name="filterState" val="[^"]*"' "$home/.config/Tuutomat.settings" 2>/dev/null || echo "none"
}

rm -rf "$home/.config"
start; finish close
untouched=$(savedState)
[ "$untouched" != none ] || fail "closing the window saves no state at all"

for ending in close SIGINT SIGTERM; do
    rm -rf "$home/.config"
    start; click 914 56; finish "$ending"
    first=$(savedState)
    start; finish "$ending"
    second=$(savedState)

    [ "$first" != none ] || fail "$ending: no state saved"
    [ "$first" != "$untouched" ] || fail "$ending: the change was not saved"
    [ "$second" = "$first" ] || fail "$ending: the state was not restored at the next start"
    echo "$ending: state kept"
done
