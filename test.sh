#!/usr/bin/env bash
# Builds veltrane and runs every test through CTest, in the optimised preset and under
# AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# Installs missing Debian packages first. Every stage runs even when one before it failed, so
# one failure hides no other; the exit status is non-zero when any stage failed.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
preset_stage() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs" && ctest --preset "$1" -j "$jobs"
}
# The fuzz targets (clang, libFuzzer, ASan + UBSan), about a minute in all.
fuzz_stage() {
  cmake --preset fuzz && cmake --build --preset fuzz -j "$jobs" && tools/run_fuzzers.sh 60
}

failed=()
for stage in default asan fuzz; do
  echo "=== preset $stage ==="
  if [[ $stage == fuzz ]]; then fuzz_stage; else preset_stage "$stage"; fi || failed+=("$stage")
done

echo "=== summary ==="
for stage in default asan fuzz; do
  [[ " ${failed[*]} " == *" $stage "* ]] && echo "$stage: FAILED" || echo "$stage: passed"
done
((${#failed[@]} == 0)) || { echo "failed stages: ${failed[*]}" >&2; exit 1; }
