#!/usr/bin/env bash
# The standalone app on a dummy JACK server (48 kHz, 256 samples): it has the MIDI input port
# Tuutomat:midi_in beside its two audio outputs, and notes played into that port sound at their
# own sample within the cycle, wherever in the cycle they sit. jack-midi-latency plays the notes
# and listens to the app, with clients of its own. Then, with no server running, the app says
# so in one line of stderr. The script leaves no server behind.
# Usage: standalone-on-jack.sh STANDALONE-APP JACK-MIDI-LATENCY   (under xvfb-run)
set -euo pipefail
. "$(dirname "$0")/../within.sh"
app=$1
probe=$2
work=$(mktemp -d)
pids=()
app_pid=

app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
end_app()
{
    [ -n "$app_pid" ] || return 0
    kill "$app_pid" 2>/dev/null || true
    within 30 app_ended || true
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

cleanup()
{
    end_app
    stop_jack_server
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../jack-server.sh"

failures=0
not() { ! "$@"; }
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

start_app()
{
    HOME=$work "$app" > "$work/app.out" 2> "$work/app.err" &
    app_pid=$!
}

# --- on a server: the ports, and notes through the MIDI port ---------------------------------
check "the dummy JACK server runs" start_jack_server
start_app
check "the app has its MIDI input" wait_for_port Tuutomat:midi_in
takes_midi() { jack_lsp -t | grep -A1 -x "$1" | grep -q "raw midi"; }
check "Tuutomat:midi_in takes MIDI" takes_midi Tuutomat:midi_in

plays_into_system() { [ "$(jack_lsp -c Tuutomat:out_ | grep -cE "^ +system:playback_[12]$")" -eq 2 ]; }
check "the outputs play into system:playback" within 60 plays_into_system

# Note-ons at the start, inside and at the end of the 256-sample cycle
if "$probe" Tuutomat 0 1 100 255 > "$work/latency" 2> "$work/probe.err"; then
    echo "ok: every note was heard"
else
    echo "FAILED: not every note was heard:"; cat "$work/latency" "$work/probe.err"
    failures=$((failures + 1))
fi
latencies=$(awk '{ print $3 }' "$work/latency" | sort -u)
check "every note sounds the same samples after its note-on (found: $(echo $latencies))" \
    test "$(echo "$latencies" | wc -l)" -eq 1
check "within the note-on's own cycle" test "${latencies:-256}" -ge 0 -a "${latencies:-256}" -lt 256
echo "[ figures  ] samples from a JACK note-on to its sound, by offset in the cycle:" $(awk '{ print $2 ":" $3 }' "$work/latency")

# Started again, from the settings that name JACK
end_app
start_app
check "started again, the app is on JACK again" wait_for_port Tuutomat:midi_in
end_app
server=$jack_server_pid
stop_jack_server
check "the server has ended" not kill -0 "$server" 2> /dev/null

# --- without a server: one line that says so ------------------------------------------------
# A name no test's server has, so that another copy of this script's server does not answer
JACK_DEFAULT_SERVER=tuutomat-test-none-$$ start_app
check "the app says that no JACK server runs" wait_for_line "no JACK server" "$work/app.err"
# The app has looked for a server through the framework's device type and its own by then
end_app
# (A sanitizer's report at the end, in the sanitizer trees, names the JACK library in its stacks)
jack_lines=$(sed '/^==[0-9]*==/,$d' "$work/app.err" | grep -ciE "jack|server" || true)
check "one line about JACK on stderr (found $jack_lines)" test "$jack_lines" -eq 1
[ "$jack_lines" -eq 1 ] || cat "$work/app.err"

[ "$failures" -eq 0 ]
