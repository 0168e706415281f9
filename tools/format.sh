#!/bin/sh
# Formats every tracked C and C++ source with the tree's .clang-format;
# with --check, changes nothing and fails naming each file that is not formatted.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in $files; do
    if ! clang-format --style=file "$f" | cmp -s "$f" -; then
      echo "not formatted: $f (run tools/format.sh)" >&2
      bad=1
    fi
  done
  exit $bad
fi
# shellcheck disable=SC2086
clang-format --style=file -i $files
