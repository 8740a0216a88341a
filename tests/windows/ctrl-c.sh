#!/usr/bin/env bash
# Ctrl+C (Wine turns SIGINT into the console's CTRL_C_EVENT) ends the Windows renderer with a
# failure and leaves no temporary file.
# Usage: ctrl-c.sh WORK_FOLDER EMULATOR... RENDERER
set -u
# Job control: the renderer gets a process group of its own, as at a terminal, and does not
# ignore SIGINT as a background job otherwise does
set -m
work=$(mktemp -d "$1/ctrl-c.XXXXXX"); shift
trap 'rm -rf "$work"' EXIT
"$@" --note C3 --hold 600 --rate 192000 --out "$work/long.wav" &
renderer=$!
# Until the temporary file exists, for at most a minute
for _ in $(seq 600); do
    compgen -G "$work/.long.wav.*.tmp" > /dev/null && break
    sleep 0.1
done
compgen -G "$work/.long.wav.*.tmp" > /dev/null || { echo "no temporary file appeared"; kill -- -"$renderer"; exit 1; }
kill -INT -- -"$renderer"
wait "$renderer"
status=$?
[ "$status" -ne 0 ] || { echo "the renderer exited 0 after Ctrl+C"; exit 1; }
left=$(ls -A "$work")
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
echo "ended with status $status, nothing left"
