// Every colour the glyph strips can hold for a glyph colour and background: the five
// shades, the glow rings of the bold strips, and the background.
#pragma once

#include <cstdint>
#include <set>

#include "framework/cdc.h"
#include "glyphs/colour_ramp.h"
#include "settings/saver_settings.h"

// Pixels (0x00RRGGBB). Uses saver_settings.lines_color, as the ring colours do.
inline std::set<std::uint32_t> strip_palette(COLORREF background) {
  std::set<std::uint32_t> colours{fw::to_pixel(background)};
  const SplitColor bg = split_color(background);
  for (int shade = 0; shade < 5; ++shade) {
    colours.insert(fw::to_pixel(scale_color(shade_factors[shade], saver_settings.lines_color)));
    for (int k = 1; k <= 3; ++k) colours.insert(fw::to_pixel(ring_color(3.0, k, shade, bg)));
  }
  return colours;
}
