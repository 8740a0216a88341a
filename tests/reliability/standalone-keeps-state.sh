#!/usr/bin/env bash
# The standalone app keeps the state it was told however it ends: by its window's close button,
# by SIGINT or by SIGTERM. For each way, with a fresh HOME: start the app, click "Feuchter",
# end it; start it again and end it the same way. The settings file must then hold the same
# state after both runs, and one that differs from what an untouched app leaves behind. The app
# also opens at the window size it ended with, within the editor's limits.
# Usage: standalone-keeps-state.sh STANDALONE-APP   (needs an X display: run it under xvfb-run)
set -euo pipefail
. "$(dirname "$0")/../within.sh"
app=$1
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

found() { window=$(xdotool search --all --pid "$pid" --onlyvisible --name Tuutomat 2>/dev/null | head -1) && [ -n "$window" ]; }
holdsTheEditor() { eval "$(xdotool getwindowgeometry --shell "$window")" && [ "$WIDTH" -ge 980 ]; }

start()
{
    HOME=$home "$app" >"$home/app.log" 2>&1 &
    pid=$!
    within 120 found || fail "no window appeared"
    # Slow builds (the sanitizer trees) take a while to lay the editor out in the window
    within 120 holdsTheEditor || fail "the window did not take the editor's size"
    # The editor (980 x 680) sits at the bottom of the window, inside equal side and bottom borders.
    border=$(( (WIDTH - 980) / 2 ))
    left=$(( X + border )) top=$(( Y + HEIGHT - border - 680 ))
}

# The colour on the screen at a point of the editor's design, which shows at its design size
pixel() { import -window root -crop "1x1+$(( left + $1 ))+$(( top + $2 ))" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }

# "Feuchter" shows selected: filled like the selected "Halten" above it
showsFeuchter() { [ "$(pixel 875 47)" = "$(pixel 585 14)" ]; }
showsFeuchterUnselected() { ! showsFeuchter; }

# Clicks "Feuchter" until it shows selected, so that the app has taken the click before it ends;
# the pointer then leaves it, which hovering tints. Clicking it again changes nothing. A window
# whose editor has not drawn itself yet shows one colour at both points, so the app first has to
# draw "Feuchter" unselected, as a fresh start has it.
clickFeuchter()
{
    within 120 showsFeuchterUnselected || fail "the editor did not draw itself"
    for _ in $(seq 12); do
        xdotool mousemove $(( left + 914 )) $(( top + 56 )) click 1 mousemove $(( left + 300 )) $(( top + 110 ))
        within 10 showsFeuchter && return 0
    done
    fail "the click on \"Feuchter\" does not show"
}

ended() { ! kill -0 "$pid" 2>/dev/null; }

# Clicks the window's close button until the app ends: a busy app that has just shown its window
# may not take the first click yet
closeTheWindow()
{
    for _ in $(seq 8); do
        xdotool mousemove $(( X + WIDTH - border - 12 )) $(( Y + border + 12 )) click 1
        within 15 ended && return 0
    done
    return 1
}

finish()
{
    case "$1" in
        close) closeTheWindow || true ;;
        SIGINT) kill -INT "$pid" ;;
        SIGTERM) kill -TERM "$pid" ;;
    esac
    within 120 ended || fail "$1 did not end the app"
    wait "$pid" || true
    pid=
}

savedValue() { grep -o "name=\"$1\" val=\"[0-9]*\"" "$home/.config/Tuutomat.settings" | grep -o '[0-9]*"$' | tr -d '"'; }

windowSize() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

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
    start; clickFeuchter; finish "$ending"
    first=$(savedState)
    start; finish "$ending"
    second=$(savedState)

    [ "$first" != none ] || fail "$ending: no state saved"
    [ "$first" != "$untouched" ] || fail "$ending: the change was not saved"
    [ "$second" = "$first" ] || fail "$ending: the state was not restored at the next start"
    echo "$ending: state kept"
done

rm -rf "$home/.config"
start
decoration=$(( WIDTH - 980 ))x$(( HEIGHT - 680 ))
# The app answers by fitting the window to the editor's aspect ratio, which 1300 x 940 is not,
# and records the editor's new size in its settings file a few seconds later
xdotool windowsize "$window" 1300 940
recorded()
{
    local width height
    width=$(savedValue editorWidth 2>/dev/null) height=$(savedValue editorHeight 2>/dev/null) || return 1
    [ -n "$width" ] && [ "$width" -gt 980 ] || return 1
    [ "$(windowSize)" = "$(( width + ${decoration%x*} ))x$(( height + ${decoration#*x} ))" ]
}
# The framework reads the display's events only when its connection has news, so an event that
# came in during one of its own requests waits in the queue until the next one comes. On a desktop
# the pointer soon brings one; here the pointer moves over the window while the test waits.
recordedWhileThePointerMoves()
{
    recorded && return 0
    xdotool mousemove $(( X + 40 + RANDOM % 20 )) $(( Y + 60 ))
    return 1
}
within 120 recordedWhileThePointerMoves || fail "the window resized to 1300x940 is at $(windowSize), its editor recorded at" \
    "$(savedValue editorWidth)x$(savedValue editorHeight) (window borders $decoration)"
resized=$(windowSize)
finish SIGTERM
start
opensResized() { [ "$(windowSize)" = "$resized" ]; }
within 120 opensResized || fail "opened at $(windowSize), not at the $resized it ended with"
finish SIGTERM
echo "window size kept: $resized"

# A size beyond the limits, as an edited or foreign file may hold, opens within them.
sed -i -e 's/name="editorWidth" val="[0-9]*"/name="editorWidth" val="99999"/' \
       -e 's/name="editorHeight" val="[0-9]*"/name="editorHeight" val="5"/' "$home/.config/Tuutomat.settings"
start
correctedSize() { [ "$(savedValue editorWidth)" != 99999 ]; }
within 120 correctedSize || fail "the app recorded no size in place of the oversized one"
finish SIGTERM
width=$(savedValue editorWidth) height=$(savedValue editorHeight)
[ "$width" -ge 735 ] && [ "$width" -le 1960 ] && [ $(( width * 680 - height * 980 )) -le 980 ] && [ $(( height * 980 - width * 680 )) -le 980 ] \
    || fail "an oversized size in the file opened at ${width}x$height"
echo "oversized size opened at ${width}x$height"
