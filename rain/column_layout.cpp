// Starting single columns, the rain's start-up, and spreading the columns over the window.
#include "rain/column_layout.h"

#include "glyphs/strip_preparation.h"
#include "rain/rain_arithmetic.h"
#include "rain/rain_state.h"
#include "rain/random_choice.h"
#include "run/run_state.h"
#include "settings/saver_settings.h"

namespace {

constexpr int kPositionDraws = 100;

// A new column avoids the x of every slot in use, its own old x included.
bool position_taken(double candidate) {
  const int in_use = rain::columns_in_use();
  for (int k = 0; k < in_use; ++k)
    if (rain_columns[k].x == candidate) return true;
  return false;
}

int draw_position() {
  const int cw = rain::pitch_w();
  // W - 1 in double is exact for any int and cannot overflow.
  const double span = static_cast<double>(rain::view_width()) - 1.0;
  int candidate = 0;
  for (int a = 0; a < kPositionDraws;) {
    const double r = random_unit();
    candidate = rain::clamp_int(static_cast<long long>(rain::trunc_int(r * span / cw)) * cw);
    if (!position_taken(candidate)) break;
    ++a;
  }
  return candidate;
}

}  // namespace

void start_column(int i) {
  if (i < 0 || i >= kColumnSlots) return;
  RainColumn& column = rain_columns[i];
  const SaverSettings& s = saver_settings;
  const int ch = rain::pitch_h();

  // Differences in 64 bits: unvalidated limits must not overflow.
  const double length_span = static_cast<double>(static_cast<long long>(s.lines_len_hi) - s.lines_len_low);
  int length = rain::trunc_int(random_unit() * length_span + s.lines_len_low);
  // The cell table bounds the length whatever the settings say.
  column.length = std::clamp(length, 1, kCellSlots);

  const double speed_span = static_cast<double>(static_cast<long long>(s.lines_speed) - s.lines_speed_low);
  const double r = random_unit();
  column.speed = (speed_span * r + s.lines_speed_low) * 0.02 * ch + 0.3;
  column.head_y = 0.0;

  // Equal speeds would fall in step: scatter the starts over one screen height above the top.
  if (s.lines_speed == s.lines_speed_low) {
    const double q = random_unit();
    column.head_y = static_cast<double>(static_cast<long long>(rain::trunc_int(-(q * rain::view_height() / ch))) * ch);
  }

  column.grid_y = 0.0;
  column.row_y = 0.0;
  column.rotation = 0;

  column.x = draw_position();

  for (int k = 0; k < column.length; ++k) random_glyph(column.cells[k]);
}

void rain_init() {
  rain_seed(GetTickCount());
  for (CDC& strip : glyph_strips) strip.CreateCompatibleDC(window_dc);
  prepare_strips();
  // Not needed until the next preparation, which loads it again.
  release_sheet();
  const int in_use = rain::columns_in_use();
  for (int i = 0; i < in_use; ++i) start_column(i);
}

void rain_relayout() {
  update_geometry();
  if (window_dc) window_dc->FillSolidRect(0, 0, screen_width, screen_height, saver_settings.lines_background);
  // update_geometry may have run a dialog handler that changed the count: read it afterwards.
  const int in_use = rain::columns_in_use();
  for (int i = 0; i < in_use; ++i) start_column(i);
  // Heads anywhere from one screen height above the window to its bottom edge, on whole cells.
  const int ch = rain::pitch_h();
  for (int i = 0; i < in_use; ++i) {
    const double r = random_unit();
    const double rows = (1 - 2 * r) * rain::view_height() / ch;
    rain_columns[i].head_y = static_cast<double>(static_cast<long long>(rain::trunc_int(rows)) * ch);
  }
}

void rain_reinit() {
  load_settings();
  prepare_strips();
  rain_relayout();
}
