// The ten glyph strips (plain and bold for each shade) rendered from the glyph sheet.
#pragma once

#include "framework/afx.h"
#include "res/sheet_geometry.h"

// Each strip is laid out as the glyph sheet is.
inline constexpr int kStripWidth = sheet::kWidth;
inline constexpr int kStripHeight = sheet::kHeight;
inline constexpr int kStripCount = 10;

// Long-lived objects (defined with the others, in their order).
extern CBitmap sheet_bitmap;           // the loaded glyph sheet image
extern CDC sheet_surface;              // the memory context that holds it
extern CDC glyph_strips[kStripCount];  // index 2 * shade + bold

void prepare_strips();
void load_strip_images();
void render_strips(double radius, int bold);

// Test use: the image currently selected into strip i (nullptr before the first preparation).
CBitmap* strip_image(int i);
// Releases the sheet image (the strips hold all the frame step reads; every preparation loads
// the sheet again); its context stays.
void release_sheet();
// Releases the strip images and the sheet; the contexts stay. Test and shutdown use.
void release_strip_images();
// Back to the state at process start: the images released and every context deleted, the
// enlarged strips' too. Tests start each case from here.
void reset_glyph_state();
