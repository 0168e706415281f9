#!/usr/bin/env bash
# Measures the desktop program on its own Xvfb after the start-up ramp (from about 13 s
# on, over 10 s): the CPU time of the program and of the X server, run-loop passes per
# second (counted by the Qt backend when VELTRANE_QT_PASS_LOG names a file), resident
# memory, and the time from start to the first glyph on screen.
# Usage: tests/e2e/measure_passes.sh [path/to/veltrane] [--size WxH] [--runs N] [NAME=VALUE]...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/measure_lib.sh"
measure_args 1 "$@"
echo "veltrane at $size ${settings[*]:-(defaults)}: after ${MEASURE_RAMP_S} s, over ${MEASURE_WINDOW_S} s"
echo "run  program_cpu_s  xserver_cpu_s  passes_per_s  rss_mb  first_glyph_ms  hide_ms  pss_mb"
for run in $(seq "$runs"); do
  read -r c x p r g h s < <(measure_run veltrane "$size" "${settings[@]}")
  printf "%3d  %13s  %13s  %12s  %6s  %14s  %7s  %6s\n" "$run" "$c" "$x" "$p" "$r" "$g" "$h" "$s"
done
