# Sourced by the tests' scripts: waiting, with a bound, for a condition, never for a fixed time.

# Runs COMMAND ten times a second until it succeeds, for at most SECONDS; fails if it never did.
# The bounds are for hangs: they suit a sanitizer tree on a busy machine.
within() # SECONDS COMMAND...
{
    local end=$((SECONDS + $1)); shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
