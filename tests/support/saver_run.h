// Runs the application's InitInstance on the headless backend with a given command line,
// and reports what the run did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/saver_app.h"
#include "app/shell.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/expected_facts.h"

struct RunResult {
  BOOL returned = 0;
  std::optional<int> exit_status;  // set when the process ended from inside the run
  std::uint32_t end_tick = 0;      // the virtual clock when the run was over
  int template_id = 0;             // the window the rain was shown in (0: none)
  platform::WindowId window = 0;
  platform::WindowId parent = 0;
};

inline RunResult run_app(const std::string& command_line) {
  RunResult r;
  the_app.set_command_line(command_line);
  try {
    r.returned = the_app.InitInstance();
  } catch (const platform::ProcessExit& e) {
    r.exit_status = e.status;
  }
  auto& b = platform::headless();
  r.end_tick = b.tick_count();
  for (platform::WindowId id = 0x100; id < 0x100 + 64; ++id) {
    auto* w = b.window(id);
    if (w && (w->template_id == 101 || w->template_id == 113)) {
      r.template_id = w->template_id;
      r.window = id;
      r.parent = w->parent;
    }
  }
  return r;
}

// A small screen and few short columns keep a run of many passes quick.
inline void small_screen(platform::HeadlessBackend& b) {
  b.set_monitors({platform::IRect{0, 0, 320, 240}});
  b.memory_store().write_value(expected::settings_key, "lines_cnt", "8");
  b.memory_store().write_value(expected::settings_key, "lines_len_hi", "10");
}

// A run loop test's start: the small screen, the clock at `start`, the pointer resting at (100, 100).
inline void small_run_at(platform::HeadlessBackend& b, std::uint32_t start) {
  small_screen(b);
  b.set_tick(start);
  b.set_cursor_pos(100, 100);
}
