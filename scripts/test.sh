#!/usr/bin/env bash
# Builds everything and runs every test: the Release tree, then the ASan and the TSan tree. Runs
# every tree even when one fails, then names each failure; exits non-zero if there was any.
# Usage: scripts/test.sh [release|asan|tsan|windows]...   (no argument: the first three)
#   windows  the Windows cross-build (scripts/build-windows.sh) and its tests under Wine
# Without a locale, as on a fresh machine: a test that needs one sets its own.
# TUUTOMAT_FRESH_MACHINE=1 adds scripts/fresh-machine-test.sh (root, network, a few minutes).
set -uo pipefail
cd "$(dirname "$0")/.."
unset LANG LANGUAGE
for variable in $(compgen -e); do
    case "$variable" in LC_*) unset "$variable" ;; esac
done

jobs=${TUUTOMAT_JOBS:-$(nproc)}
failures=()
step() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    echo "=== $what"
    "$@" || { failures+=("$what"); return 1; }
}

[ $# -gt 0 ] || set -- release asan tsan
for tree in "$@"; do
    case "$tree" in
        release) step "Release build" scripts/build.sh -j "$jobs" \
                     && step "Release tests" ctest --test-dir build --output-on-failure -j "$jobs" ;;
        asan) step "ASan tree" scripts/sanitize.sh asan ;;
        tsan) step "TSan tree" scripts/sanitize.sh tsan ;;
        windows) step "Windows build" scripts/build-windows.sh -j "$jobs" \
                     && step "Windows tests under Wine" ctest --test-dir build-windows --output-on-failure -j "$jobs" ;;
        *) echo "usage: scripts/test.sh [release|asan|tsan|windows]..." >&2; exit 2 ;;
    esac
done
[ "${TUUTOMAT_FRESH_MACHINE:-0}" != 1 ] || step "Fresh machine" scripts/fresh-machine-test.sh

echo
if [ ${#failures[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "all trees passed"
