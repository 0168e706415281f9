// The colour swatches of the settings dialog, drawn pixel by pixel from plain strip 0 so the
// colour swatch shows the real glyph of the current size.
#include "glyphs/colour_swatch.h"

#include "glyphs/colour_ramp.h"
#include "glyphs/strip_preparation.h"
#include "res/resource_ids.h"
#include "settings/saver_settings.h"

namespace {
constexpr int kShadeSquares = 5;
constexpr int kEdge = 1;  // the controls' static edge, outside their drawing area

COLORREF swatch_pixel(int square, int j, int k) {
  const SaverSettings& s = saver_settings;
  if (square == kShadeSquares) return s.lines_color;
  if (glyph_strips[0].GetPixel(kSwatchGlyphX + j, kSwatchGlyphY + k) == s.lines_background) return s.lines_background;
  return scale_color(shade_factors[square], s.lines_color);
}
}  // namespace

void draw_color_swatch(CWnd* dialog) {
  CWnd* swatch = dialog ? dialog->GetDlgItem(dlg::kColorSwatch) : nullptr;
  if (!swatch) return;
  swatch->SetWindowPos(nullptr, 0, 0, (kShadeSquares + 1) * kSwatchSquare + 2 * kEdge, kSwatchSquare + 2 * kEdge,
                       SWP_NOMOVE);
  CDC* dc = swatch->GetDC();
  for (int square = 0; square <= kShadeSquares; ++square)
    for (int j = 0; j < kSwatchSquare; ++j)
      for (int k = 0; k < kSwatchSquare; ++k) dc->SetPixel(kSwatchSquare * square + j, k, swatch_pixel(square, j, k));
  swatch->ReleaseDC(dc);
}

void draw_background_swatch(CWnd* dialog) {
  CWnd* swatch = dialog ? dialog->GetDlgItem(dlg::kBackgroundSwatch) : nullptr;
  if (!swatch) return;
  // Sized once per run: the dialog window, and so this control, is made once.
  static HWND sized = 0;
  if (sized != swatch->GetSafeHwnd()) {
    sized = swatch->GetSafeHwnd();
    swatch->SetWindowPos(nullptr, 0, 0, kSwatchSquare + 2 * kEdge, kSwatchSquare + 2 * kEdge, SWP_NOMOVE);
  }
  CDC* dc = swatch->GetDC();
  dc->FillSolidRect(0, 0, kSwatchSquare, kSwatchSquare, saver_settings.lines_background);
  swatch->ReleaseDC(dc);
}
