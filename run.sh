#!/usr/bin/env bash
# Builds veltrane and shows the rain: the real saver when a display is present,
# otherwise a rendered frame of the default rain as a PNG.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${RUN_PACKAGES[@]}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
if [[ -n "${DISPLAY:-}" && -x build/default/veltrane ]]; then
  exec build/default/veltrane "$@"
fi
out="$PWD/rain.png"
status=0
build/default/veltrane-render --out "$out" "$@" || status=$?
if ((status == 2)); then
  echo "run.sh: there is no display (DISPLAY is not set), so the arguments went to veltrane-render," >&2
  echo "run.sh: which takes only the options above; the saver's switches (/S, /C, /P <id>) need a display." >&2
fi
exit "$status"
