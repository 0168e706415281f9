# Shared by the measuring scripts: one run of a program on its own Xvfb with a black root,
# its figures taken after the rain's start-up ramp. Sourced, not run.
# MEASURE_MODE picks the run: saver (veltrane /S, xmatrix -root; the default), root (veltrane
# --root, xmatrix -root) or host (both as hacks in the same kind of host window, a black
# screen-sized window of xev's, veltrane --window-id and xmatrix -window-id; no first glyph,
# as the host draws first).

MEASURE_RAMP_S=${MEASURE_RAMP_S:-13}    # frames 1-600 ramp up: measure from here on
MEASURE_WINDOW_S=${MEASURE_WINDOW_S:-10}
XMATRIX=${XMATRIX:-/usr/libexec/xscreensaver/xmatrix}
# A desktop session has a message bus; without one Qt's accessibility starts one through
# X11 autolaunch (some 20 ms of start-up, and a daemon left running). 0: no bus.
MEASURE_SESSION_BUS=${MEASURE_SESSION_BUS:-1}
MEASURE_MODE=${MEASURE_MODE:-saver}
# shellcheck source=../support/expected_facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/expected_facts.sh"

# measure_args DEFAULT_RUNS [path/to/veltrane] [--size WxH] [--runs N] [NAME=VALUE]...: the
# scripts' common arguments, into VELTRANE, FIRST_GLYPH, size, runs and settings.
measure_args() {
  runs=$1
  shift
  VELTRANE=$(realpath "${1:-build/default/veltrane}")
  [[ $# -gt 0 ]] && shift
  size=1920x1080 settings=()
  while (($# > 0)); do
    case $1 in
      --size) size=$2; shift 2 ;;
      --runs) runs=$2; shift 2 ;;
      *) settings+=("$1"); shift ;;
    esac
  done
  FIRST_GLYPH=${FIRST_GLYPH:-$(dirname "$VELTRANE")/tests/e2e/first_glyph}
  PRESENT_FLOOR=${PRESENT_FLOOR:-$(dirname "$VELTRANE")/tests/e2e/present_floor}
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
# Milliseconds from a pointer move of 100 px until no window titled $1 is viewable any more.
hide_latency() {
  local t0 t1
  xdotool mousemove_relative 100 100
  t0=$(date +%s%N)
  for _ in $(seq 4000); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || break
  done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
pass_log() { cat "$1" 2>/dev/null | awk '{printf "%s ", $2}'; }  # "passes milliseconds"

# open_run SIZE: a folder of the run's own in `work` (config/veltrane, runtime) and an Xvfb of
# SIZE in `xpid`, its display number in $work/display once it listens.
open_run() {
  work=$(mktemp -d)
  mkdir -p "$work/config/veltrane" "$work/runtime" && chmod 700 "$work/runtime"
  exec {fd}>"$work/display"
  Xvfb -displayfd "$fd" -screen 0 "${1}x24" -br -nolisten tcp -noreset >/dev/null 2>&1 &
  xpid=$!
  exec {fd}>&-
  for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
}

# measure_run KIND SIZE [NAME=VALUE]...: KIND is veltrane (the program in $VELTRANE),
# xmatrix, or floor ($PRESENT_FLOOR with $MEASURE_FLOOR_ARGS: the protocol and pixel traffic
# of a pass with no rain worked out, in the same kind of window). Prints one line: client_cpu_s server_cpu_s passes_per_s rss_mb first_glyph_ms
# hide_ms pss_mb (passes_per_s and hide_ms, pointer move to hidden window, are "-" for
# xmatrix; hide_ms is "-" outside saver mode).
measure_run() {
  local kind=$1 size=$2
  shift 2
  local work xpid pid
  open_run "$size"
  local bus_pid=
  if [[ $MEASURE_SESSION_BUS == 1 ]] && command -v dbus-daemon >/dev/null; then
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog 2>/dev/null) || true
    export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$bus")
    bus_pid=$(sed -n 2p <<<"$bus")
  fi
  (
    export DISPLAY=":$(tr -d '\n' <"$work/display")" HOME="$work"
    export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" VELTRANE_QT_PASS_LOG="$work/passes"
    if (($# > 0)); then
      { echo "[$(expected_fact settings_key)]"; printf '%s\n' "$@"; } >"$work/config/veltrane/registry.ini"
    fi
    xdotool mousemove 10 10
    local peer=("$XMATRIX" -mode matrix -no-trace -no-knock-knock) command=("$VELTRANE" /S)
    local floor=("$PRESENT_FLOOR")
    read -r -a floor_args <<<"${MEASURE_FLOOR_ARGS:-}"
    floor+=("${floor_args[@]}")
    case $MEASURE_MODE in
      saver) peer+=(-root) ;;
      root) peer+=(-root) command=("$VELTRANE" --root) ;;
      host)
        # xev's window, reverse video: black, the screen's size, at the origin. Only its
        # exposures selected: with its default events it would redirect our window's map.
        xev -rv -event expose -geometry "${size}+0+0" -name host >"$work/xev" 2>&1 &
        local host=
        for _ in $(seq 200); do
          host=$(awk '/^Outer window is/ {sub(",", "", $4); print $4; exit}' "$work/xev")
          [[ -n $host ]] && break
          sleep 0.01
        done
        peer+=(-window-id "$host") command=("$VELTRANE" --window-id "$host") floor+=(--window-id "$host") ;;
    esac
    [[ $kind == xmatrix ]] && command=("${peer[@]}")
    [[ $kind == floor ]] && command=("${floor[@]}")
    "$FIRST_GLYPH" "$work/report" "${command[@]}" >/dev/null 2>&1 &
    local watcher=$!
    for _ in $(seq 200); do grep -q '^pid' "$work/report" 2>/dev/null && break; sleep 0.01; done
    pid=$(awk '/^pid/ {print $2}' "$work/report")
    sleep "$MEASURE_RAMP_S"
    local c0 x0 c1 x1 p0 p1 rss
    c0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$xpid") p0=$(pass_log "$work/passes")
    sleep "$MEASURE_WINDOW_S"
    c1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$xpid") p1=$(pass_log "$work/passes") rss=$(rss_kb "$pid")
    local pss hide=-
    pss=$(pss_kb "$pid")
    if [[ $kind != veltrane || $MEASURE_MODE != saver ]]; then kill "$pid"; else hide=$(hide_latency "$(expected_fact window_title)"); fi
    wait "$watcher" || true
    local glyph
    glyph=$(awk '/^first_glyph_ms/ {print $2}' "$work/report")
    [[ $MEASURE_MODE == host ]] && glyph=-  # the host's own drawing shows first
    awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v hz="$(getconf CLK_TCK)" -v p0="$p0" -v p1="$p1" \
      -v rss="$rss" -v pss="$pss" -v glyph="$glyph" -v kind="$kind" -v hide="$hide" 'BEGIN {
        split(p0, a, " "); split(p1, b, " ")
        rate = (kind == "xmatrix" || b[2] == a[2]) ? "-" : sprintf("%.1f", (b[1] - a[1]) * 1000 / (b[2] - a[2]))
        printf "%.2f %.2f %s %.1f %s %s %.1f\n", c / hz, x / hz, rate, rss / 1024, glyph, hide, pss / 1024 }'
  )
  if [[ -n $bus_pid ]]; then kill "$bus_pid" 2>/dev/null || true; fi
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
