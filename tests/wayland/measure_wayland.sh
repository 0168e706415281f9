#!/usr/bin/env bash
# The full-screen saver natively on Wayland against the same saver through XWayland, side by
# side in one run, each under its own headless sway (pixman, no input devices) on one output:
# CPU of the program and the compositor (and Xwayland), passes per second (the backends' pass
# log), resident memory,
# and (natively) start to the first picture with rain in it. As root, sway, Xwayland and the
# program run as `nobody` (sway refuses root).
#   tests/wayland/measure_wayland.sh [path/to/veltrane] [--size WxH] [--runs N]
set -euo pipefail
source "$(dirname "$0")/../e2e/measure_lib.sh"
measure_args 3 "$@"
width=${size%x*} height=${size#*x}

as_user=()
owner=$(id -u)
if ((EUID == 0)); then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  owner=nobody
fi

# sway_run KIND: KIND is native or xwayland. Prints: program_cpu_s compositor_cpu_s xwayland_cpu_s
# passes_per_s rss_mb first_glyph_ms
sway_run() {
  local kind=$1 work sway_pid pid display xpid=
  work=$(mktemp -d)
  chmod 755 "$work"
  mkdir -p "$work/home/config" "$work/home/runtime" "$work/home/bin"
  chmod 700 "$work/home/runtime"
  cp "$VELTRANE" "$work/home/bin/veltrane"
  {
    [[ $kind == native ]] && echo "xwayland disable"
    echo "output HEADLESS-1 resolution ${width}x${height} position 0 0"
    echo "default_border none"
  } >"$work/home/sway.conf"
  [[ $EUID == 0 ]] && chown -R nobody:nogroup "$work/home"
  local env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/home/runtime"
    XDG_CONFIG_HOME="$work/home/config")
  "${env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    "${as_user[@]}" sway -c "$work/home/sway.conf" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 200); do
    display=$(cd "$work/home/runtime" && ls -1 wayland-? 2>/dev/null | head -1 || true)
    [[ -n $display ]] && break
    sleep 0.05
  done
  local run_env=("${env[@]}" VELTRANE_QT_PASS_LOG="$work/home/passes" VELTRANE_FIRST_GLYPH_LOG="$work/home/first")
  if [[ $kind == native ]]; then
    run_env+=(WAYLAND_DISPLAY="$display")
  else
    # sway starts Xwayland for the first X client; its display is in sway's environment.
    local sock
    sock=$(ls "$work/home/runtime"/sway-ipc.*.sock)
    "${env[@]}" "${as_user[@]}" swaymsg -s "$sock" exec 'echo $DISPLAY > $HOME/x-display' >/dev/null
    for _ in $(seq 200); do [[ -s $work/home/x-display ]] && break; sleep 0.05; done
    run_env+=(DISPLAY="$(cat "$work/home/x-display")")
  fi
  local start_ns
  start_ns=$(date +%s%N)
  "${run_env[@]}" "${as_user[@]}" "$work/home/bin/veltrane" /S >"$work/program.log" 2>&1 &
  pid=$!
  sleep "$MEASURE_RAMP_S"
  # wlroots starts Xwayland detached from sway: it is the one with this session's runtime folder.
  if [[ $kind == xwayland ]]; then
    for p in $(pgrep -x Xwayland); do
      tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$work/home/runtime" && xpid=$p
    done
  fi
  local p0 s0 x0=0 l0 p1 s1 x1=0 l1 rss
  p0=$(cpu_ticks "$pid") s0=$(cpu_ticks "$sway_pid") l0=$(pass_log "$work/home/passes")
  [[ -n $xpid ]] && x0=$(cpu_ticks "$xpid")
  sleep "$MEASURE_WINDOW_S"
  p1=$(cpu_ticks "$pid") s1=$(cpu_ticks "$sway_pid") l1=$(pass_log "$work/home/passes")
  [[ -n $xpid ]] && x1=$(cpu_ticks "$xpid")
  rss=$(rss_kb "$pid")
  local first=-
  if [[ -s $work/home/first ]]; then
    first=$(awk -v s="$start_ns" '{printf "%.1f", ($1 * 1e9 - s) / 1e6}' "$work/home/first")
  fi
  local hz
  hz=$(getconf CLK_TCK)
  read -r n0 m0 <<<"$l0"
  read -r n1 m1 <<<"$l1"
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v hz="$hz" -v n=$((n1 - n0)) -v m=$((m1 - m0)) \
    -v rss="$rss" -v first="$first" \
    'BEGIN { printf "%.2f %.2f %.2f %.1f %.1f %s\n", p / hz, s / hz, x / hz, (m > 0 ? n * 1000 / m : 0), rss / 1024, first }'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
  [[ -n ${MEASURE_KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"
}

echo "# ${size}, ${runs} runs of ${MEASURE_WINDOW_S} s after ${MEASURE_RAMP_S} s; CPU seconds in the window"
echo "# kind      program compositor xwayland passes/s rss_MB first_glyph_ms  total_cpu"
for run in $(seq "$runs"); do
  for kind in native xwayland; do
    line=$(sway_run "$kind")
    total=$(awk '{printf "%.2f", $1 + $2 + $3}' <<<"$line")
    printf "%-10s %s  %s\n" "$kind" "$line" "$total"
  done
done
