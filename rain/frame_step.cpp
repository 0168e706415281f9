// One frame of the rain: the start-up ramp, moving and restarting the columns, the glyph
// ring on the cell grid, and the painting of every column under the occupancy rule.
#include "rain/frame_step.h"

#include "glyphs/strip_preparation.h"
#include "glyphs/strip_scaling.h"
#include "rain/column_layout.h"
#include "rain/paint_cache.h"
#include "rain/rain_arithmetic.h"
#include "rain/rain_state.h"
#include "rain/random_choice.h"
#include "res/sheet_geometry.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"

namespace {

// Cells beyond the map have no flag; their paints follow no occupancy rule. Returns whether
// the cell (cx >= 0, cy >= 0) was painted before in this frame, and marks it.
bool flag_was_set(int cx, int cy) {
  if (cx >= kMapColumns || cy >= kMapRows) return false;
  return occupancy_map.test_and_set(static_cast<std::size_t>(cy) +
                                    static_cast<std::size_t>(kMapRows) * static_cast<std::size_t>(cx));
}

// During the first 600 frames only some columns run.
bool active(int i, int n) {
  if (n < 100) return i == 0;
  if (n <= 600) return i < n / 20;
  return true;
}

// Slots written out of range (only by hand, never by start_column) are started afresh.
bool valid(const RainColumn& c) {
  return c.length >= 1 && c.length <= kCellSlots && c.rotation >= 0 && c.rotation < c.length;
}

// Changes past the cell table are skipped.
void change_glyph(RainColumn& c, long long k) {
  if (k >= 0 && k < kCellSlots) random_glyph(c.cells[k]);
}

void step_column(int i) {
  RainColumn& c = rain_columns[i];
  if (!valid(c)) start_column(i);
  const SaverSettings& s = saver_settings;
  const int ch = rain::pitch_h();

  c.head_y = c.head_y + c.speed;
  const double tail_drop = static_cast<double>(static_cast<long long>(ch) * c.length);
  if ((c.head_y - tail_drop) - c.speed > screen_height) start_column(i);

  const double ys = static_cast<double>(static_cast<long long>(rain::trunc_int(c.head_y / ch)) * ch);
  const bool changed = ys != c.row_y;
  if (changed) c.row_y = ys;

  double w = c.head_y;
  long long moved_rows = 0;
  if (s.lines_grid != 0) {
    w = ys;
    if (ys != c.grid_y) {
      c.rotation = c.rotation + 1;
      if (c.rotation >= c.length) c.rotation = 0;
      moved_rows = rain::trunc_int((w - c.grid_y) / ch);
      c.grid_y = w;
    }
  }
  if (s.lines_grid == 2) c.rotation = 0;

  const long long length = c.length;
  const long long last = length + moved_rows + 2;
  const int x = rain::trunc_int(c.x);
  for (long long j = 0; j <= last; ++j) {
    const int y = rain::trunc_int(w - static_cast<double>(static_cast<long long>(ch) * j));
    if (static_cast<long long>(y) + ch < 0) break;

    long long k = 0;
    if (j != 0 || s.lines_fchanging != 0) {
      k = j - c.rotation;
      if (k < 0) k += length;
    }

    const double r = random_unit();
    if (s.lines_changing * 0.001 > r) change_glyph(c, k);
    if (s.lines_fchanging != 0 && j == 0 && changed) change_glyph(c, k);

    if (j >= length) {
      erase_cell(x, y);
    } else {
      // Here 0 <= k < length.
      const GlyphCell& cell = c.cells[k];
      // Here j < length <= 1200: the quotient fits a 32-bit division.
      const int shade = (4 * (c.length - static_cast<int>(j))) / c.length;
      const int bold = (s.lines_fbold != 0 && j == 0) ? 1 : cell.bold;
      blit_glyph(cell.col, cell.row, x, y, shade, bold);
    }
  }
}

}  // namespace

void rain_step() {
  occupancy_map.clear();
  if (saver_settings.lines_cnt < 1) return;
  const int in_use = rain::columns_in_use();
  const int n = frame_counter;
  for (int i = 0; i < in_use; ++i) {
    if (!active(i, n)) {
      // While the ramp holds columns back, the first column runs at a fixed pace.
      rain_columns[0].speed = 3.0;
      return;
    }
    step_column(i);
  }
}

void erase_cell(int x, int y) {
  const int cw = rain::pitch_w(), ch = rain::pitch_h();
  const int cx = x / cw, cy = y / ch;
  // Erases in the top row never test nor set a flag.
  if (cx >= 0 && cy > 0 && flag_was_set(cx, cy)) {
    x = screen_width - cw;
    y = 0;
  }
  if (!window_dc) return;
  const COLORREF colour = saver_settings.lines_background;
  fw::Surface* window = window_dc->surface();
  const rain::PaintKey key = rain::fill_key(fw::to_pixel(colour));
  if (window && rain::paint_cache.shows(*window, x, y, cw, ch, key, nullptr, 0)) {
    window_dc->SetBkColor(colour);  // as the fill would have left it
    return;
  }
  window_dc->FillSolidRect(x, y, cw, ch, colour);
  if (window) rain::paint_cache.painted(*window, x, y, key);
}

void blit_glyph(int col, int row, int x, int y, int shade, int bold) {
  const int cw = rain::pitch_w(), ch = rain::pitch_h();
  int origin = sheet::kOrigin;
  const int cx = x / cw, cy = y / ch;
  if (cx >= 0 && cy >= 0 && flag_was_set(cx, cy)) {
    // The strip's top-left corner holds only the background colour.
    x = screen_width - cw;
    y = 0;
    col = 0;
    row = 0;
    origin = 0;
  }
  const long long lx = x, ly = y;
  if (lx + cw < 0 || ly + ch < 0 || x > screen_width || y > screen_height) return;
  if (shade < 0 || shade > 4 || bold < 0 || bold > 1 || !window_dc) return;
  const int slot = 2 * shade + bold;
  // Scaled cells copy from strips enlarged by the same factor.
  const StripPoint source = shown_strip_source(col, row, origin);
  CDC& strip_dc = shown_strip(slot);
  fw::Surface* window = window_dc->surface();
  const fw::Surface* strip = strip_dc.surface();
  const rain::PaintKey key = strip ? rain::paint_cache.glyph_paint_key(*strip, slot, source.x, source.y, cw, ch) : 0;
  if (window && strip && rain::paint_cache.shows(*window, x, y, cw, ch, key, strip, slot)) return;
  if (window_dc->BitBlt(x, y, cw, ch, &strip_dc, source.x, source.y, SRCCOPY) && window)
    rain::paint_cache.painted(*window, x, y, key);
}
