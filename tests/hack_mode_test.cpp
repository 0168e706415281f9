// Hack mode on the headless backend's virtual clock: the host's rules (no instance lock, no
// end by input, time limit or a hidden host; the end when the host's window goes), the rain
// following the host's size, and the preview and the hack filling their host on several
// monitors.
#include <gtest/gtest.h>

#include "app/hack_mode.h"
#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"
#include "tests/support/expected_facts.h"

namespace {

// Origin of all times here: events are scheduled at kStart plus an offset and elapsed() subtracts
// it again, so small_run_at() must get the same tick.
constexpr std::uint32_t kStart = 70000;
// Left, top, right and bottom edges, so the host is 400 wide and 300 high. It lies away from the
// origin, so a rain window wrongly placed at 0, 0 would show.
constexpr platform::IRect kHostRect{200, 100, 600, 400};

class HackModeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    small_run_at(backend(), kStart);
    host = backend().create_host_window(kHostRect, "host");
  }
  // The command line stays empty: the host handed over in hack_host, set before the run, is what
  // makes this a hack run.
  RunResult run_hack_in(platform::WindowId window) {
    hack_host = static_cast<HWND>(window);
    return run_app("");
  }
  // Must be called before the run, because run_app() returns only when the run has ended and the
  // callback has to fire inside it.
  void destroy_host_at(std::uint32_t ms) {
    backend().at(kStart + ms, [this] { platform::headless().destroy_window(host); });
  }
  std::uint32_t elapsed(const RunResult& r) const { return r.end_tick - kStart; }
  platform::WindowId host = 0;
};

TEST_F(HackModeTest, RunsInTheHostWithoutTheInstanceLockAndWithoutConfigurationByShift) {
  // Another holder of the lock and a pressed Shift are both in place before the start, and the
  // stored 3 differs from the default of 50, so it shows that the settings were still loaded.
  backend().hold_lock_elsewhere(expected::instance_lock, true);
  backend().set_shift(true);
  backend().memory_store().write_value(settings_key, "lines_cnt", "3");
  destroy_host_at(500);
  const RunResult r = run_hack_in(host);
  EXPECT_EQ(r.returned, 0);
  EXPECT_FALSE(r.exit_status);
  EXPECT_EQ(r.template_id, 113);
  EXPECT_EQ(r.parent, host);
  EXPECT_EQ(config_mode, 0);
  EXPECT_EQ(dialog_state, DialogState::not_opened);
  EXPECT_EQ(saver_settings.lines_cnt, 3);
  // 40 frames in 500 ms is 12.5 ms a frame or less on average, so the rain was really drawn.
  EXPECT_GE(frame_counter, 40);
  EXPECT_EQ(backend().window(r.window)->title, expected::window_title);
}

TEST_F(HackModeTest, TheAutomaticGlyphSizeFollowsTheDesktopAsInTheSaverNotAsInThePreview) {
  backend().set_dots_per_inch(192);
  destroy_host_at(500);
  const RunResult r = run_hack_in(host);
  EXPECT_EQ(r.template_id, 113);
  EXPECT_EQ(cell_width, 28) << "factor 2 at 192 dots per inch";
}

TEST_F(HackModeTest, InputTheTimeLimitAndAHiddenHostDoNotEndIt) {
  backend().memory_store().write_value(settings_key, "lines_timeout", "1");
  backend().at(kStart + 1000, [] {
    // Looked up inside the callback, since the rain window exists only while the run is going on.
    const HWND rain = current_window->GetSafeHwnd();
    PostMessageA(rain, WM_KEYDOWN, 'X', 0);
    PostMessageA(rain, WM_LBUTTONDOWN, 0, 0);
  });
  backend().at(kStart + 1100, [] { platform::headless().set_cursor_pos(900, 900); });
  backend().at(kStart + 1500, [this] { platform::headless().show_window(host, SW_HIDE); });
  destroy_host_at(3000);
  const RunResult r = run_hack_in(host);
  EXPECT_FALSE(r.exit_status);
  EXPECT_GE(elapsed(r), 3000u);
  EXPECT_LE(elapsed(r), 3010u) << "the first pass after the host went ends it";
}

TEST_F(HackModeTest, ADestroyedHostEndsItAlsoWithinTheFirst700Ms) {
  destroy_host_at(300);
  const RunResult r = run_hack_in(host);
  EXPECT_EQ(r.returned, 0);
  EXPECT_GE(elapsed(r), 300u);
  EXPECT_LE(elapsed(r), 310u);
}

TEST_F(HackModeTest, FollowsTheHostsSizeWithARelayout) {
  // Copies taken during the run, because the window can no longer be asked once the run is over.
  struct Seen {
    int width = 0, height = 0;
    platform::IRect rain{};
  } grown, shrunk;
  auto look = [](Seen& s) {
    s.width = screen_width;
    s.height = screen_height;
    s.rain = *platform::headless().window_rect(current_window->GetSafeHwnd());
  };
  // SWP_NOMOVE makes the two zeros count for nothing: the host stays at 200, 100 and its far
  // corner moves to 200+700, 100+500. The look comes 100 ms later, which leaves the program time
  // to notice.
  backend().at(kStart + 1000, [this] { platform::headless().set_window_pos(host, 0, 0, 700, 500, SWP_NOMOVE); });
  backend().at(kStart + 1100, [&] { look(grown); });
  backend().at(kStart + 1200, [this] { platform::headless().set_window_pos(host, 0, 0, 120, 90, SWP_NOMOVE); });
  backend().at(kStart + 1300, [&] { look(shrunk); });
  destroy_host_at(1400);
  run_hack_in(host);
  EXPECT_EQ(grown.width, 700);
  EXPECT_EQ(grown.height, 500);
  EXPECT_EQ(grown.rain, (platform::IRect{200, 100, 900, 600}));
  EXPECT_EQ(shrunk.width, 120);
  EXPECT_EQ(shrunk.height, 90);
  EXPECT_EQ(shrunk.rain, (platform::IRect{200, 100, 320, 190}));
  // Every column was placed anew inside the smaller window.
  for (int i = 0; i < saver_settings.lines_cnt; ++i) EXPECT_LT(rain_columns[i].x, 120.0) << i;
}

TEST_F(HackModeTest, PreviewAndHackFillOnlyTheirHostOnSeveralMonitors) {
  // gtest calls SetUp() once per test, so the second round resets the program and calls it by
  // hand, which also makes a new host.
  for (bool hack : {false, true}) {
    SCOPED_TRACE(hack ? "hack" : "preview");
    reset_program_state();
    SetUp();
    backend().set_monitors({{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}});
    backend().memory_store().write_value(settings_key, "lines_multimon", "1");
    platform::IRect rain{};
    backend().at(kStart + 800, [&] { rain = *platform::headless().window_rect(current_window->GetSafeHwnd()); });
    destroy_host_at(900);
    // The two modes learn their host in different ways: the hack from hack_host, the preview from
    // the decimal number after /p.
    if (hack) run_hack_in(host);
    else run_app("/p " + std::to_string(host));
    EXPECT_EQ(screen_width, kHostRect.width());
    EXPECT_EQ(screen_height, kHostRect.height());
    EXPECT_EQ(rain, kHostRect);
  }
}

}  // namespace
