#!/usr/bin/env bash
# Measures the CPU of veltrane while nobody can see its rain, side by side with the same run
# seen: in each round, on 1920x1080 Xvfb screens of their own and in the same seconds, a hack
# in a screen-sized host window (seen), the same with its host unmapped, the saver /S (seen),
# /S wholly covered by another window, and /S on a display powered off (DPMS: Xvfb has none,
# so the preloaded stand-in of the e2e tests answers the program's DPMS questions). The hidden
# ones are hidden 3 s after their start; all are measured over the same window after the
# rain's start-up ramp. CPU is the program's (schedstat, ns) and its X server's (ticks), in
# milliseconds of CPU per second; passes per second from the pass log.
# Usage: tests/e2e/measure_unseen.sh [path/to/veltrane] [rounds]
set -euo pipefail
program=$(realpath "${1:-build/default/veltrane}")
rounds=${2:-5}
fake_dpms=$(dirname "$program")/tests/e2e/libfake_dpms.so
ramp_s=${MEASURE_RAMP_S:-13} window_s=${MEASURE_WINDOW_S:-10}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
cases=(hack_seen hack_unmapped saver_seen saver_covered saver_display_off)

client_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
server_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
passes() { awk '/^passes/ {p=$2} END {print p + 0}' "$1" 2>/dev/null || echo 0; }

start_server() {  # $1: case; sets server_pid and display
  local file="$work/$1/display"
  exec {fd}>"$file"
  Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -br -nolisten tcp -noreset >/dev/null 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  exec {fd}>&-
  for _ in $(seq 200); do [[ -s "$file" ]] && break; sleep 0.05; done
  display=":$(tr -d '\n' <"$file")"
}

host_window() {  # a black screen-sized window of xev's; prints its id once it is mapped
  xev -rv -event expose -geometry 1920x1080+0+0 -name host >"$1/xev" 2>&1 &
  pids+=($!)
  timeout 20 xdotool search --sync --onlyvisible --name '^host$' | head -1
}

run_round() {
  declare -A server client display host
  for c in "${cases[@]}"; do
    local dir="$work/$c"
    rm -rf "$dir" && mkdir -p "$dir/config" "$dir/runtime" && chmod 700 "$dir/runtime"
    start_server "$c"
    server[$c]=$server_pid display[$c]=$display
    (
      export DISPLAY=$display HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/runtime
      export VELTRANE_QT_PASS_LOG=$dir/passes
      unset XSCREENSAVER_WINDOW
      xdotool mousemove 10 10
      case $c in
        hack_*) exec "$program" --window-id "$(host_window "$dir")" ;;
        saver_display_off)
          echo on >"$dir/dpms"
          VELTRANE_FAKE_DPMS=$dir/dpms LD_PRELOAD=$fake_dpms exec "$program" /S ;;
        *) exec "$program" /S ;;
      esac
    ) &
    client[$c]=$!
    pids+=("${client[$c]}")
  done
  local started=$EPOCHREALTIME
  # Hidden once the rain runs: each program's pass log written (after its first hundred passes).
  for c in "${cases[@]}"; do
    timeout 20 bash -c 'until [[ -s $0 ]]; do sleep 0.05; done' "$work/$c/passes" || true
  done
  DISPLAY=${display[hack_unmapped]} xdotool search --name '^host$' windowunmap >/dev/null
  echo off >"$work/saver_display_off/dpms"
  DISPLAY=${display[saver_covered]} xev -event expose -geometry 1920x1080+0+0 -name cover >/dev/null 2>&1 &
  pids+=($!)
  # The measuring window starts when the ramp is over, counted from the start.
  sleep "$(awk -v a="$started" -v b="$EPOCHREALTIME" -v r="$ramp_s" 'BEGIN { r -= b - a; print (r > 0 ? r : 0) }')"
  declare -A c0 s0 p0
  for c in "${cases[@]}"; do
    c0[$c]=$(client_ns "${client[$c]}") s0[$c]=$(server_ticks "${server[$c]}") p0[$c]=$(passes "$work/$c/passes")
  done
  sleep "$window_s"
  for c in "${cases[@]}"; do
    local c1 s1 p1
    c1=$(client_ns "${client[$c]}") s1=$(server_ticks "${server[$c]}") p1=$(passes "$work/$c/passes")
    awk -v c="$c" -v cpu="$((c1 - c0[$c]))" -v srv="$((s1 - s0[$c]))" -v p="$((p1 - p0[$c]))" -v w="$window_s" \
      -v hz="$hz" 'BEGIN { printf "%s %.3f %.1f %.1f\n", c, cpu / 1e6 / w, srv * 1000 / hz / w, p / w }'
    kill "${client[$c]}" "${server[$c]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  pids=()
}

echo "case client_cpu_ms_per_s server_cpu_ms_per_s passes_per_s (the pass log counts in hundreds)"
for round in $(seq "$rounds"); do
  echo "round $round"
  run_round | tee -a "$work/all"
done
echo "summary: case client median (min-max) server median (min-max), ms of CPU per second"
for c in "${cases[@]}"; do
  client=$(awk -v c="$c" '$1 == c {print $2}' "$work/all" | sort -g | tr '\n' ' ')
  server=$(awk -v c="$c" '$1 == c {print $3}' "$work/all" | sort -g | tr '\n' ' ')
  awk -v c="$c" -v a="$client" -v b="$server" 'BEGIN {
    n = split(a, x, " "); split(b, y, " "); m = int((n + 1) / 2)
    printf "%-18s %8.3f (%.3f-%.3f) %7.1f (%.1f-%.1f)\n", c, x[m], x[1], x[n], y[m], y[1], y[n] }'
done
