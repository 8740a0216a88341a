#!/bin/bash
# The renderer links none of the editor's code: no symbol that the editor's and the plug-in
# layer's objects in the shared-code archive define is defined in the renderer.
# Usage: links-no-editor.sh RENDERER ARCHIVE MEMBER...
set -euo pipefail
renderer=$(realpath "$1") archive=$(realpath "$2"); shift 2

defined() { nm --defined-only "$@" | awk 'NF == 3 && $2 ~ /[TDRB]/ { print $3 }' | sort -u; }

members=()
for source in "$@"; do members+=("$(basename "$source").o"); done

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
(cd "$work" && ar x "$archive" "${members[@]}")
shared=$(comm -12 <(cd "$work" && defined "${members[@]}") <(defined "$renderer"))

if [ -n "$shared" ]; then
    echo "the renderer links editor code:" >&2
    c++filt <<< "$shared" | head -20 >&2 || true
    exit 1
fi
