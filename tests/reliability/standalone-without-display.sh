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

expect_refusal "DISPLAY unset" -u DISPLAY
# A display number no server uses, not even through an abstract socket (a server in a chroot)
number=100
while [ -e "/tmp/.X$number-lock" ] || grep -q "/tmp/.X11-unix/X$number\$" /proc/net/unix; do number=$((number + 1)); done
expect_refusal "DISPLAY=:$number without a server" DISPLAY=":$number"

[ "$failures" -eq 0 ]
