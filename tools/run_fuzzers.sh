#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset on its seed corpus, sharing a time budget
# (60 s in all by default), and prints the executions of each. New inputs go to a temporary
# folder; a finding fails the run and is kept in build/fuzz/findings (make it a unit test).
# Usage: tools/run_fuzzers.sh [SECONDS_IN_ALL]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(build/fuzz/fuzz/*_fuzz)
seconds=$(( ${1:-60} / ${#targets[@]} ))
((seconds > 0)) || seconds=1
# In memory where possible: the store target saves a file (and fsyncs it) on every input.
base=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
work=$(mktemp -d "$base/veltrane-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The suppressions every sanitizer run uses (libraries' own leaks only).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  log="$work/$name/log"
  # The first folder receives new inputs; the seeds in the repository are only read.
  if TMPDIR="$work/$name" "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: $runs executions in ${seconds} s, no finding"
  else
    echo "fuzz $name: FINDING" >&2
    tail -n 40 "$log" >&2
    mkdir -p build/fuzz/findings && cp -r "$work/$name/artifacts/." build/fuzz/findings/ || true
    status=1
  fi
done
exit "$status"
