#!/usr/bin/env bash
# Tuutomat added with add_subdirectory to a parent project that has fuzz/, tests/ and tools/
# folders of its own: it configures, leaves the parent's build type alone, builds no tests,
# benchmarks or fuzzers of its own, and offers the plug-in targets. Builds the engine only, to
# stay cheap; the plug-ins build from the same rules as at top level.
# Usage: subproject-test.sh TUUTOMAT_SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

build=$work/build
configured() { cmake -S "$here/parent" -B "$build" -G Ninja "-DTUUTOMAT_SOURCE=$1" > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; return 1; }; }
check "the parent configures with Tuutomat inside" configured "$1"

cached() { grep -E "^$1:" "$build/CMakeCache.txt" | cut -d= -f2-; }
check "the parent's build type stays unset (found '$(cached CMAKE_BUILD_TYPE)')" test -z "$(cached CMAKE_BUILD_TYPE)"
check "Tuutomat's tests are off" test "$(cached TUUTOMAT_BUILD_TESTS)" = OFF
check "Tuutomat's benchmarks are off" test "$(cached TUUTOMAT_BUILD_BENCHMARKS)" = OFF

targets=$(ninja -C "$build" -t targets all)
for target in Tuutomat_Standalone Tuutomat_VST3 Tuutomat_LV2 tuutomat-render parent-fuzz parent-tests parent-tools; do
    check "target $target" grep -q "^$target:" <<< "$targets"
done
check "no test or fuzz target of Tuutomat's" test -z "$(grep -E '^tuutomat-(.*tests|fuzz)' <<< "$targets")"
check "the engine builds" cmake --build "$build" --target tuut_engine > /dev/null

echo
[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "all subproject checks passed"
