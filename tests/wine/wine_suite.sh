#!/usr/bin/env bash
# End-to-end checks of veltrane.scr under Wine in Xvfb. One Xvfb and one Wine prefix serve
# the whole run: `setup` makes them, `teardown` removes them, every other command is one check.
#
#   wine_suite.sh setup | teardown | saver-rain | scaled-rain | pointer-exit | input-exit | password |
#                 preview | preview-command | preview-no-window | second-instance | stored-settings |
#                 config-dialog | colour-chooser | resources | installer | dialog-dpi |
#                 managed-saver | managed-config
#
# Environment (set by CTest): SCR, HOST (the test host .exe, of the same bitness), CHECK
# (screen_check), STATE (a folder for this run's state), NO_BUS (a D-Bus address nobody listens
# on), and WINE, XVFB, IMPORT, XDOTOOL (the programs; OPENBOX and XPROP for the checks under a
# window manager); WINEARCH (win32 or win64: the kind of prefix, and of SCR); for `resources`
# WRESTOOL and VERSION (the project's version), for `installer` INSTALLER (veltrane-setup.exe).
set -euo pipefail

: "${SCR:?}" "${HOST:?}" "${CHECK:?}" "${STATE:?}" "${WINE:?}" "${XVFB:?}" "${IMPORT:?}" "${XDOTOOL:?}" "${NO_BUS:?}"
export WINEARCH=${WINEARCH:-win32}
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=../support/expected_facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/expected_facts.sh"
TITLE=$(expected_fact window_title)
KEY="HKCU\\$(expected_fact settings_key)"
SHOTS="$STATE/shots"
# Wine, Xvfb and the tools write their settings and caches here, not into the user's home.
export HOME="$STATE/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
# Nothing of the caller's session: a runtime folder of this run, only the display of the
# suite's own Xvfb, and a session and system bus that cannot be reached.
export XDG_RUNTIME_DIR="$STATE/runtime"
export DBUS_SESSION_BUS_ADDRESS=$NO_BUS DBUS_SYSTEM_BUS_ADDRESS=$NO_BUS
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
# The saver forgets input for a while from the start of its run loop; a little more for the clock.
GRACE_MS=$(($(expected_fact grace_period_ms) + $(expected_fact grace_margin_ms)))

STARTED=()

fail() {
  echo "FAIL: $*" >&2
  # Nothing a failed check started may stay and disturb the checks after it.
  for p in "${STARTED[@]}"; do kill "$p" 2>/dev/null || true; done
  exit 1
}

load_state() {
  [[ -f "$STATE/env" ]] || fail "no Wine set-up (the wine_setup test did not run)"
  # shellcheck disable=SC1091
  source "$STATE/env"
  export DISPLAY WINEPREFIX
}

# Runs a Windows program in the background; its pid goes into the named variable.
start() {
  local var=$1
  shift
  "$WINE" "$@" >>"$STATE/wine.log" 2>&1 &
  printf -v "$var" '%s' "$!"
  STARTED+=("$!")
}

running() { kill -0 "$1" 2>/dev/null; }

# Waits up to $2 seconds for process $1 to end; its exit status goes into EXIT_STATUS.
wait_exit() {
  local pid=$1 limit=$2 waited=0
  while running "$pid"; do
    ((waited < limit * 10)) || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
  return 0
}

stop() {
  local pid=$1
  running "$pid" || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Prints the state of top-level window $1 as the test host sees it ("missing" when absent).
window_state() { "$WINE" "$HOST" state "$1" 2>/dev/null | tr -d '\r' || true; }

# Waits up to $2 seconds until window $1's state matches the pattern $3.
wait_window() {
  local title=$1 limit=$2 pattern=$3 s
  for ((i = 0; i < limit * 4; i++)); do
    s=$(window_state "$title")
    [[ $s =~ $pattern ]] && return 0
    sleep 0.25
  done
  echo "last state of $title: $s" >&2
  return 1
}

shot() {
  mkdir -p "$SHOTS"
  "$IMPORT" -display "$DISPLAY" -window root "$SHOTS/$1.png"
  echo "$SHOTS/$1.png"
}

# Runs the command (the arguments after $1) until it succeeds, for at most $1 seconds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits by the clock until more than $1 ms have passed since $2 (a now_ms value).
wait_past() {
  local ms=$1 since=$2
  while (($(now_ms) - since <= ms)); do sleep 0.05; done
}

# A screenshot named $1 passes the rain check with the remaining arguments (X Y W H COLOR
# BACKGROUND MIN_HEADS); LAST_SHOT names it, and SHOT_MS is a time after it was taken.
rain_shown() {
  local name=$1
  shift
  LAST_SHOT=$(shot "$name")
  SHOT_MS=$(now_ms)
  "$CHECK" rain "$LAST_SHOT" "$@" >"$STATE/check.log" 2>&1
}

# Waits up to $1 seconds for the rain check (arguments as rain_shown); RAIN_SEEN_MS is then
# the time of the shot that passed, which the run loop's start came before.
wait_rain() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  for (( ; ; )); do
    rain_shown "$@" && break
    ((SECONDS < end)) || {
      cat "$STATE/check.log" >&2
      return 1
    }
    sleep 0.2
  done
  RAIN_SEEN_MS=$SHOT_MS
}

# Waits until the screen has changed $2 times in a row, or process $1 has ended: the saver
# has drawn that many frames since the call, after any input sent before it.
frames_drawn() {
  local pid=$1 times=$2 seen=0 end=$((SECONDS + 30))
  mkdir -p "$SHOTS"
  "$IMPORT" -display "$DISPLAY" -window root "ppm:$SHOTS/frame-last.ppm"
  while ((seen < times)); do
    running "$pid" || return 0
    ((SECONDS < end)) || return 1
    "$IMPORT" -display "$DISPLAY" -window root "ppm:$SHOTS/frame-now.ppm"
    if ! cmp -s "$SHOTS/frame-last.ppm" "$SHOTS/frame-now.ppm"; then
      seen=$((seen + 1))
      mv "$SHOTS/frame-now.ppm" "$SHOTS/frame-last.ppm"
    fi
  done
}

# Whether window $1 is the foreground window and, when $2 is given, the control with id $2
# inside it has the keyboard focus.
has_focus() {
  local s
  s=$("$WINE" "$HOST" focus "$1" 2>/dev/null | tr -d '\r' || true)
  if (($# > 1)); then [[ $s == "foreground=1 focus=$2" ]]; else [[ $s == "foreground=1 focus="* ]]; fi
}

wait_focus() {
  wait_for 20 has_focus "$@" || {
    echo "focus: $("$WINE" "$HOST" focus "$1" 2>/dev/null | tr -d '\r')" >&2
    return 1
  }
}

# Sends the input (xdotool arguments after $1) that ends saver process $1, again while the
# saver still runs after it has drawn some frames: a key or click counts only as the first
# message of a pass, and one that arrives while a pass drains its queue is taken and
# forgotten (a loaded machine stretches that moment).
send_ending() {
  local pid=$1
  shift
  for attempt in 1 2 3; do
    running "$pid" || return 0
    "$XDOTOOL" "$@"
    ((attempt == 1)) || echo "note: the ending input was sent $attempt times" >&2
    wait_exit "$pid" 2 && return 0
    frames_drawn "$pid" 3 || return 1
  done
}

# Waits by the clock for $2 ms, failing as soon as process $1 ends.
stays_running() {
  local pid=$1 ms=$2 since
  since=$(now_ms)
  while (($(now_ms) - since <= ms)); do
    running "$pid" || return 1
    sleep 0.1
  done
}

cmd_setup() {
  # A set-up run again before its tear-down (ctest --repeat) ends the last one's server first.
  cmd_teardown
  rm -rf "$STATE"
  mkdir -p "$STATE" "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Xvfb picks a free display and tells it through fd 3.
  setsid "$XVFB" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$STATE/display" </dev/null >"$STATE/xvfb.log" 2>&1 &
  echo "$!" >"$STATE/xvfb.pid"
  for ((i = 0; i < 100; i++)); do
    [[ -s "$STATE/display" ]] && break
    sleep 0.1
  done
  [[ -s "$STATE/display" ]] || fail "Xvfb did not start: $(cat "$STATE/xvfb.log")"
  DISPLAY=":$(tr -d '\n' <"$STATE/display")"
  WINEPREFIX=$(mktemp -d /tmp/veltrane-wine.XXXXXX)
  export DISPLAY WINEPREFIX
  printf 'DISPLAY=%q\nWINEPREFIX=%q\n' "$DISPLAY" "$WINEPREFIX" >"$STATE/env"
  "$WINE" wineboot -i >>"$STATE/wine.log" 2>&1 || fail "wineboot failed: $(tail -5 "$STATE/wine.log")"
  # Wine places windows itself (Xvfb has no window manager), maximising included.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$STATE/wine.log" 2>&1
  # One Wine server for the whole run, so every start is quick.
  setsid "$(dirname "$(readlink -f "$WINE")")/wineserver" -p </dev/null >/dev/null 2>&1 || true
  "$WINE" "$HOST" state nothing >/dev/null 2>&1 || true  # a program of this bitness runs at all
  [[ "$(window_state nothing)" == missing ]] || fail "$WINEARCH programs do not run under $WINE (is wine32 or wine64 installed?)"
  echo "Wine ready on $DISPLAY, prefix $WINEPREFIX"
}

cmd_teardown() {
  if [[ -f "$STATE/env" ]]; then
    load_state
    "$(dirname "$(readlink -f "$WINE")")/wineserver" -k 2>/dev/null || true
    [[ "$WINEPREFIX" == /tmp/veltrane-wine.* ]] && rm -rf "$WINEPREFIX"
  fi
  if [[ -f "$STATE/xvfb.pid" ]]; then kill "$(cat "$STATE/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$STATE/env"
}

# The saver covers the screen with rain: head shades present, nothing the strips cannot hold.
cmd_saver_rain() {
  load_state
  "$XDOTOOL" mousemove 500 400
  start pid "$SCR" /s
  wait_window "$TITLE" 20 'visible=1 zoomed=1 iconic=0 topmost=1 rect=0,0,1024,768' || fail "no full-screen topmost saver window"
  wait_rain 30 saver-rain 0 0 1024 768 6618880 0 100 || fail "the screen is not the default rain"
  cat "$STATE/check.log"
  # The rain moves on.
  frames_drawn "$pid" 2 || fail "the rain does not move"
  running "$pid" || fail "the saver ended by itself"
  wait_past "$GRACE_MS" "$RAIN_SEEN_MS"
  "$XDOTOOL" mousemove 541 400
  wait_exit "$pid" 10 || fail "the saver did not end on a pointer move"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
}

# At 192 dots per inch (the desktop's LogPixels) the automatic glyph size is factor 2: every
# pixel of the rain is a whole 2 x 2 block in a strip colour.
cmd_scaled_rain() {
  load_state
  trap reset_dpi EXIT
  set_dpi 192
  "$XDOTOOL" mousemove 500 400
  start pid "$SCR" /s
  wait_window "$TITLE" 20 'visible=1 zoomed=1' || fail "no full-screen saver window"
  local png="" ok=0
  for ((i = 0; i < 40; i++)); do
    png=$(shot scaled-rain)
    if "$CHECK" rain "$png" 0 0 1024 768 6618880 0 400 >/dev/null; then
      ok=1
      break
    fi
    sleep 0.25
  done
  ((ok)) || fail "no rain of several heads: $("$CHECK" rain "$png" 0 0 1024 768 6618880 0 400)"
  "$CHECK" blocks "$png" 0 0 1024 768 2 || fail "the glyphs are not drawn at factor 2"
  "$CHECK" blocks "$png" 0 0 1024 768 4 >/dev/null && fail "the glyphs are drawn larger than factor 2"
  "$XDOTOOL" mousemove 541 400
  wait_exit "$pid" 10 || fail "the saver did not end on a pointer move"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
}

# 40 pixels on each axis is not a move; 41 on one axis is.
cmd_pointer_exit() {
  load_state
  "$XDOTOOL" mousemove 300 300
  start pid "$SCR" /S
  wait_window "$TITLE" 20 'visible=1' || fail "no saver window"
  wait_rain 30 pointer-exit 0 0 1024 768 6618880 0 1 || fail "no rain"
  wait_past "$GRACE_MS" "$RAIN_SEEN_MS"
  "$XDOTOOL" mousemove 340 340
  frames_drawn "$pid" 3 || fail "the rain stopped"
  running "$pid" || fail "a move of 40 pixels on each axis ended the saver"
  "$XDOTOOL" mousemove 340 259
  wait_exit "$pid" 10 || fail "a move of 41 pixels did not end the saver"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  [[ "$(window_state "$TITLE")" == missing ]] || fail "the saver window outlived the saver"
}

# After the grace period a key press ends the saver, and so does a left click; a right or a
# middle click does not.
cmd_input_exit() {
  load_state
  "$XDOTOOL" mousemove 500 400
  start pid "$SCR" /s
  wait_window "$TITLE" 20 'visible=1' || fail "no saver window"
  wait_rain 30 input-exit 0 0 1024 768 6618880 0 1 || fail "no rain"
  wait_focus "$TITLE" || fail "the saver window does not have the keyboard"
  wait_past "$GRACE_MS" "$RAIN_SEEN_MS"
  # A key ends the saver when it is the first message of a pass: let the saver take the
  # messages of its activation first.
  frames_drawn "$pid" 3 || fail "the rain stopped"
  send_ending "$pid" key a
  wait_exit "$pid" 10 ||
    fail "a key press did not end the saver (focus: $("$WINE" "$HOST" focus "$TITLE" 2>/dev/null | tr -d '\r'))"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"

  start pid "$SCR" /s
  wait_window "$TITLE" 20 'visible=1' || fail "no saver window"
  wait_rain 30 input-exit-clicks 0 0 1024 768 6618880 0 1 || fail "no rain"
  wait_past "$GRACE_MS" "$RAIN_SEEN_MS"
  "$XDOTOOL" click 3
  frames_drawn "$pid" 3 || fail "the rain stopped"
  "$XDOTOOL" click 2
  frames_drawn "$pid" 3 || fail "the rain stopped"
  running "$pid" || fail "a right or middle click ended the saver"
  send_ending "$pid" click 1
  wait_exit "$pid" 10 || fail "a left click did not end the saver"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
}

# /A: the one message box, no saver window, and the program ends once it is confirmed.
cmd_password() {
  load_state
  start pid "$SCR" /a
  wait_window veltrane 20 'visible=1' || fail "no message box titled veltrane"
  local texts
  texts=$("$WINE" "$HOST" texts veltrane 2>/dev/null | tr -d '\r')
  [[ "$texts" == *"Screensaver: for Windows 95 password change is not available."* ]] ||
    fail "the message box says: $texts"
  [[ "$(window_state "$TITLE")" == missing ]] || fail "a saver window was opened"
  "$WINE" "$HOST" post veltrane 273 1 >/dev/null 2>&1  # WM_COMMAND IDOK
  wait_exit "$pid" 10 || fail "the program did not end after OK"
  ((EXIT_STATUS == 2)) || fail "exit status $EXIT_STATUS, not the refusal's 2"
}

# Starts the test host (its preview area's handle goes into PREVIEW_HANDLE) and then the saver
# with /p and that handle. The host runs $1 seconds and hides its area after $2 ms (-1: never).
start_preview() {
  local handle_file="$STATE/preview-handle"
  rm -f "$handle_file"
  "$XDOTOOL" mousemove 900 700
  start host "$HOST" preview "$(winepath_of "$handle_file")" "$1" "$2"
  wait_for 30 test -s "$handle_file" || fail "the test host did not start"
  PREVIEW_HANDLE=$(tr -d '\r\n' <"$handle_file")
  start pid "$SCR" /p "$PREVIEW_HANDLE"
}

# The preview window as the host sees it: a window inside the host window, with its title.
preview_window() {
  "$WINE" "$HOST" texts "veltrane test host" 2>/dev/null | tr -d '\r' | grep "|$TITLE|" | cut -d'|' -f2- || true
}

wait_preview() {
  local s
  for ((i = 0; i < 80; i++)); do
    s=$(preview_window)
    [[ "$s" == "$1" ]] && return 0
    sleep 0.25
  done
  echo "preview window: ${s:-none}" >&2
  return 1
}

# /P: the preview is a child of the host's preview area and fills it (the area is at (240, 190),
# 152 x 112 on screen); hiding the area ends it.
cmd_preview() {
  load_state
  start_preview 40 12000
  wait_preview "$TITLE|visible=1 enabled=1 rect=240,190,392,302" || fail "no preview window filling the host's preview area"
  [[ "$(window_state "$TITLE")" == missing ]] || fail "the preview is a top-level window"
  stays_running "$pid" 1000 || fail "the preview ended early"
  # Wine shows no drawing of a child window whose parent belongs to another process, so the
  # picture is not checked here; the full-screen checks cover the drawing path.
  "$CHECK" uniform "$(shot preview)" 200 150 400 40 808080 || fail "something was drawn over the host window"
  wait_exit "$pid" 30 || fail "the preview did not end when its area was hidden"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  running "$host" || fail "the host ended before the preview"
  stop "$host"
}

# A command sent to the preview window ends the process at once, during the grace period too.
cmd_preview_command() {
  load_state
  start_preview 20 -1
  wait_preview "$TITLE|visible=1 enabled=1 rect=240,190,392,302" || fail "no preview window"
  "$WINE" "$HOST" send "veltrane test host" "$TITLE" 273 >/dev/null 2>&1  # WM_COMMAND
  wait_exit "$pid" 5 || fail "a WM_COMMAND sent to the preview window did not end it"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  [[ -z "$(preview_window)" ]] || fail "the preview window outlived its process"
  stop "$host"
}

# /P with a number that is no window: no window at all, and a quiet end.
cmd_preview_no_window() {
  load_state
  start pid "$SCR" /p 987654
  wait_exit "$pid" 15 || fail "the program did not end"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  [[ "$(window_state "$TITLE")" == missing ]] || fail "a saver window was opened"
  [[ "$(window_state veltrane)" == missing ]] || fail "a message box was shown"
}

# A second start raises the first saver (minimised here) and ends at once.
cmd_second_instance() {
  load_state
  "$XDOTOOL" mousemove 500 400
  start first "$SCR" /s
  wait_window "$TITLE" 20 'zoomed=1' || fail "no saver window"
  "$WINE" "$HOST" minimize "$TITLE" >/dev/null 2>&1 || fail "cannot minimise the saver window"
  wait_window "$TITLE" 10 'iconic=1' || fail "the saver window did not minimise"
  local t0=$SECONDS
  start second "$SCR" /s
  wait_exit "$second" 15 || fail "the second instance did not end"
  ((EXIT_STATUS == 0)) || fail "second instance exit status $EXIT_STATUS"
  ((SECONDS - t0 < 10)) || fail "the second instance took $((SECONDS - t0)) s"
  running "$first" || fail "the first instance ended"
  wait_window "$TITLE" 10 'visible=1 zoomed=1 iconic=0' || fail "the first saver window was not shown maximised"
  "$XDOTOOL" mousemove 600 500
  wait_exit "$first" 10 || fail "the first saver did not end on a pointer move"
}

# Values stored in the registry shape the rain: a red glyph colour on dark blue, and a time
# limit that ends the saver without any input.
cmd_stored_settings() {
  load_state
  "$WINE" reg add "$KEY" /v lines_color /t REG_SZ /d 255 /f >/dev/null 2>&1
  "$WINE" reg add "$KEY" /v lines_background /t REG_SZ /d 8388608 /f >/dev/null 2>&1
  "$WINE" reg add "$KEY" /v lines_timeout /t REG_SZ /d 4 /f >/dev/null 2>&1
  "$XDOTOOL" mousemove 500 400
  local t0=$SECONDS
  start pid "$SCR" /s
  wait_window "$TITLE" 20 'visible=1' || fail "no saver window"
  wait_rain 30 stored-settings 0 0 1024 768 255 8388608 50 || fail "the screen is not red rain on dark blue"
  wait_exit "$pid" 30 || fail "the time limit did not end the saver"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  ((SECONDS - t0 >= 4)) || fail "the saver ended before its time limit"
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
}

DIALOG="Orvellan - settings"

# The text of control $1 of the settings dialog.
dialog_text() { "$WINE" "$HOST" texts "$DIALOG" 2>/dev/null | tr -d '\r' | awk -F'|' -v id="$1" '$1 == id { print $2 }'; }

wait_dialog_text() {
  local s
  for ((i = 0; i < 40; i++)); do
    s=$(dialog_text "$1")
    [[ "$s" == "$2" ]] && return 0
    sleep 0.25
  done
  echo "control $1 shows [$s]" >&2
  return 1
}

# /C: the dialog above the full-screen rain; the keyboard moves a scroll bar, Apply stores
# all sixteen values, pointer moves do not end it, Escape (Exit) does.
cmd_config_dialog() {
  load_state
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
  "$XDOTOOL" mousemove 100 100
  start pid "$SCR" /c
  wait_window "$DIALOG" 20 'visible=1 zoomed=0 iconic=0 topmost=1' || fail "no settings dialog"
  wait_window "$TITLE" 5 'visible=1 zoomed=1' || fail "no full-screen rain under the dialog"
  wait_dialog_text 1009 50 || fail "the column count is not shown"
  [[ "$(dialog_text 1010)" == "20/1" ]] || fail "the speeds are not shown"
  [[ "$(dialog_text 1026)" == "Automatic" ]] || fail "the size list does not show the automatic size"
  wait_rain 30 config-dialog 0 0 300 768 6618880 0 20 || fail "no rain beside the dialog"
  # The keyboard follows the pointer: over the dialog.
  "$XDOTOOL" mousemove 400 400
  # Exit has the focus: Tab to the first scroll bar (the column count), one step right, then
  # back past Exit and the disabled Revert to Apply, and press it; each key once the focus
  # is where the one before put it.
  wait_focus "$DIALOG" 2 || fail "the keyboard is not on Exit"
  "$XDOTOOL" key Tab
  wait_focus "$DIALOG" 1008 || fail "Tab did not move to the column count"
  "$XDOTOOL" key Right
  wait_dialog_text 1009 51 || fail "the arrow key did not move the column count"
  "$XDOTOOL" key shift+Tab
  wait_focus "$DIALOG" 2 || fail "shift+Tab did not go back to Exit"
  "$XDOTOOL" key shift+Tab
  wait_focus "$DIALOG" 1 || fail "shift+Tab did not go past the disabled Revert to Apply"
  "$XDOTOOL" key space
  local stored=""
  for ((i = 0; i < 20; i++)); do
    stored=$("$WINE" reg query "$KEY" 2>/dev/null | tr -d '\r')
    [[ "$stored" == *lines_cnt*51* ]] && break
    sleep 0.25
  done
  [[ "$stored" =~ lines_cnt[[:space:]]+REG_SZ[[:space:]]+51 ]] || fail "Apply did not store lines_cnt 51: $stored"
  for value in lines_cnt lines_len_hi lines_len_low lines_speed lines_speed_low lines_bold lines_changing lines_grid \
    lines_fbold lines_fchanging lines_multimon lines_font lines_color lines_background lines_timeout lines_scale; do
    [[ "$stored" =~ $value[[:space:]]+REG_SZ ]] || fail "$value was not stored as a string"
  done
  [[ "$stored" =~ lines_color[[:space:]]+REG_SZ[[:space:]]+6618880 ]] || fail "the glyph colour was stored wrongly"
  running "$pid" || fail "the dialog ended"
  wait_focus "$DIALOG" || fail "the dialog lost the keyboard"
  "$XDOTOOL" key Escape
  wait_exit "$pid" 10 || fail "Escape (Exit) did not end the program"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
}

# The centre of control $1 of the settings dialog on screen, as "X Y".
dialog_control_centre() {
  "$WINE" "$HOST" texts "$DIALOG" 2>/dev/null | tr -d '\r' | awk -F'|' -v id="$1" '$1 == id {
    split($3, parts, "rect="); split(parts[2], r, ","); print int((r[1] + r[3]) / 2), int((r[2] + r[4]) / 2) }'
}

# A click on the glyph colour swatch opens the system's colour chooser over the dialog;
# cancelling it leaves the dialog running.
cmd_colour_chooser() {
  load_state
  "$XDOTOOL" mousemove 100 100
  start pid "$SCR" /c
  wait_window "$DIALOG" 20 'visible=1' || fail "no settings dialog"
  wait_dialog_text 1009 50 || fail "the dialog did not fill its controls"
  local centre
  centre=$(dialog_control_centre 1021)
  [[ -n "$centre" ]] || fail "no colour swatch"
  # shellcheck disable=SC2086
  "$XDOTOOL" mousemove $centre click 1
  wait_window Color 20 'visible=1' || fail "the colour chooser did not open"
  wait_focus Color || fail "the colour chooser does not have the keyboard"
  "$XDOTOOL" key Escape
  wait_window Color 20 'missing' || fail "the colour chooser did not close"
  running "$pid" || fail "cancelling the colour chooser ended the program"
  wait_window "$DIALOG" 10 'visible=1' || fail "the dialog went away"
  wait_focus "$DIALOG" || fail "the dialog did not get the keyboard back"
  "$XDOTOOL" key Escape
  wait_exit "$pid" 10 || fail "Escape (Exit) did not end the program"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
}

# A Unix path as the Windows programs see it.
winepath_of() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Runs the command "$@" every quarter of a second until it succeeds, for up to $1 seconds.
poll_until() {
  local limit=$1
  shift
  for ((i = 0; i < limit * 4; i++)); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

# The data of registry value $2 under key $1 ("" when missing).
reg_value() {
  "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name {
    sub(/^[[:space:]]*[^[:space:]]+[[:space:]]+REG_[A-Z_]+[[:space:]]*/, ""); print }'
}

# "MACHINE MAGIC SUBSYSTEM" from the PE header of file $1: 014c/8664, 010b (PE32)/020b (PE32+), 2 (GUI).
pe_kind() {
  local offset
  offset=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  [[ "$(od -An -tx1 -j "$offset" -N 4 "$1" | tr -d ' ')" == 50450000 ]] || return 1
  echo "$(od -An -tx2 -j $((offset + 4)) -N 2 "$1" | tr -d ' ') $(od -An -tx2 -j $((offset + 24)) -N 2 "$1" | tr -d ' ')" \
    "$(od -An -tu2 -j $((offset + 24 + 68)) -N 2 "$1" | tr -d ' ')"
}

# The program as Windows sees the file: its kind, the name the screen-saver list shows (string
# 1), the version block with the project's version, and the manifest's DPI awareness and
# common controls, read raw and as the loader reads it (Wine itself treats every program as
# DPI-aware, so running the program cannot show that the manifest works).
cmd_resources() {
  load_state
  : "${WRESTOOL:?}" "${VERSION:?}"
  local kind
  kind=$(pe_kind "$SCR") || fail "not a PE file"
  case "$WINEARCH" in
    win32) [[ "$kind" == "014c 010b 2" ]] || fail "not a 32-bit GUI program: $kind" ;;
    win64) [[ "$kind" == "8664 020b 2" ]] || fail "not a 64-bit (PE32+) GUI program: $kind" ;;
  esac
  local listing
  listing=$("$WRESTOOL" -l "$SCR")
  for type in 3 6 14 16 24; do
    [[ "$listing" == *"--type=$type --name=1 "* ]] || fail "no resource of type $type: $listing"
  done
  # String block 1 holds strings 0 to 15, each a length and UTF-16 units: "" then "veltrane".
  local block
  block=$("$WRESTOOL" -x --raw --type=6 --name=1 "$SCR" | od -An -v -tx1 | tr -d ' \n')
  [[ "$block" == 00000800760065006c007400720061006e006500* ]] || fail "string 1 is not veltrane: $block"
  local manifest
  manifest=$("$WRESTOOL" -x --raw --type=24 --name=1 "$SCR" | tr -d '\r')
  [[ "$manifest" =~ \<dpiAwareness[^\>]*\>PerMonitorV2 ]] || fail "the manifest asks for no per-monitor (v2) DPI awareness"
  [[ "$manifest" =~ \<dpiAware[[:space:]][^\>]*\>true ]] || fail "the manifest has no DPI awareness for older systems"
  [[ "$manifest" =~ name=\"Microsoft.Windows.Common-Controls\"[[:space:]]+version=\"6.0.0.0\" ]] ||
    fail "the manifest does not ask for common controls 6"
  # What the system reads from the file.
  local a b c d read_back
  IFS=. read -r a b c d <<<"$VERSION"
  read_back=$("$WINE" "$HOST" resources "$(winepath_of "$SCR")" 2>/dev/null | tr -d '\r')
  for line in "string1=veltrane" "fileversion=${a:-0}.${b:-0}.${c:-0}.${d:-0}" "ProductName=veltrane" \
    "FileVersion=$VERSION" "ProductVersion=$VERSION" "OriginalFilename=veltrane.scr" "manifest=accepted" \
    "dpiAware=true/pm" "dpiAwareness=PerMonitorV2, PerMonitor"; do
    grep -qxF "$line" <<<"$read_back" || fail "no $line in what Windows reads: $read_back"
  done
  grep -q '^FileDescription=.' <<<"$read_back" || fail "no file description: $read_back"
}

# The desktop's DPI for programs started from now on (Wine reads it at a program's start).
set_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$WINE" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Back to the prefix's own DPI, for the checks that follow.
reset_dpi() {
  "$WINE" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  "$WINE" reg delete 'HKCC\Software\Fonts' /v LogPixels /f >/dev/null 2>&1 || true
}

# Each control of the settings dialog as "id|text|left,top,right,bottom", relative to the
# dialog's client area.
dialog_layout() {
  local client
  client=$(window_state "$DIALOG" | sed -n 's/.*client=\([-0-9]*\),\([-0-9]*\),.*/\1 \2/p')
  [[ -n "$client" ]] || return 1
  "$WINE" "$HOST" texts "$DIALOG" 2>/dev/null | tr -d '\r' | awk -F'|' -v origin="$client" '{
    split(origin, o, " "); split($3, parts, "rect="); split(parts[2], r, ",")
    print $1 "|" $2 "|" r[1] - o[1] "," r[2] - o[2] "," r[3] - o[1] "," r[4] - o[2] }' | sort
}

# The size of the dialog window, "W H".
dialog_size() {
  window_state "$DIALOG" | sed -n 's/.* rect=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\) .*/\1 \2 \3 \4/p' |
    awk '{ print $3 - $1, $4 - $2 }'
}

# Every visible text of the dialog fits its control at DPI $1, in the dialog's font there.
dialog_texts_fit() {
  local fits
  fits=$("$WINE" "$HOST" fits "$DIALOG" "MS Sans Serif" 8 "$1" 2>/dev/null | tr -d '\r')
  [[ -n "$fits" ]] || fail "no texts in the dialog"
  awk -F'|' '$3 > $4 || $5 > $6 { print "clipped: " $0; bad = 1 } END { exit bad }' <<<"$fits" >&2 ||
    fail "texts clipped at $1 DPI"
}

# Starts the settings over the rain and waits for the dialog to show its values.
start_config() {
  "$XDOTOOL" mousemove 100 100
  start pid "$SCR" /c
  wait_window "$DIALOG" 20 'visible=1' || fail "no settings dialog"
  wait_dialog_text 1009 50 || fail "the dialog did not fill its controls"
}

end_config() {
  wait_focus "$DIALOG" || fail "the dialog does not have the keyboard"
  "$XDOTOOL" key Escape
  wait_exit "$pid" 10 || fail "Escape (Exit) did not end the program"
}

# The program is aware of each monitor's DPI. Made on a 192-DPI desktop, the settings dialog is
# laid out in its font at that DPI, about twice its size at 96, with no text clipped, while the
# rain still fills the screen in device pixels. Moved to a 192-DPI monitor (WM_DPICHANGED) from
# a 96-DPI one, the dialog is laid out exactly the same way again and goes where the system
# suggests; the rain window keeps its place and size.
cmd_dialog_dpi() {
  load_state
  trap reset_dpi EXIT
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
  set_dpi 96
  start_config
  local size96
  size96=$(dialog_size)
  end_config

  set_dpi 192
  start_config
  wait_window "$TITLE" 5 'visible=1 zoomed=1 iconic=0 topmost=1 rect=0,0,1024,768 client=0,0,1024,768' ||
    fail "the rain does not cover the screen in device pixels at 192 DPI"
  wait_rain 30 dialog-dpi-192 0 0 200 768 6618880 0 10 || fail "no rain of device pixels beside the dialog"
  local size192 layout192
  size192=$(dialog_size)
  layout192=$(dialog_layout)
  dialog_texts_fit 192
  end_config
  local w96 h96 w192 h192
  read -r w96 h96 <<<"$size96"
  read -r w192 h192 <<<"$size192"
  ((w192 * 10 >= w96 * 19 && h192 * 10 >= h96 * 18)) || fail "the dialog is $size192 at 192 DPI, $size96 at 96"

  set_dpi 96
  start_config
  "$WINE" "$HOST" dpi-change "$DIALOG" 192 40 30 "$w192" "$h192" >/dev/null 2>&1 || fail "cannot send WM_DPICHANGED"
  wait_window "$DIALOG" 10 " rect=40,30,$((40 + w192)),$((30 + h192)) " || fail "the dialog did not move to the suggested place"
  local moved
  moved=$(dialog_layout)
  [[ "$moved" == "$layout192" ]] || fail "not laid out as at 192 DPI after the change:
$(diff <(echo "$layout192") <(echo "$moved"))"
  dialog_texts_fit 192
  shot dialog-dpi-changed >/dev/null
  "$WINE" "$HOST" dpi-change "$TITLE" 192 10 10 300 200 >/dev/null 2>&1 || fail "cannot send WM_DPICHANGED to the rain"
  wait_window "$TITLE" 5 'rect=0,0,1024,768 client=0,0,1024,768' || fail "the rain window followed the DPI change"
  end_config
}

DESKTOP='HKCU\Control Panel\Desktop'
UNINSTALL='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\veltrane'

# Nothing of an installation is left: no file, no selection, no uninstall entry or program.
uninstalled() {
  [[ ! -e "$1" && ! -e "$2" && -z "$(reg_value "$DESKTOP" SCRNSAVE.EXE)" ]] &&
    ! "$WINE" reg query "$UNINSTALL" >/dev/null 2>&1
}

# The installer run silently puts the program of the prefix's kind into System32 (the 64-bit
# one past the redirection a 32-bit installer is under), selects it as the current user's
# screen saver and registers its uninstaller; that, run silently, takes all of it away again
# and keeps the settings.
cmd_installer() {
  load_state
  : "${INSTALLER:?}"
  local system32="$WINEPREFIX/drive_c/windows/system32" syswow64="$WINEPREFIX/drive_c/windows/syswow64"
  rm -f "$system32/veltrane.scr" "$syswow64/veltrane.scr"
  "$WINE" reg delete "$DESKTOP" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  "$WINE" reg add "$KEY" /v lines_cnt /t REG_SZ /d 77 /f >/dev/null 2>&1
  "$WINE" "$INSTALLER" /S >>"$STATE/wine.log" 2>&1 || fail "the silent installer failed"
  cmp -s "$SCR" "$system32/veltrane.scr" || fail "System32 does not hold the $WINEARCH veltrane.scr"
  [[ ! -e "$syswow64/veltrane.scr" ]] || fail "veltrane.scr landed in SysWOW64"
  local selected
  selected=$(reg_value "$DESKTOP" SCRNSAVE.EXE)
  [[ "${selected,,}" == 'c:\windows\system32\veltrane.scr' ]] || fail "SCRNSAVE.EXE is [$selected]"
  [[ -n "$(reg_value "$UNINSTALL" DisplayName)" ]] || fail "no entry in Add/Remove Programs"
  local command uninstaller
  command=$(reg_value "$UNINSTALL" UninstallString)
  command=${command//\"/}
  uninstaller=$("$WINE" winepath -u "$command" 2>/dev/null | tr -d '\r')
  [[ -f "$uninstaller" ]] || fail "the registered uninstaller [$command] is not there"
  # The entry names the version, the publisher and a web page, and its size in KiB is the
  # screen saver's and the uninstaller's bytes, each rounded up to whole KiB.
  [[ "$(reg_value "$UNINSTALL" DisplayVersion)" == "$VERSION" ]] || fail "DisplayVersion is not $VERSION"
  [[ -n "$(reg_value "$UNINSTALL" Publisher)" ]] || fail "no Publisher in the entry"
  [[ "$(reg_value "$UNINSTALL" URLInfoAbout)" == https://* ]] || fail "no web page in the entry"
  local size expected
  size=$(reg_value "$UNINSTALL" EstimatedSize)
  expected=$((($(stat -c %s "$system32/veltrane.scr") + 1023) / 1024 + ($(stat -c %s "$uninstaller") + 1023) / 1024))
  ((size == expected)) || fail "EstimatedSize is [$size], not $expected KiB"
  "$WINE" "$command" /S >>"$STATE/wine.log" 2>&1 || fail "the silent uninstaller failed"
  # The uninstaller goes on from a copy of itself in the temporary folder.
  poll_until 60 uninstalled "$system32/veltrane.scr" "$uninstaller" ||
    fail "the uninstaller left something: $(ls "$system32/veltrane.scr" "$uninstaller" 2>&1)," \
      "SCRNSAVE.EXE [$(reg_value "$DESKTOP" SCRNSAVE.EXE)], entry [$(reg_value "$UNINSTALL" DisplayName)]"
  [[ "$(reg_value "$KEY" lines_cnt)" == 77 ]] || fail "the silent uninstaller removed the settings"
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
}

# ---- under a window manager ----

# Our openbox runs and has named its check window on the root (a stale name would not lead
# to a window of its own).
wm_running() {
  running "$WM_PID" || return 1
  local check
  check=$("$XPROP" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [[ -n "$check" ]] && "$XPROP" -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}

# openbox on the suite's display, and Wine letting it manage the windows (its default); when
# the check ends, openbox goes and the set-up's Managed=N comes back.
with_window_manager() {
  : "${OPENBOX:?}" "${XPROP:?}"
  mkdir -p "$STATE/openbox"
  HOME="$STATE/openbox" XDG_CONFIG_HOME="$STATE/openbox/.config" "$OPENBOX" >"$STATE/openbox.log" 2>&1 &
  WM_PID=$!
  STARTED+=("$WM_PID")
  trap without_window_manager EXIT
  wait_for 20 wm_running || fail "openbox did not start: $(cat "$STATE/openbox.log")"
  "$WINE" reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >>"$STATE/wine.log" 2>&1 || true
}

without_window_manager() {
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$STATE/wine.log" 2>&1 || true
  stop "$WM_PID"
}

# The full-screen window covers the screen even where a window manager leaves its maximise
# request unanswered: the window's rectangle, then rain in area $3 (X Y W H MIN_HEADS) and in
# area $4, far from the window's origin (a window of the template's size stays near it).
covers_screen() {
  local pid=$1 name=$2 near far
  read -ra near <<<"$3"
  read -ra far <<<"$4"
  wait_window "$TITLE" 20 'visible=1 .* rect=0,0,1024,768 client=0,0,1024,768' ||
    fail "the rain window does not cover the screen under a window manager"
  local seen=0
  for ((i = 0; i < 100; i++)); do
    running "$pid" || break
    rain_shown "$name" "${near[@]:0:4}" 6618880 0 "${near[4]}" &&
      "$CHECK" rain "$LAST_SHOT" "${far[@]:0:4}" 6618880 0 "${far[4]}" >>"$STATE/check.log" 2>&1 && seen=1 && break
    sleep 0.2
  done
  ((seen)) || fail "no rain in both areas: $(cat "$STATE/check.log")"
  RAIN_SEEN_MS=$SHOT_MS
}

cmd_managed_saver() {
  load_state
  with_window_manager
  "$XDOTOOL" mousemove 500 400
  start pid "$SCR" /s
  covers_screen "$pid" managed-saver "0 0 1024 768 100" "712 568 312 200 1"
  wait_past "$GRACE_MS" "$RAIN_SEEN_MS"
  "$XDOTOOL" mousemove 541 400
  wait_exit "$pid" 10 || fail "the saver did not end on a pointer move"
  ((EXIT_STATUS == 0)) || fail "exit status $EXIT_STATUS"
}

cmd_managed_config() {
  load_state
  with_window_manager
  "$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
  "$XDOTOOL" mousemove 100 100
  start pid "$SCR" /c
  wait_window "$DIALOG" 20 'visible=1 zoomed=0 iconic=0' || fail "no settings dialog"
  # Beside the dialog, which the window manager centres.
  covers_screen "$pid" managed-config "0 0 300 768 20" "724 568 300 200 1"
  stop "$pid"
}

case "${1:-}" in
  setup) cmd_setup ;;
  teardown) cmd_teardown ;;
  saver-rain) cmd_saver_rain ;;
  scaled-rain) cmd_scaled_rain ;;
  pointer-exit) cmd_pointer_exit ;;
  input-exit) cmd_input_exit ;;
  password) cmd_password ;;
  preview) cmd_preview ;;
  preview-command) cmd_preview_command ;;
  preview-no-window) cmd_preview_no_window ;;
  second-instance) cmd_second_instance ;;
  stored-settings) cmd_stored_settings ;;
  config-dialog) cmd_config_dialog ;;
  colour-chooser) cmd_colour_chooser ;;
  resources) cmd_resources ;;
  installer) cmd_installer ;;
  dialog-dpi) cmd_dialog_dpi ;;
  managed-saver) cmd_managed_saver ;;
  managed-config) cmd_managed_config ;;
  *)
    echo "usage: $0 setup|teardown|saver-rain|scaled-rain|pointer-exit|input-exit|password|preview|preview-command|preview-no-window|second-instance|stored-settings|config-dialog|colour-chooser|resources|installer|dialog-dpi|managed-saver|managed-config" >&2
    exit 2
    ;;
esac
echo PASS
