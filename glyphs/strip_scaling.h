// The prepared glyph strips enlarged by a whole factor, each pixel becoming a k x k block,
// for screens whose glyph cells are scaled. The frame step copies its glyphs from here.
#pragma once

#include "framework/afx.h"
#include "glyphs/strip_preparation.h"

// Replaces the enlarged strips with glyph_strips scaled by k (1..4). At 1 nothing is copied:
// the frame step reads glyph_strips themselves.
void scale_strips(int k);
// The factor of the strips the frame step reads, and strip `slot` (2 * shade + bold) of them.
int shown_strip_scale();
CDC& shown_strip(int slot);
// Where glyph (col, row) of the sheet grid starts in the shown strips, for a copy whose
// source origin is `origin` (18, or 0 for the background-only corner).
struct StripPoint {
  int x;
  int y;
};
StripPoint shown_strip_source(int col, int row, int origin);
// Releases the enlarged strips; the frame step reads glyph_strips again. Test and shutdown use.
void release_scaled_strips();
