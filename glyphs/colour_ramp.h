// The five shades of the glyph colour and the colours of the glow rings.
#pragma once

#include <cstdint>

#include "framework/afx.h"

struct SplitColor {
  unsigned red;
  unsigned green;
  unsigned blue;
  unsigned max;
};

inline constexpr double shade_factors[5] = {0.5, 0.65, 0.8, 1.0, 1.85};

SplitColor split_color(COLORREF color);
COLORREF scale_color(double f, COLORREF color);
// Ring k of a strip with the given spread radius and shade; reads lines_color.
COLORREF ring_color(double radius, double k, int shade, const SplitColor& background);
