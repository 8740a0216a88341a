#!/usr/bin/env bash
# An LV2 instance without an editor, in a host that shows nothing, holds no connection to the X
# server, so that the server going away leaves the host running and its result intact.
# Usage: x-display-test.sh FOLDER_WITH_TUUTOMAT.LV2 LV2_HOST
# LV2_HOST is the benchmark host (URI voices seconds repeats symbol=value...).
set -euo pipefail

folder=$(cd "$1" && pwd)
host=$2
uri=https://velmovoro.com/plugins/tuutomat
export LV2_PATH=$folder

command -v ss > /dev/null || { echo "skipped: ss (iproute2) is needed to see the X connections"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A server of our own, on the first free display number it finds
exec 3<> <(:)
Xvfb -displayfd 3 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
read -r -t 30 number <&3 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
exec 3<&-

# Eight endless notes for long enough that the server goes away while the host plays them
DISPLAY=:$number "$host" "$uri" 8 300 1 length=8 > "$work/host.log" 2>&1 &
player=$!
pids+=("$player")

# The instance is running once the plug-in's threads exist; its connection, if it kept one, is
# a socket whose peer is the server
x_connections()
{
    local inodes
    inodes=$(find "/proc/$player/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
    [ -n "$inodes" ] || { echo 0; return; }
    ss -xp 2>/dev/null | grep -F "pid=$xvfb," | awk '{ print $8 }' | grep -cxF "$inodes" || true
}
for _ in $(seq 300); do
    [ "$(ls "/proc/$player/task" 2>/dev/null | wc -l)" -gt 2 ] && break
    sleep 0.1
done
for _ in $(seq 100); do
    [ "$(x_connections)" -eq 0 ] && break
    sleep 0.1
done
held=$(x_connections)

kill "$xvfb"
status=0
wait "$player" || status=$?

if [ "$held" -ne 0 ] || [ "$status" -ne 0 ] || ! grep -q "^median" "$work/host.log"; then
    echo "FAILED: X connections held $held, host status $status; the host said:"
    cat "$work/host.log"
    exit 1
fi
echo "ok: no X connection without an editor, and the host outlived the X server"
