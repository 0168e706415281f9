#!/usr/bin/env bash
# Measures veltrane where X is hostile: a host resized 20,000 times, giant hosts, another
# client's server grab, closed standard descriptors, a TCP display (no shared memory) and the
# bare root as the host. Each X server is an Xvfb of the script's own; a small Xlib client,
# built here, makes host windows, resizes, grabs and reads pixels (XGetImage, as xwd does: one
# `import` takes 50-80 ms, as long as what it would time).
# Usage: tests/e2e/measure_hostile.sh [path/to/veltrane] [rounds]
# MEASURE_CPUS (default 0,1) pins the script and all it starts.
set -euo pipefail
program=$(realpath "${1:-build/default/veltrane}")
rounds=${2:-3}
cpus=${MEASURE_CPUS:-0,1}
taskset -pc "$cpus" $$ >/dev/null
work=$(mktemp -d)
cleanup() {
  # What still runs of the script's own children (a program, a client), then the servers.
  local p
  for p in $(jobs -p); do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/runtime" && chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
unset XSCREENSAVER_WINDOW DISPLAY

head_rgb=0xD8FFE7 # the head shade of the default colour
host_rgb=0xFFFFFF # the host windows' background: the rain covers it

cat >"$work/client.c" <<'EOF'
/* client window W H | forget ID | heads X Y W H | wait-rain X Y W H MS
          | wait-moving X Y W H N MS | storm ID N W H PID | grab S */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *d;
static unsigned head, host;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
static void nap_ms(int ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}
/* The area's pixels as 0xRRGGBB, from the root (what is on screen). */
static unsigned *grab_area(int x, int y, int w, int h) {
  XImage *im = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!im) return NULL;
  unsigned *p = malloc(sizeof *p * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      p[r * w + c] = im->bits_per_pixel == 32 ? ((unsigned *)(im->data + r * im->bytes_per_line))[c] & 0xFFFFFF
                                              : (unsigned)XGetPixel(im, c, r) & 0xFFFFFF;
  XDestroyImage(im);
  return p;
}
static long count(const unsigned *p, long n, unsigned v) {
  long k = 0;
  for (long i = 0; i < n; ++i) k += p[i] == v;
  return k;
}
static long rss_kb(const char *pid, const char *field) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%s/status", pid);
  FILE *f = fopen(path, "r");
  long kb = 0;
  if (!f) return 0;
  while (fgets(line, sizeof line, f))
    if (!strncmp(line, field, strlen(field))) kb = atol(line + strlen(field));
  fclose(f);
  return kb;
}

int main(int argc, char **argv) {
  if (argc < 2 || !(d = XOpenDisplay(NULL))) return 2;
  head = strtoul(getenv("HEAD_RGB"), NULL, 0);
  host = strtoul(getenv("HOST_RGB"), NULL, 0);
  const char *m = argv[1];
  int x = argc > 5 ? atoi(argv[2]) : 0, y = argc > 5 ? atoi(argv[3]) : 0;
  int w = argc > 5 ? atoi(argv[4]) : 0, h = argc > 5 ? atoi(argv[5]) : 0;
  if (!strcmp(m, "window")) { /* kept after this client ends: the server runs with -noreset */
    XSetWindowAttributes a = {0};
    a.background_pixel = host;
    a.override_redirect = True;
    a.event_mask = StructureNotifyMask;
    Window win = XCreateWindow(d, DefaultRootWindow(d), 0, 0, atoi(argv[2]), atoi(argv[3]), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d, win);
    for (XEvent e;;) {
      XNextEvent(d, &e);
      if (e.type == MapNotify) break;
    }
    XSetCloseDownMode(d, RetainPermanent);
    printf("0x%lx\n", win);
  } else if (!strcmp(m, "heads")) { /* count and bounding box of the head pixels */
    unsigned *p = grab_area(x, y, w, h);
    long n = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int r = 0; p && r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (p[r * w + c] == head) {
          ++n;
          if (c < x0) x0 = c;
          if (c > x1) x1 = c;
          if (r < y0) y0 = r;
          if (r > y1) y1 = r;
        }
    printf("%ld %d %d %d %d\n", n, x0 + x, y0 + y, x1 + x, y1 + y);
  } else if (!strcmp(m, "wait-rain")) { /* milliseconds until a head shows, or exit 1 */
    double t0 = now_ms(), limit = atof(argv[6]);
    for (;;) {
      unsigned *p = grab_area(x, y, w, h);
      long n = p ? count(p, (long)w * h, head) : 0;
      free(p);
      if (n > 0) break;
      if (now_ms() - t0 > limit) return 1;
      nap_ms(10);
    }
    printf("%.0f\n", now_ms() - t0);
  } else if (!strcmp(m, "wait-moving")) { /* N changes between successive captures, or exit 1 */
    double t0 = now_ms(), limit = atof(argv[7]);
    unsigned *last = grab_area(x, y, w, h);
    for (int seen = 0; seen < atoi(argv[6]);) {
      nap_ms(10);
      unsigned *p = grab_area(x, y, w, h);
      if (p && last && memcmp(p, last, sizeof *p * w * h)) ++seen;
      free(last);
      last = p;
      if (now_ms() - t0 > limit) return 1;
    }
    free(last);
  } else if (!strcmp(m, "storm")) {
    /* storm ID N W H PID: N sizes as fast as they go, then W x H again. Prints VmRSS before,
       its peak (sampled) to 5 s after the last request, VmRSS then, the storm's own ms, and the
       ms from the last request until the rain moves again: the first capture that differs
       from the previous one, both without the host's background (the rain covers the host). */
    Window win = strtoul(argv[2], NULL, 0);
    int n = atoi(argv[3]);
    w = atoi(argv[4]), h = atoi(argv[5]);
    const char *pid = argv[6];
    long before = rss_kb(pid, "VmRSS:"), peak = before;
    double s0 = now_ms();
    for (int i = 0; i < n; ++i) {
      XResizeWindow(d, win, 100 + (i * 37) % (w - 100), 100 + (i * 53) % (h - 100));
      if (i % 250 == 0) {
        long r = rss_kb(pid, "VmRSS:");
        if (r > peak) peak = r;
      }
    }
    XResizeWindow(d, win, w, h);
    XSync(d, False);
    double t0 = now_ms(), moved = -1;
    unsigned *last = NULL;
    while (now_ms() - t0 < 5000) {
      long r = rss_kb(pid, "VmRSS:");
      if (r > peak) peak = r;
      if (moved < 0) {
        unsigned *p = grab_area(0, 0, w, h);
        double at = now_ms();
        if (p && count(p, (long)w * h, host) > 0) {
          free(p);
          p = NULL;
        }
        if (p && last && memcmp(p, last, sizeof *p * w * h)) moved = at - t0;
        free(last);
        last = p;
      }
      nap_ms(5);
    }
    free(last);
    printf("%ld %ld %ld %.0f %.1f\n", before, peak, rss_kb(pid, "VmRSS:"), t0 - s0, moved);
  } else if (!strcmp(m, "forget")) { /* forget ID: the window kept by "window" goes */
    XKillClient(d, strtoul(argv[2], NULL, 0));
    XSync(d, False);
  } else if (!strcmp(m, "grab")) { /* grab S: holds the server S seconds */
    XGrabServer(d);
    XSync(d, False);
    printf("grabbed\n");
    fflush(stdout);
    nap_ms(atoi(argv[2]) * 1000);
    XUngrabServer(d);
    XSync(d, False);
  }
  XCloseDisplay(d);
  return 0;
}
EOF
gcc -O2 -o "$work/client" "$work/client.c" -lX11
export HEAD_RGB=$head_rgb HOST_RGB=$host_rgb
client() { "$work/client" "$@"; }

# start_server NAME WxH [Xvfb options]: sets `display` (":N") to the new server's.
start_server() {
  local file="$work/display.$1" size=$2
  shift 2
  exec {fd}>"$file"
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -noreset "$@" >/dev/null 2>&1 &
  exec {fd}>&-
  for _ in $(seq 200); do [[ -s "$file" ]] && break; sleep 0.05; done
  [[ -s "$file" ]] || { echo "Xvfb $size did not start" >&2; exit 1; }
  display=":$(tr -d '\n' <"$file")"
}
status_kb() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }
# sleep_until T0 S: sleeps until S seconds after T0 (an $EPOCHREALTIME).
sleep_until() { sleep "$(awk -v a="$1" -v b="$EPOCHREALTIME" -v s="$2" 'BEGIN { s -= b - a; print (s > 0 ? s : 0) }')"; }
# sigterm PID: SIGTERM, then the ms until the process has ended into `elapsed`, how it ended
# into `ended` (a SIGKILL 10 s on stands for a hang).
sigterm() {
  local pid=$1 t0 status=0 first
  sleep 10 &
  local watchdog=$!
  t0=$EPOCHREALTIME
  kill -TERM "$pid"
  wait -n -p first "$pid" "$watchdog" || status=$?
  elapsed=$(ms_since "$t0")
  if [[ $first == "$watchdog" ]]; then
    kill -KILL "$pid"
    wait "$pid" || true
    ended=HUNG
  else
    kill "$watchdog"
    wait "$watchdog" || true
    case $status in 143) ended=SIGTERM ;; *) ended="status $status" ;; esac
  fi
}
# spread LABEL VALUE...: min / median / max of the numbers.
spread() {
  local label=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v l="$label" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "  %s: min %s / median %s / max %s (n=%d)\n", l, v[1], m, v[NR], NR }'
}
host=
forget_host() { if [[ -n $host ]]; then client forget "$host"; host=; fi; }
run_program() { "$program" "$@" 2>>"$work/program.log" & }

echo "program: $program"
echo "cpus: $cpus; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "1. Resize storm: 20000 sizes of an 800x600 host on a 1024x768 Xvfb (kB; ms); each round beside"
echo "   a calm run, the same steps with no sizes: what the rain takes as it ramps up, and the captures' pace"
start_server storm 1024x768
export DISPLAY=$display
# shellcheck disable=SC2034  # read through name references
{
  storm_before=() storm_peak=() storm_after=() storm_growth=() storm_moves=()
  calm_before=() calm_peak=() calm_after=() calm_growth=() calm_moves=()
}
record() { local -n list=${kind}_$1; list+=("$2"); }  # record WHAT VALUE, to the round's kind
for round in $(seq "$rounds"); do
  for kind in calm storm; do
    sizes=20000
    [[ $kind == calm ]] && sizes=0
    host=$(client window 800 600)
    run_program --window-id "$host"
    vpid=$!
    client wait-rain 0 0 800 600 20000 >/dev/null
    client wait-moving 0 0 800 600 5 20000
    read -r b p a storm_ms moved < <(client storm "$host" "$sizes" 800 600 "$vpid")
    printf '  round %d %s: VmRSS before %s, peak %s, 5 s after %s (%+d); %s sizes sent in %s ms; rain moves again %s ms after the last request\n' \
      "$round" "$kind" "$b" "$p" "$a" "$((a - b))" "$sizes" "$storm_ms" "$moved"
    record before "$b"
    record peak "$p"
    record after "$a"
    record growth "$((a - b))"
    record moves "$moved"
    sigterm "$vpid"
    forget_host
  done
done
for kind in storm calm; do
  for what in before peak after growth moves; do
    unit=kB
    [[ $what == moves ]] && unit=ms
    declare -n values=${kind}_$what
    spread "$kind $what ($unit)" "${values[@]}"
    unset -n values
  done
done

echo
echo "2. Giant hosts on a 1920x1080 Xvfb, 10 runs each (a screen-sized host beside them, one a round):"
echo "   VmRSS, VmHWM 10 s after the start (kB); SIGTERM to end (ms)"
start_server giant 1920x1080
export DISPLAY=$display
for size in 1920x1080 3840x2160 32767x32767; do
  rss=() hwm=() term=() shown=0 runs=10
  [[ $size == 1920x1080 ]] && runs=$rounds
  for run in $(seq "$runs"); do
    host=$(client window "${size%x*}" "${size#*x}")
    t0=$EPOCHREALTIME
    # The address space bounded as the e2e test does: a host that is not clipped fails
    # instead of taking gigabytes of a shared machine.
    prlimit --as=3000000000 -- "$program" --window-id "$host" 2>>"$work/program.log" &
    vpid=$!
    client wait-rain 0 0 1920 1080 20000 >/dev/null && shown=$((shown + 1))
    sleep_until "$t0" 10
    r=$(status_kb "$vpid" VmRSS) m=$(status_kb "$vpid" VmHWM)
    sigterm "$vpid"
    forget_host
    e=$elapsed
    printf '  %s run %d: VmRSS %s, VmHWM %s, SIGTERM to end %s ms (%s)\n' "$size" "$run" "$r" "$m" "$e" "$ended"
    rss+=("$r") hwm+=("$m") term+=("$e")
  done
  echo "  $size: rain shown in $shown of $runs runs"
  spread "$size VmRSS (kB)" "${rss[@]}"
  spread "$size VmHWM (kB)" "${hwm[@]}"
  spread "$size SIGTERM to end (ms)" "${term[@]}"
done
start_server uhd 3840x2160
export DISPLAY=$display
rss=() hwm=()
for round in $(seq "$rounds"); do
  xdotool mousemove 500 500
  t0=$EPOCHREALTIME
  run_program /S
  vpid=$!
  client wait-rain 0 0 3840 2160 20000 >/dev/null
  sleep_until "$t0" 10
  r=$(status_kb "$vpid" VmRSS) m=$(status_kb "$vpid" VmHWM)
  printf '  /S on 3840x2160 round %d: VmRSS %s, VmHWM %s\n' "$round" "$r" "$m"
  rss+=("$r") hwm+=("$m")
  sigterm "$vpid"
done
spread "/S 3840x2160 VmRSS (kB)" "${rss[@]}"
spread "/S 3840x2160 VmHWM (kB)" "${hwm[@]}"

echo
echo "3. SIGTERM to a --window-id hack (640x480 host, 800x600 Xvfb) while another client holds the server grabbed 5 s"
start_server grab 800x600
export DISPLAY=$display
term=()
for round in $(seq "$rounds"); do
  host=$(client window 640 480)
  run_program --window-id "$host"
  vpid=$!
  client wait-rain 0 0 640 480 20000 >/dev/null
  rm -f "$work/grab"
  client grab 5 >"$work/grab" &
  gpid=$!
  until grep -qs grabbed "$work/grab"; do sleep 0.01; done
  sigterm "$vpid"
    e=$elapsed
  wait "$gpid"
  forget_host
  printf '  round %d: SIGTERM to end %s ms (%s)\n' "$round" "$e" "$ended"
  term+=("$e")
done
spread "SIGTERM to end during the grab (ms)" "${term[@]}"

echo
echo "4. Closed descriptors, --window-id in a 400x300 host, 10 runs each: rain shown, SIGTERM ends it"
start_server closed 800x600
export DISPLAY=$display
for closing in '>&- 2>&-' '<&- >&- 2>&-'; do
  shown=0 ended_by=0 term=()
  for run in $(seq 10); do
    host=$(client window 400 300)
    if [[ $closing == '>&- 2>&-' ]]; then
      "$program" --window-id "$host" >&- 2>&- &
    else
      "$program" --window-id "$host" <&- >&- 2>&- &
    fi
    vpid=$!
    client wait-rain 0 0 400 300 20000 >/dev/null && shown=$((shown + 1))
    sigterm "$vpid"
    forget_host
    e=$elapsed
    [[ $ended == SIGTERM ]] && ended_by=$((ended_by + 1))
    term+=("$e")
  done
  echo "  $closing: rain shown in $shown of 10, ended by SIGTERM in $ended_by of 10"
  spread "$closing SIGTERM to end (ms)" "${term[@]}"
done

echo
echo "5. A TCP display (Xvfb -listen tcp, DISPLAY=127.0.0.1:N, 1024x600), 5 runs each: rain shown, notes on stderr"
start_server tcp 1024x600 -listen tcp
export DISPLAY=$display
tcp_display=127.0.0.1$display
for mode in /S --root --window-id; do
  shown=0 notes=()
  for run in $(seq 5); do
    args=("$mode") area=(0 0 1024 600)
    if [[ $mode == --window-id ]]; then
      host=$(client window 400 300)
      args+=("$host") area=(0 0 400 300)
    fi
    [[ $mode == /S ]] && xdotool mousemove 500 500
    DISPLAY=$tcp_display "$program" "${args[@]}" 2>"$work/tcp.log" &
    vpid=$!
    client wait-rain "${area[@]}" 20000 >/dev/null && shown=$((shown + 1))
    sigterm "$vpid"
    forget_host
    notes+=("$(wc -l <"$work/tcp.log")")
    note=$(head -1 "$work/tcp.log")
  done
  echo "  $mode: rain shown in $shown of 5; lines on stderr per run: ${notes[*]}; the line: $note"
done

echo
echo "6. --root on a bare 1920x1080 root: bounding box of the head pixels 5 s after the start"
start_server root 1920x1080
export DISPLAY=$display
for round in $(seq "$rounds"); do
  t0=$EPOCHREALTIME
  run_program --root
  vpid=$!
  client wait-rain 0 0 1920 1080 20000 >/dev/null
  sleep_until "$t0" 5
  read -r n x0 y0 x1 y1 < <(client heads 0 0 1920 1080)
  printf '  round %d: %s head pixels, x %s..%s, y %s..%s\n' "$round" "$n" "$x0" "$x1" "$y0" "$y1"
  sigterm "$vpid"
done

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
