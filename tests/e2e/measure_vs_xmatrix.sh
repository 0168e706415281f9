#!/usr/bin/env bash
# Measures the desktop program side by side with XScreenSaver's xmatrix (its rain phase,
# from the test-only package xscreensaver-data-extra), runs interleaved, each on its own
# Xvfb: client + X server CPU over 10 s after the ramp, passes per second (ours), resident
# memory and start to first glyph, then the ratios ours / xmatrix (min, median, max). With the
# measuring aid present_floor built (and MEASURE_FLOOR not 0) each round runs it too: the CPU
# of a pass's protocol and pixel traffic alone, the floor under ours, as a ratio to xmatrix.
# Usage: [MEASURE_MODE=saver|root|host] tests/e2e/measure_vs_xmatrix.sh [path/to/veltrane] [--size WxH]
#        [--runs N] [NAME=VALUE]...   (the modes in measure_lib.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/measure_lib.sh"
measure_args 3 "$@"
if [[ ! -x $XMATRIX ]]; then
  echo "xmatrix is not installed ($XMATRIX; package xscreensaver-data-extra): nothing to compare with"
  exit 0
fi
echo "$MEASURE_MODE mode at $size, veltrane ${settings[*]:-(defaults)}; after ${MEASURE_RAMP_S} s, over ${MEASURE_WINDOW_S} s; $runs interleaved runs"
echo "run  program   client_cpu_s  xserver_cpu_s  total_cpu_s  passes_per_s  rss_mb  pss_mb  first_glyph_ms  hide_ms"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
kinds=(veltrane xmatrix)
[[ ${MEASURE_FLOOR:-1} != 0 && -x $PRESENT_FLOOR ]] && kinds+=(floor)
for run in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    if [[ $kind == veltrane ]]; then line=$(measure_run veltrane "$size" "${settings[@]}")
    else line=$(measure_run "$kind" "$size"); fi
    read -r c x p r g h s <<<"$line"
    t=$(awk -v c="$c" -v x="$x" 'BEGIN { printf "%.2f", c + x }')
    printf "%3d  %-8s  %12s  %13s  %11s  %12s  %6s  %6s  %14s  %7s\n" "$run" "$kind" "$c" "$x" "$t" "$p" "$r" "$s" "$g" "$h"
    echo "$run $kind $t $r $g $p $h $s" >>"$results"
  done
done
# Ratios per run (ours / xmatrix of the same round), then their spread.
awk '
  { total[$1, $2] = $3; rss[$1, $2] = $4; glyph[$1, $2] = $5; rate[$1, $2] = $6; hide[$1, $2] = $7; pss[$1, $2] = $8
    n = ($1 > n ? $1 : n) }
  function spread(name, a, k,    i, j, t, out) {
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    out = (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    printf "%-28s min %7.3f  median %7.3f  max %7.3f\n", name, a[1], out, a[k]
  }
  END {
    for (i = 1; i <= n; ++i) {
      c[i] = total[i, "veltrane"] / total[i, "xmatrix"]
      if ((i, "floor") in total) { f[i] = total[i, "floor"] / total[i, "xmatrix"]; floors = i }
      m[i] = rss[i, "veltrane"] / rss[i, "xmatrix"]
      if (glyph[i, "xmatrix"] > 0 && glyph[i, "veltrane"] != "none") g[i] = glyph[i, "veltrane"] / glyph[i, "xmatrix"]
      p[i] = rate[i, "veltrane"]; r[i] = rss[i, "veltrane"]; s[i] = glyph[i, "veltrane"] + 0
      h[i] = hide[i, "veltrane"] + 0; q[i] = pss[i, "veltrane"]
    }
    print ""
    spread("whole-saver CPU ratio", c, n)
    if (floors == n) spread("floor CPU ratio", f, n)
    spread("resident memory ratio", m, n)
    spread("first glyph ratio", g, n)
    spread("veltrane passes per second", p, n)
    spread("veltrane resident MB", r, n)
    spread("veltrane proportional MB", q, n)
    spread("veltrane first glyph ms", s, n)
    spread("veltrane pointer to hidden ms", h, n)
  }' "$results"
