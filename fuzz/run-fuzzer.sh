#!/usr/bin/env bash
# Runs a libFuzzer target on a working copy of its seed corpus, so the sources stay untouched,
# with crash artefacts kept next to the corpus.
# Usage: run-fuzzer.sh FUZZER WORKDIR SEEDDIR [libFuzzer options]...
set -euo pipefail
fuzzer=$1 work=$2 seeds=$3
shift 3
mkdir -p "$work/corpus"
exec "$fuzzer" -print_final_stats=1 -timeout=10 -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds"
