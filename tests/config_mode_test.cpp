// Configuration mode end to end on the headless backend: the real start-up and run loop with
// the settings dialog above the rain; only the dialog ends it, whatever else the user does.
#include <gtest/gtest.h>

#include "settings/saver_settings.h"
#include "dialog/settings_dialog.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"

namespace {

// Runs the whole program in configuration mode on a simulated clock. Each test first schedules
// actions at offsets from this start tick, then calls run_app, which returns only when the loop
// has ended. The actions run inside that loop and copy what they see into locals or program state,
// which the test checks afterwards. The stored time limit, the tick and the cursor position must
// be in place before the run starts.
constexpr std::uint32_t kStart = 70000;

class ConfigModeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    small_screen(backend());
    backend().memory_store().write_value(settings_key, "lines_timeout", "1");  // one second
    backend().set_tick(kStart);
    backend().set_cursor_pos(100, 100);
    // A safety net: ends a run that the rule under test failed to end.
    backend().at(kStart + 6000, [] {
      // Only an open dialog is asked to exit, so any other state is left alone. A run ended this
      // way lasts about 6000 ms and so misses the upper time bound checked below.
      if (dialog_state == DialogState::open) dialog_state = DialogState::exit_requested;
    });
  }
  void at(std::uint32_t ms, std::function<void()> fn) { backend().at(kStart + ms, std::move(fn)); }
  // The control is looked up when a scheduled action runs, because the dialog does not exist yet
  // while the actions are being registered.
  static HWND item(int id) { return platform::headless().control(settings_dialog.GetSafeHwnd(), id); }
  // Keys, clicks and movement on the rain, and the time limit long expired.
  void user_input_on_the_rain() {
    // The first input comes at 1200 ms, after the one-second limit has passed, so both reasons for
    // a saver to stop are present together.
    for (std::uint32_t ms : {1200u, 1700u, 2200u}) {
      at(ms, [] { PostMessageA(saver_window.GetSafeHwnd(), WM_KEYDOWN, 'A', 0); });
      at(ms + 100, [] { PostMessageA(saver_window.GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0); });
      // The x position depends on the time, so each call really moves the cursor.
      at(ms + 200, [ms] { platform::headless().set_cursor_pos(100 + static_cast<int>(ms), 900); });
    }
    at(2600, [] { PostMessageA(settings_dialog.GetSafeHwnd(), WM_KEYDOWN, 'B', 0); });
  }
};

TEST_F(ConfigModeTest, OnlyTheDialogEndsTheRun) {
  enum class Way { exit_button, escape, close_box };
  for (Way way : {Way::exit_button, Way::escape, Way::close_box}) {
    SCOPED_TRACE(static_cast<int>(way));
    reset_program_state();
    // The test framework calls SetUp once per test, but each way of closing needs a fresh run with
    // its own stored limit, start tick and safety net.
    SetUp();
    user_input_on_the_rain();
    at(3000, [way] {
      auto& b = platform::headless();
      switch (way) {
        case Way::exit_button: b.user_click(item(dlg::kExit)); break;
        case Way::escape: b.press_key(VK_ESCAPE); break;
        case Way::close_box: PostMessageA(settings_dialog.GetSafeHwnd(), WM_CLOSE, 0, 0); break;
      }
    });
    const RunResult r = run_app("/c");
    EXPECT_FALSE(r.exit_status.has_value());
    EXPECT_EQ(dialog_state, DialogState::exit_requested);
    // An earlier end would mean that some input on the rain or the time limit had stopped the run.
    EXPECT_GE(r.end_tick - kStart, 3000u);
    EXPECT_LE(r.end_tick - kStart, 3020u) << "the pass that handles the exit ends the loop";
    EXPECT_GT(frame_counter, 10000);
  }
}

TEST_F(ConfigModeTest, TheDialogOpensAboveTheRainAfterTheFirstFrame) {
  struct Seen {
    // The starting values are the opposite of what is expected, so the test fails if the action at
    // 500 ms never runs.
    bool visible = false, apply = true, revert = true, exit_focused = false;
    int cursor = -5, frames = 0;
    platform::WindowId dialog = 0;
  } seen;
  at(500, [&seen] {
    auto& b = platform::headless();
    seen.dialog = settings_dialog.GetSafeHwnd();
    seen.visible = settings_dialog.IsWindowVisible() != FALSE;
    seen.apply = IsWindowEnabled(item(dlg::kApply)) != FALSE;
    seen.revert = IsWindowEnabled(item(dlg::kRevert)) != FALSE;
    seen.exit_focused = GetFocus() == item(dlg::kExit);
    seen.cursor = b.cursor_display_count();
    seen.frames = frame_counter;
  });
  at(1000, [] { platform::headless().user_click(item(dlg::kExit)); });
  const RunResult r = run_app("/c");
  // The id is used to look up the window below, so there is no point in going on without it.
  ASSERT_NE(seen.dialog, 0u);
  EXPECT_NE(seen.dialog, r.window) << "a window of its own";
  EXPECT_EQ(backend().window(seen.dialog)->template_id, 112);
  EXPECT_TRUE(backend().window(seen.dialog)->top_level);
  EXPECT_TRUE(seen.visible);
  EXPECT_FALSE(seen.apply);
  EXPECT_FALSE(seen.revert);
  EXPECT_TRUE(seen.exit_focused);
  EXPECT_EQ(seen.cursor, 0) << "hidden for the rain, shown again for the dialog";
  EXPECT_GT(seen.frames, 10000);
}

TEST_F(ConfigModeTest, ChangesMadeDuringTheRunReachTheRainAndApplyStoresThem) {
  at(800, [] { platform::headless().user_drag(item(dlg::kCountBar), {3}); });
  int columns_seen = 0;
  // The value is read between the drag and the click on Apply, which shows that the rain uses a
  // change before it is stored.
  at(1000, [&columns_seen] { columns_seen = saver_settings.lines_cnt; });
  at(1200, [] { platform::headless().user_click(item(dlg::kApply)); });
  at(1400, [] { platform::headless().user_click(item(dlg::kExit)); });
  run_app("/c");
  EXPECT_EQ(columns_seen, 3);
  EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_cnt"), "3");
  // The time limit was not touched in the dialog, and Apply must not alter it.
  EXPECT_EQ(backend().memory_store().read_value(settings_key, "lines_timeout"), "1");
}

}  // namespace
