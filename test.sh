#!/usr/bin/env bash
# Builds veltrane and runs every test through CTest, in the optimised preset and under
# AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target for a bounded time;
# checks the formatting and runs clang-tidy over the sources the optimised build compiles.
# Installs missing Debian packages first. Every stage runs even when one before it failed, so
# one failure hides no other; the exit status is non-zero when any stage failed.
#
#   ./test.sh          everything (what CI runs)
#   ./test.sh --quick  configure, build and the unit tests of the optimised preset only
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
build_stage() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs"
}
preset_stage() {
  build_stage "$1" && ctest --preset "$1" -j "$jobs"
}
# The fuzz targets (clang, libFuzzer, ASan + UBSan), about a minute in all.
fuzz_stage() {
  build_stage fuzz && tools/run_fuzzers.sh 60
}
# clang-tidy over the optimised build's compile database; results are kept in the build
# folder, so a second run checks only what changed.
tidy_stage() {
  cmake --preset default >/dev/null && tools/tidy.py --build build/default --jobs "$jobs"
}

if [[ ${1:-} == --quick ]]; then
  build_stage default && ctest --preset default -L unit -j "$jobs"
  exit
fi

stages=(format default tidy asan fuzz)
failed=()
for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  case $stage in
    format) tools/format.sh --check ;;
    tidy) tidy_stage ;;
    fuzz) fuzz_stage ;;
    *) preset_stage "$stage" ;;
  esac || failed+=("$stage")
done

echo "=== summary ==="
for stage in "${stages[@]}"; do
  [[ " ${failed[*]} " == *" $stage "* ]] && echo "$stage: FAILED" || echo "$stage: passed"
done
((${#failed[@]} == 0)) || { echo "failed stages: ${failed[*]}" >&2; exit 1; }
