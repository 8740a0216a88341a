# A dummy JACK server for one test script, and the waits of such scripts, sourced by it after
# within.sh. The script keeps its own folder in $work and the processes to end in the array
# pids; start_jack_server adds the server to them, and stop_jack_server ends it.
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1

has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }
wait_for_port() { within 60 has_port "$1"; } # PORT
wait_for_line() { within 60 grep -qF "$1" "$2"; } # TEXT FILE

# Whether the server PID listens under the server's name: another test's server of the name
# answers too, and a second server of a name that is in use ends
serves() # PID
{
    local inode
    for inode in $(awk -v path="/dev/shm/jack_${JACK_DEFAULT_SERVER}_$(id -u)_0" \
                       '$NF == path && $4 == "00010000" { print $7 }' /proc/net/unix); do
        ls -l "/proc/$1/fd" 2>/dev/null | grep -qF "socket:[$inode]" && return 0
    done
    return 1
}
serves_or_ended() { serves "$1" || ! kill -0 "$1" 2>/dev/null; } # PID

# JACK keeps at most eight servers in its registry in /dev/shm, and frees the slot of a server
# that died without cleaning up only for a server of the same name: so the name is one of
# eight, the first not in use by a live server, and a run killed outright leaks no slot.
start_jack_server()
{
    local number pid
    # Synchronous, so that a client slowed by a busy machine delays the cycle rather than
    # letting its output slip into the next one
    for number in $(seq 8); do
        export JACK_DEFAULT_SERVER=tuutomat-test-$number
        jackd --no-realtime --sync --timeout 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
        pid=$!
        if within 60 serves_or_ended "$pid" && serves "$pid" && wait_for_port system:playback_1; then
            pids+=("$pid")
            jack_server_pid=$pid
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    return 1
}

# Ends the server (its clients first, as the caller's job). JACK's semaphore files in /dev/shm
# stay: they carry the server's name, and a server of that name that another test starts
# meanwhile uses them; removed under it, its clients wait for ever.
server_ended() { ! kill -0 "$jack_server_pid" 2>/dev/null; }
stop_jack_server()
{
    [ -n "${jack_server_pid:-}" ] || return 0
    kill "$jack_server_pid" 2>/dev/null || true
    within 10 server_ended || kill -KILL "$jack_server_pid" 2>/dev/null || true
    wait "$jack_server_pid" 2>/dev/null || true
    jack_server_pid=
}
