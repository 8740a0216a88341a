#!/usr/bin/env bash
# The standalone app without a usable X display, with DISPLAY unset and with DISPLAY naming a
# server that is not there: one line on stderr that says so, and exit status 1.
# Usage: standalone-without-display.sh STANDALONE-APP
set -euo pipefail
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failures=0

expect_refusal() # DESCRIPTION ENV-ARGUMENTS...
{
    local what=$1 status=0; shift
    env "$@" HOME="$home" timeout 60 "$app" > "$home/out" 2> "$home/err" || status=$?
    if [ "$status" -eq 1 ] && [ "$(wc -l < "$home/err")" -eq 1 ] && grep -q "X display" "$home/err"; then
        echo "ok: $what: $(cat "$home/err")"
    else
        echo "FAILED: $what: exit status $status, stderr:"; cat "$home/err"
        failures=$((failures + 1))
    fi
}

# Without DISPLAY the framework opens :0, so that case holds only while no X server answers there
# (a desktop's, or one of another process on this machine, whose abstract socket a chroot shares)
serverAtZero() { [ -S /tmp/.X11-unix/X0 ] || grep -q '@/tmp/.X11-unix/X0$' /proc/net/unix; }
if serverAtZero; then
    echo "skipped: DISPLAY unset: an X server answers at :0, which the framework opens then"
else
    expect_refusal "DISPLAY unset" -u DISPLAY
fi
# A display over TCP, where X servers do not listen by default (so none that another test starts
# meanwhile answers): a port with no listener
number=50
while grep -qi ":$(printf '%04X' $((6000 + number))) 00000000:0000 0A" /proc/net/tcp; do number=$((number + 1)); done
expect_refusal "DISPLAY=127.0.0.1:$number without a server" DISPLAY="127.0.0.1:$number"

[ "$failures" -eq 0 ]
