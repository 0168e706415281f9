// Resets the program's global objects and the headless backend, as at process start.
#include "tests/support/program_state.h"

#include <cstring>

#include "platform/headless/headless_backend.h"

#include "app/hack_mode.h"
#include "app/saver_app.h"
#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/random_choice.h"
#include "rain/rain_state.h"
#include "res/resources.h"
#include "settings/saver_settings.h"
#include "dialog/settings_dialog.h"

void reset_program_state() {
  settings_dialog.DestroyWindow();
  saver_window.DestroyWindow();
  preview_window.DestroyWindow();
  release_strip_images();
  for (CDC& strip : glyph_strips) strip.DeleteDC();
  sheet_surface.DeleteDC();
  sheet_bitmap.DeleteObject();

  platform::headless().reset();
  fw::register_resources(res::program_resources());
  reg_reset_handles();
  instance_mutex.reopen();

  saver_settings = default_settings();
  cell_width = 0;
  cell_height = 0;
  cell_scale = 1;
  current_window = nullptr;
  screen_width = 0;
  screen_height = 0;
  window_dc = nullptr;
  start_cursor = POINT{};
  frame_counter = 0;
  dialog_state = DialogState::not_opened;
  config_mode = 0;
  hack_host = 0;
  std::memset(static_cast<void*>(rain_columns), 0, sizeof rain_columns);
  std::memset(occupancy_map, 0, sizeof occupancy_map);
  rain_seed(0);
}
