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
build/default/veltrane-render --out "$out" "$@"
