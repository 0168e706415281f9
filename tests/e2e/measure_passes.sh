#!/usr/bin/env bash
# Measures the desktop program at the defaults on its own 1920x1080 Xvfb: run-loop passes
# per second (counted by the Qt backend when VELTRANE_QT_PASS_LOG names a file) and the CPU
# time of the program and of the X server over 10 seconds.
# Usage: tests/e2e/measure_passes.sh [path/to/veltrane]
set -euo pipefail
program=${1:-build/default/veltrane}
work=$(mktemp -d)
trap 'kill "$xpid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export VELTRANE_QT_PASS_LOG="$work/passes"
xdotool mousemove 500 500
"$program" /S &
vpid=$!
sleep 2  # past the start-up
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
c0=$(cpu "$vpid") x0=$(cpu "$xpid") p0=$(date +%s%N)
sleep 10
c1=$(cpu "$vpid") x1=$(cpu "$xpid") p1=$(date +%s%N)
xdotool key x
wait "$vpid" || true
hz=$(getconf CLK_TCK)
awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v hz="$hz" -v ns="$((p1 - p0))" 'BEGIN {
  printf "over %.2f s: program CPU %.2f s, X server CPU %.2f s\n", ns / 1e9, c / hz, x / hz }'
read -r _ passes <"$work/passes"
ms=$(awk '/milliseconds/ {print $2}' "$work/passes")
awk -v p="$passes" -v ms="$ms" 'BEGIN { printf "%d passes in %.2f s: %.1f passes per second\n", p, ms / 1000, p * 1000 / ms }'
