#!/usr/bin/env bash
# Builds and runs the reliability trees next to the Release tree:
#   asan  build-asan/: the release's clang (14 on Debian 12, 19 on Debian 13), Debug at -O1 with
#         JUCE's assertions logged (each one fails its test), AddressSanitizer +
#         UndefinedBehaviorSanitizer without recovery, and libFuzzer instrumentation so the fuzz
#         targets link into the same tree. Runs the whole test suite and the fuzzers; the soak and
#         the render matrix play shorter there (their full length runs in the Release tree).
#   tsan  build-tsan/: the same clang, Debug at -O1, ThreadSanitizer; builds and runs only the
#         concurrency tests (labels "concurrency" and "editor-load").
# Usage: scripts/sanitize.sh [asan|tsan]...   (no argument: both)
# TUUTOMAT_JOBS sets the build and test parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/deps.sh" test
source "$root/scripts/llvm.sh"
llvm=$(llvm_version)
# The reports name functions and lines through the same LLVM's symbolizer
export PATH=/usr/lib/llvm-$llvm/bin:$PATH

jobs=${TUUTOMAT_JOBS:-$(nproc)}
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug
        -DCMAKE_C_COMPILER="clang-$llvm" -DCMAKE_CXX_COMPILER="clang++-$llvm"
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g -fno-omit-frame-pointer"
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g -fno-omit-frame-pointer"
        -DTUUTOMAT_BUILD_BENCHMARKS=OFF -DTUUTOMAT_FORMATS=Standalone)

export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1

configure()
{
    local dir=$1 flags=$2
    [ -f "$dir/CMakeCache.txt" ] && return
    cmake -S . -B "$dir" "${common[@]}" "${@:3}" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -DJUCE_LOG_ASSERTIONS=1 -DJUCE_DISABLE_JUCE_VERSION_PRINTING=1" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$flags"
}

run_asan()
{
    configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link -fsanitize-ignorelist=$root/tests/ubsan.ignorelist" \
        -DTUUTOMAT_FUZZ=ON -DTUUTOMAT_SOAK_SECONDS=60 -DTUUTOMAT_MATRIX_FULL=OFF
    cmake --build build-asan -j "$jobs"
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

run_tsan()
{
    configure build-tsan "-fsanitize=thread"
    cmake --build build-tsan -j "$jobs" --target tuutomat-reliability-tests tuutomat-reliability-editor-load
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L "^(concurrency|editor-load)$"
}

[ $# -gt 0 ] || set -- asan tsan
for tree in "$@"; do
    case "$tree" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        *) echo "usage: scripts/sanitize.sh [asan|tsan]..." >&2; exit 2 ;;
    esac
done
