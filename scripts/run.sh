#!/usr/bin/env bash
# Builds the standalone app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh app --target Tuutomat_Standalone
exec build/Tuutomat_artefacts/Release/Standalone/Tuutomat "$@"
