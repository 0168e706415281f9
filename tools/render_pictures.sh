#!/usr/bin/env bash
# Renders the README's pictures into docs/images/ (or the folder given) with veltrane-render:
#   tools/render_pictures.sh [RENDERER [FOLDER]]
# Fixed seeds and no stored settings, so the same build makes the same pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
render="${1:-$root/build/default/veltrane-render}"
out="${2:-$root/docs/images}"
mkdir -p "$out"
# An empty settings store of its own: the defaults, not what this user has stored.
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
r() { XDG_CONFIG_HOME="$config" "$render" "$@" >/dev/null; }

# A still at the defaults, the rain well under way.
r --size 960x540 --seed 20261224 --frames 700 --out "$out/rain.png"
# Three seconds of the default rain: 151 pictures two frame steps (2 x 10 ms) apart.
r --size 640x360 --seed 20261224 --first 400 --every 2 --frames 700 --animate "$out/rain.gif"
# Custom colours: orange glyphs on dark blue, gliding columns, more of them.
r --size 960x540 --seed 7 --frames 700 --set lines_color=33023 --set lines_background=4194304 \
  --set lines_grid=0 --set lines_cnt=90 --out "$out/colours.png"
# Glyph scale 2, as on a high-DPI screen.
r --size 960x540 --seed 11 --frames 500 --set lines_scale=2 --out "$out/scale2.png"
