#!/usr/bin/env bash
# Builds veltrane and runs every test through CTest, in the optimised preset and under
# AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
for preset in default asan; do
  echo "=== preset $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (clang, libFuzzer, ASan + UBSan), about a minute in all.
echo "=== preset fuzz ==="
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
tools/run_fuzzers.sh 60
