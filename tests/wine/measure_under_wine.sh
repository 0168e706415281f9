#!/usr/bin/env bash
# Measures the cross-built screen saver under Wine in Xvfb (not a test: it prints figures):
# the .scr's size, the time from start to the first frame on screen, the CPU it uses over
# 10 s of rain at the default settings, and the time from a pointer move to its hidden window.
#
#   measure_under_wine.sh BUILD_DIR [64]  (a Linux build that made tests/wine/windows/veltrane.scr,
#                                          or with 64 tests/wine/windows64/veltrane.scr, run by wine64)
set -euo pipefail
build=$(readlink -f "${1:?usage: $0 BUILD_DIR [64]}")
here=$(dirname "$(readlink -f "$0")")
windows=windows
export WINEARCH=win32
if [[ "${2:-}" == 64 ]]; then
  windows=windows64 WINEARCH=win64
  WINE=${WINE:-/usr/lib/wine/wine64}
fi
export SCR=$build/tests/wine/$windows/veltrane.scr HOST=$build/tests/wine/$windows/wine_host.exe
export CHECK=$build/tests/wine/screen_check STATE=$(mktemp -d /tmp/veltrane-measure.XXXXXX)
export WINE=${WINE:-$(command -v wine)} XVFB=${XVFB:-$(command -v Xvfb)} IMPORT=${IMPORT:-$(command -v import)}
export XDOTOOL=${XDOTOOL:-$(command -v xdotool)}
trap '"$here/wine_suite.sh" teardown >/dev/null 2>&1 || true; rm -rf "$STATE"' EXIT
"$here/wine_suite.sh" setup >/dev/null
source "$STATE/env"
export DISPLAY WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source=../support/expected_facts.sh
source "$here/../support/expected_facts.sh"
title=$(expected_fact window_title)

echo "veltrane.scr: $(stat -c %s "$SCR") bytes"
"$WINE" reg delete "HKCU\\$(expected_fact settings_key)" /f >/dev/null 2>&1 || true

# Start-up: from the launch until a screenshot shows the head shade (the screenshot itself
# takes some tens of milliseconds, so this is an upper bound).
"$XDOTOOL" mousemove 500 400
start_ns=$(date +%s%N)
"$WINE" "$SCR" /s >/dev/null 2>&1 &
saver=$!  # Wine's loader turns into the Windows process itself
for ((i = 0; i < 200; i++)); do
  "$IMPORT" -display "$DISPLAY" -window root "$STATE/first.png"
  if "$CHECK" rain "$STATE/first.png" 0 0 1024 768 6618880 0 1 >/dev/null; then
    echo "start to first frame on screen: $((($(date +%s%N) - start_ns) / 1000000)) ms (Wine start included)"
    break
  fi
done

# CPU over 10 s of rain, after the start-up ramp has begun.
sleep 2
pid=$saver
xvfb=$(cat "$STATE/xvfb.pid")
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
p0=$(ticks "$pid") x0=$(ticks "$xvfb") t0=$(date +%s%N)
sleep 10
p1=$(ticks "$pid") x1=$(ticks "$xvfb") t1=$(date +%s%N)
wall=$(((t1 - t0) / 1000000))
echo "CPU over ${wall} ms: saver $(((p1 - p0) * 100000 / hz / wall))% of one core, Xvfb $(((x1 - x0) * 100000 / hz / wall))%"
# Pointer move to hidden window: from the move until no viewable window has the saver's title.
"$XDOTOOL" mousemove 600 500
m0=$(date +%s%N)
for ((i = 0; i < 4000; i++)); do
  "$XDOTOOL" search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || break
done
echo "pointer move to hidden window: $((($(date +%s%N) - m0) / 1000000)) ms"
wait || true
