#!/usr/bin/env bash
# Builds everything and runs every test: the Release tree, then the ASan and the TSan tree. Runs
# every tree even when one fails, then names each failure; exits non-zero if there was any.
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

step "Release build" scripts/build.sh -j "$jobs" \
    && step "Release tests" ctest --test-dir build --output-on-failure -j "$jobs"
step "ASan tree" scripts/sanitize.sh asan
step "TSan tree" scripts/sanitize.sh tsan
[ "${TUUTOMAT_FRESH_MACHINE:-0}" != 1 ] || step "Fresh machine" scripts/fresh-machine-test.sh

echo
if [ ${#failures[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "all trees passed"
