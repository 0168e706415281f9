// The settings dialog's two colour swatches: the glyph in its five shades next to the plain
// glyph colour, and the background colour. Drawn straight onto the dialog's picture controls.
#pragma once

#include "framework/afx.h"

// Squares of the colour swatch and where the glyph is taken from in plain strip 0.
inline constexpr int kSwatchSquare = 20;
inline constexpr int kSwatchGlyphX = 178;
inline constexpr int kSwatchGlyphY = 157;

void draw_color_swatch(CWnd* dialog);
void draw_background_swatch(CWnd* dialog);
