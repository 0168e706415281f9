#!/usr/bin/env bash
# Measures veltrane as a hack at the defaults on 1920x1080 Xvfb screens: the time from SIGTERM
# to the process's end (several runs), and the CPU of one hack over 10 s after the first 13 s,
# in a 1920x1080 host window (as hosts run it: the --window host, sized to the screen) and on
# the bare root window, side by side with the full-screen saver (/S), each on its own server
# in the same seconds.
# Usage: tests/e2e/measure_hack.sh [path/to/veltrane] [rounds]
set -euo pipefail
program=${1:-build/default/veltrane}
rounds=${2:-3}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; cat "$work"/*.log 2>/dev/null | grep -v QStandardPaths >&2 || true; rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
unset XSCREENSAVER_WINDOW

start_server() {  # sets `display` to the new server's
  local file="$work/display.$1"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$file" ]] && break; sleep 0.1; done
  display=":$(tr -d '\n' <"$file")"
}
start_server hack
hack_display=$display
start_server peer
peer_display=$display
start_server hosted
hosted_display=$display
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

echo "SIGTERM to exit, hack on the root window:"
for run in $(seq 10); do
  DISPLAY=$hack_display "$program" --root &
  vpid=$!
  sleep 3
  t0=$(date +%s%N)
  kill -TERM "$vpid"
  status=0
  wait "$vpid" || status=$?
  t1=$(date +%s%N)
  awk -v ns="$((t1 - t0))" -v r="$run" -v s="$status" 'BEGIN { printf "  run %d: %.1f ms, status %d\n", r, ns / 1e6, s }'
done

echo "CPU over 10 s after the first 13 s (hack in a host window, hack --root, full-screen /S; same seconds):"
for round in $(seq "$rounds"); do
  DISPLAY=$hosted_display "$program" --window 2>>"$work/hosted.log" &
  wpid=$!
  DISPLAY=$hack_display "$program" --root 2>>"$work/hack.log" &
  hpid=$!
  DISPLAY=$peer_display xdotool mousemove 500 500
  DISPLAY=$peer_display "$program" /S 2>>"$work/saver.log" &
  spid=$!
  for _ in $(seq 100); do
    host=$(DISPLAY=$hosted_display xdotool search --name '^veltrane$' 2>/dev/null | tail -1) && [[ -n $host ]] && break
    sleep 0.1
  done
  DISPLAY=$hosted_display xdotool windowsize "$host" 1920 1080
  sleep 13
  w0=$(cpu "$wpid") h0=$(cpu "$hpid") s0=$(cpu "$spid") p0=$(date +%s%N)
  sleep 10
  w1=$(cpu "$wpid") h1=$(cpu "$hpid") s1=$(cpu "$spid") p1=$(date +%s%N)
  kill -TERM "$wpid" "$hpid" "$spid"
  wait "$wpid" "$hpid" "$spid" || true
  awk -v w="$((w1 - w0))" -v h="$((h1 - h0))" -v s="$((s1 - s0))" -v hz="$hz" -v ns="$((p1 - p0))" -v r="$round" '
    function pct(t) { return 100 * t / hz / (ns / 1e9) }
    BEGIN {
      printf "  round %d over %.2f s: in a host %.2f s (%.1f %%), on the root %.2f s (%.1f %%), saver %.2f s (%.1f %%);", \
        r, ns / 1e9, w / hz, pct(w), h / hz, pct(h), s / hz, pct(s)
      printf " ratios to the saver %.2f and %.2f\n", (s > 0 ? w / s : 0), (s > 0 ? h / s : 0) }'
done
