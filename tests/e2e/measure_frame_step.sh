#!/usr/bin/env bash
# Measures the frame step inside the running program: veltrane /S on its own Xvfb, sampled by
# perf (software clock) over 10 s after the start-up ramp. Per pass: the program's CPU time,
# the part of it spent in the frame step (rain_step and what it calls), and the passes per
# second from the pass log. Several runs, then min / median / max of each figure.
# Usage: tests/e2e/measure_frame_step.sh [path/to/veltrane] [--size WxH] [--runs N] [NAME=VALUE]...
# Needs perf (Debian's linux-perf) and a binary with its symbols (any build of this tree).
# MEASURE_PERF_REPORT=FILE writes each run's flat profile (own samples per library and symbol) there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/measure_lib.sh"
measure_args 3 "$@"
if ! command -v perf >/dev/null; then
  echo "perf is not installed (package linux-perf): nothing measured"
  exit 0
fi
echo "veltrane /S at $size ${settings[*]:-(defaults)}: after ${MEASURE_RAMP_S} s, over ${MEASURE_WINDOW_S} s"
echo "run  passes_per_s  cpu_ms_per_pass  frame_step_share  frame_step_ms_per_pass"
results=$(mktemp)
trap 'rm -f "$results"' EXIT

one_run() {
  local work xpid pid
  open_run "$size"
  (
    export DISPLAY=":$(tr -d '\n' <"$work/display")" HOME="$work" DBUS_SESSION_BUS_ADDRESS=disabled:
    export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" VELTRANE_QT_PASS_LOG="$work/passes"
    if ((${#settings[@]} > 0)); then
      { echo "[$(expected_fact settings_key)]"; printf '%s\n' "${settings[@]}"; } >"$work/config/veltrane/registry.ini"
    fi
    xdotool mousemove 10 10
    "$VELTRANE" /S >/dev/null 2>&1 &
    pid=$!
    sleep "$MEASURE_RAMP_S"
    local c0 c1 p0 p1
    c0=$(cpu_ticks "$pid") p0=$(pass_log "$work/passes")
    perf record -q -e cpu-clock -F 1000 --call-graph dwarf,8192 -p "$pid" -o "$work/perf.data" -- sleep "$MEASURE_WINDOW_S" >/dev/null 2>&1
    c1=$(cpu_ticks "$pid") p1=$(pass_log "$work/passes")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [[ -n ${MEASURE_PERF_REPORT:-} ]]; then
      perf report -i "$work/perf.data" --no-children --stdio --sort dso,symbol -g none 2>/dev/null |
        grep -v '^#' | grep -v '^$' | head -60 >"$MEASURE_PERF_REPORT"
    fi
    # The share of samples with rain_step on the stack (children included).
    local share
    share=$(perf report -i "$work/perf.data" --children --stdio --sort symbol -g none 2>/dev/null |
      awk '$3 == "[.]" && $4 == "rain_step" && !done { gsub("%", "", $1); print $1 / 100; done = 1 }
           END { if (!done) print 0 }')
    awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v p0="$p0" -v p1="$p1" -v share="$share" 'BEGIN {
      split(p0, a, " "); split(p1, b, " "); passes = b[1] - a[1]
      if (passes <= 0) { print "- - - -"; exit }
      cpu_ms = c * 1000 / hz / passes
      printf "%.1f %.3f %.3f %.3f\n", passes * 1000 / (b[2] - a[2]), cpu_ms, share, cpu_ms * share }'
  )
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}

for run in $(seq "$runs"); do
  read -r rate cpu share step < <(one_run)
  printf "%3d  %12s  %15s  %16s  %22s\n" "$run" "$rate" "$cpu" "$share" "$step"
  echo "$rate $cpu $share $step" >>"$results"
done
awk '
  function spread(name, col,    i, j, t, a, k, mid) {
    k = 0
    for (i = 1; i <= n; ++i) if (v[i, col] != "-") a[++k] = v[i, col]
    if (k == 0) return
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    mid = (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    printf "%-24s min %8.3f  median %8.3f  max %8.3f\n", name, a[1], mid, a[k]
  }
  { ++n; for (c = 1; c <= 4; ++c) v[n, c] = $c }
  END {
    print ""
    spread("passes per second", 1)
    spread("CPU ms per pass", 2)
    spread("frame step share", 3)
    spread("frame step ms per pass", 4)
  }' "$results"
