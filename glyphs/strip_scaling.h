// The prepared glyph strips enlarged by a whole factor, each pixel becoming a k x k block,
// for screens whose glyph cells are scaled. The frame step copies its glyphs from here.
#pragma once

#include <algorithm>
#include <climits>

#include "framework/afx.h"
#include "glyphs/strip_preparation.h"
#include "res/sheet_geometry.h"

// Long-lived objects (defined with the others, in their order): the factor of the strips the
// frame step reads (1: glyph_strips themselves) and the contexts of the enlarged strips.
extern int scaled_strip_factor;
extern CDC scaled_strips[kStripCount];

// Replaces the enlarged strips with glyph_strips scaled by k (1..4). At 1 nothing is copied:
// the frame step reads glyph_strips themselves.
void scale_strips(int k);
// Releases the enlarged strips; the frame step reads glyph_strips again. Test and shutdown use.
void release_scaled_strips();

// The factor of the strips the frame step reads, and strip `slot` (2 * shade + bold) of them.
inline int shown_strip_scale() { return scaled_strip_factor; }
inline CDC& shown_strip(int slot) { return scaled_strip_factor == 1 ? glyph_strips[slot] : scaled_strips[slot]; }

// Where glyph (col, row) of the sheet grid starts in the shown strips, for a copy whose
// source origin is `origin` (sheet::kOrigin, or 0 for the background-only corner).
struct StripPoint {
  int x;
  int y;
};
inline StripPoint shown_strip_source(int col, int row, int origin) {
  constexpr long long kPitch = sheet::kPitch;
  const long long k = scaled_strip_factor;
  // Enlarged, a glyph copy reads k * k times the pixels: every cell of the sheet's grid
  // holds the same square, so all of them are read from cell (0, 0), which stays in cache.
  // Cells past the grid (their margins) and the plain strips keep their own place.
  if (k > 1 && col >= 0 && col < sheet::kColumns && row >= 0 && row < sheet::kRows) col = row = 0;
  const auto at = [](long long v) {
    return static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
  };
  return StripPoint{at(k * (origin + kPitch * col)), at(k * (origin + kPitch * row))};
}
