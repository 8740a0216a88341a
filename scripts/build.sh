#!/usr/bin/env bash
# Configures and builds the Release tree in build/.
# Usage: scripts/build.sh [app|all] [ARGUMENT...]   (the arguments go to `cmake --build`)
#   app   the packages the app needs; a tree made here leaves out the tests and benchmarks
#   all   the packages of the tests as well, and a tree with the tests and benchmarks (the default)
set -euo pipefail
cd "$(dirname "$0")/.."
what=all
case "${1:-}" in app|all) what=$1; shift ;; esac
if [ "$what" = app ]; then
    scripts/deps.sh app; extras=OFF
else
    scripts/deps.sh test; extras=ON
fi

if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTUUTOMAT_BUILD_TESTS=$extras -DTUUTOMAT_BUILD_BENCHMARKS=$extras
elif [ $extras = ON ] && ! grep -q '^TUUTOMAT_BUILD_TESTS:BOOL=ON$' build/CMakeCache.txt; then
    cmake -S . -B build -DTUUTOMAT_BUILD_TESTS=ON -DTUUTOMAT_BUILD_BENCHMARKS=ON
fi
cmake --build build "$@"
