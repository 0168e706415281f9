#!/bin/sh
# Formats every tracked C and C++ source with the tree's .clang-format;
# with --check, changes nothing and fails naming each file that is not formatted.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  # One clang-format run over every file (a run per file costs ten times as long).
  # shellcheck disable=SC2086
  if out=$(clang-format --style=file --dry-run --Werror $files 2>&1); then exit 0; fi
  bad=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  if [ -z "$bad" ]; then
    printf '%s\n' "$out" >&2  # clang-format itself failed
    exit 1
  fi
  for f in $bad; do echo "not formatted: $f (run tools/format.sh)" >&2; done
  exit 1
fi
# shellcheck disable=SC2086
clang-format --style=file -i $files
