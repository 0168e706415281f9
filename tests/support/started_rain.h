// The full-screen rain as the frame-step tests and benchmarks start it: the saver window on
// the backend's monitors, filled with the background, its columns started and laid out.
#pragma once

#include "app/shell.h"
#include "rain/column_layout.h"
#include "settings/saver_settings.h"

inline void start_saver_rain() {
  open_saver_window();
  update_geometry();
  prepare_surface();
  window_dc->FillSolidRect(0, 0, screen_width, screen_height, saver_settings.lines_background);
  rain_init();
  rain_relayout();
}

// The heaviest rain the settings allow: 400 columns of 200 glyphs each.
inline void use_heaviest_rain() {
  saver_settings.lines_cnt = 400;
  saver_settings.lines_len_low = saver_settings.lines_len_hi = 200;
}
