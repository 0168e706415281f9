// The run loop's exit rules on the virtual clock: each pass sleeps 10 ms, so a pass ends
// at start + 10 n, and input scheduled on the clock arrives between passes.
#include <gtest/gtest.h>

#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "dialog/settings_dialog.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"
#include "tests/support/expected_facts.h"

namespace {

// Runs the whole program against a headless backend and checks when and how its loop ends in saver
// (/s), configuration (/c) and preview (/p) mode. A test first stores settings and schedules input
// on the virtual clock, since nothing can be added from outside once run_app has started; it then
// compares the returned end tick, exit status and program globals. Most bounds are 10 ms wide, so
// they name the exact pass that must end the run. Tests that run several cases reset the program
// state and call SetUp again, because run_app leaves its globals and the clock changed.
constexpr std::uint32_t kStart = 50000;
constexpr std::uint32_t kGrace = expected::grace_period_ms;  // input before it is forgotten

class RunLoopTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    small_run_at(backend(), kStart);
  }
  // The window is looked up when the message is sent, not when it is scheduled, so a callback set
  // up before run_app still reaches the window the run creates. With no window the handle is 0,
  // which posts to the thread's queue instead.
  void post(UINT message, WPARAM w = 0) {
    PostMessageA(current_window ? current_window->GetSafeHwnd() : 0, message, w, 0);
  }
  // Schedules a message to the rain window at start + ms.
  void post_at(std::uint32_t ms, UINT message) {
    backend().at(kStart + ms, [this, message] { post(message); });
  }
  // A safety net: ends any run that the rule under test failed to end.
  void stop_at(std::uint32_t ms) {
    // This works through the pointer rule: 10000 is far more than 40 pixels from the start. It
    // therefore cannot end a preview, configuration mode or a run whose cursor is unreadable;
    // those tests hide or destroy the host, set dialog_state or post a key.
    backend().at(kStart + ms, [] { platform::headless().set_cursor_pos(10000, 10000); });
  }
  // Holds just for runs that start at kStart; a test that sets another tick has to subtract its
  // own start.
  std::uint32_t elapsed(const RunResult& r) const { return r.end_tick - kStart; }
};

// The axes are judged apart and the limit itself is still allowed: (40, 40) is about 57 pixels
// away on the diagonal and goes on, while (41, 0) ends the run.
TEST_F(RunLoopTest, PointerMovesOfMoreThan40PixelsOnOneAxisEndTheSaver) {
  struct Case {
    int dx, dy;
    bool ends;
  } cases[] = {{40, 40, false}, {-40, -40, false}, {41, 0, true}, {0, 41, true}, {-41, 0, true}, {0, -41, true}};
  for (const Case& c : cases) {
    reset_program_state();
    SetUp();
    backend().at(kStart + 1000, [c] { platform::headless().set_cursor_pos(100 + c.dx, 100 + c.dy); });
    // A case that must not end runs until this point, so an end at 3000 ms or later shows that the
    // small move was ignored.
    stop_at(3000);
    const RunResult r = run_app("/s");
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    if (c.ends) {
      EXPECT_GE(elapsed(r), 1000u);
      EXPECT_LE(elapsed(r), 1010u) << "the first pass after the move ends it";
    } else {
      EXPECT_GE(elapsed(r), 3000u);
    }
  }
}

TEST_F(RunLoopTest, SlowMovementAddsUpAgainstTheStartPosition) {
  // The steps fall at 900, 1000, 1100, 1200 and 1300 ms, 10 pixels apart. Measured against the
  // previous position none would pass 40, and the run would last until 3000 ms.
  for (int step = 1; step <= 5; ++step)
    backend().at(kStart + 800 + 100 * static_cast<std::uint32_t>(step),
                 [step] { platform::headless().set_cursor_pos(100 + 10 * step, 100); });
  stop_at(3000);
  const RunResult r = run_app("/s");
  EXPECT_GE(elapsed(r), 1300u);  // 40 px at 1200 ms is not enough, 50 px at 1300 ms is
  EXPECT_LE(elapsed(r), 1310u);
}

TEST_F(RunLoopTest, MovementDuringTheGracePeriodIsForgotten) {
  // The cursor moves at 300 ms and comes back before the grace period is over: nothing ends.
  backend().at(kStart + 300, [] { platform::headless().set_cursor_pos(300, 300); });
  backend().at(kStart + 600, [] { platform::headless().set_cursor_pos(100, 100); });
  // The key and the click must be dropped, not kept waiting: if either were still pending when the
  // grace period ends, the run would stop long before 2000 ms.
  post_at(300, WM_KEYDOWN);
  post_at(500, WM_LBUTTONDOWN);
  stop_at(2000);
  const RunResult r = run_app("/s");
  EXPECT_GE(elapsed(r), 2000u);
}

// A pass judges the first message it takes. A key that sits behind a mouse move in the same pass
// does not count, and neither do the other buttons, the wheel or system keys.
TEST_F(RunLoopTest, AKeyPressOrLeftClickEndsTheSaverOnlyAsThePassesFirstMessage) {
  struct Case {
    UINT message;
    bool after_another;
    bool ends;
  } cases[] = {{WM_KEYDOWN, false, true},     {WM_LBUTTONDOWN, false, true},  {WM_KEYDOWN, true, false},
               {WM_LBUTTONDOWN, true, false}, {WM_RBUTTONDOWN, false, false}, {WM_MBUTTONDOWN, false, false},
               {WM_SYSKEYDOWN, false, false}, {WM_MOUSEWHEEL, false, false}};
  for (const Case& c : cases) {
    reset_program_state();
    SetUp();
    backend().at(kStart + 1000, [this, c] {
      // Both messages are posted in one callback, within the same sleep, so the next pass finds
      // the mouse move first and the key second.
      if (c.after_another) post(WM_MOUSEMOVE);
      post(c.message);
    });
    stop_at(3000);
    const RunResult r = run_app("/s");
    SCOPED_TRACE(testing::Message() << std::hex << c.message << (c.after_another ? " behind another" : ""));
    if (c.ends) EXPECT_LE(elapsed(r), 1010u);
    else EXPECT_GE(elapsed(r), 3000u);
  }
}

// The edge is strict: a key taken exactly kGrace after the start is still forgotten, and one taken
// 10 ms later, in the next pass, ends the run.
TEST_F(RunLoopTest, TheGracePeriodIs700Milliseconds) {
  struct Case {
    std::uint32_t at;
    bool ends;
  } cases[] = {{kGrace - 200, false}, {kGrace, false}, {kGrace + 10, true}, {kGrace + 20, true}};
  for (const Case& c : cases) {
    reset_program_state();
    SetUp();
    post_at(c.at, WM_KEYDOWN);
    stop_at(2000);
    const RunResult r = run_app("/s");
    SCOPED_TRACE(c.at);
    // A key posted in the sleep of the pass ending at `at` is taken by that pass.
    if (c.ends) EXPECT_LE(elapsed(r), c.at + 10);
    else EXPECT_GE(elapsed(r), 2000u);
  }
}

TEST_F(RunLoopTest, TimeLimitEndsTheSaverInTheFirstPassPastIt) {
  // The setting is in seconds and must be in the store before run_app, which loads it. The limit
  // is strict too: the pass at 5000 ms goes on and the one at 5010 ms ends.
  backend().memory_store().write_value(expected::settings_key, "lines_timeout", "5");
  const RunResult r = run_app("/s");
  EXPECT_GT(elapsed(r), 5000u);
  EXPECT_LE(elapsed(r), 5010u);
}

TEST_F(RunLoopTest, NoTimeLimitWhenZero) {
  // Nothing is stored here, so the run uses the default lines_timeout, which is 0.
  stop_at(8000);
  const RunResult r = run_app("/s");
  EXPECT_GE(elapsed(r), 8000u);
}

TEST_F(RunLoopTest, TickCountWrapNeitherEndsNorFreezesTheSaver) {
  // Start 300 ms before the 32-bit tick count wraps.
  const std::uint32_t start = 0xFFFFFFFFu - 300;
  // Replaces the start tick that SetUp chose. The key at start + 400 falls on tick 99, after the
  // wrap. An absolute deadline would fail: start + 2000 wraps to 1699, which the first ticks
  // already exceed, whereas the unsigned difference now - start stays right.
  backend().set_tick(start);
  backend().memory_store().write_value(expected::settings_key, "lines_timeout", "2");
  backend().at(start + 400, [this] { post(WM_KEYDOWN); });  // inside the grace period, after the wrap
  const RunResult r = run_app("/s");
  const std::uint32_t ran = r.end_tick - start;
  EXPECT_GT(ran, 2000u) << "the grace period and the limit count elapsed time across the wrap";
  EXPECT_LE(ran, 2010u);
}

TEST_F(RunLoopTest, HugeTimeLimitDoesNotOverflow) {
  // 4294968 s * 1000 wraps a 32-bit product to 320 ms; the limit must stay far away.
  backend().memory_store().write_value(expected::settings_key, "lines_timeout", "4294968");
  // The stop lies well beyond the point where a wrapped limit would act: 4294968000 - 4294967296
  // leaves 704 ms. The text itself fits a signed 32-bit number, so reading it does not cut it
  // down.
  stop_at(3000);
  const RunResult r = run_app("/s");
  EXPECT_GE(elapsed(r), 3000u);
}

TEST_F(RunLoopTest, UnreadableCursorCountsAsNoMovement) {
  backend().at(kStart + 900, [] { platform::headless().set_cursor_readable(false); });
  // A key has to end this run, because a pointer move would go unseen. If a failed read were taken
  // as position (0, 0), it would lie 100 pixels from the start and end the run near 900 ms.
  post_at(3000, WM_KEYDOWN);
  const RunResult r = run_app("/s");
  EXPECT_GE(elapsed(r), 3000u);
  EXPECT_LE(elapsed(r), 3010u);
}

TEST_F(RunLoopTest, HiddenSaverWindowEndsAfterTheGracePeriod) {
  // The window is hidden inside the grace period, yet the run must last beyond it: visibility is
  // judged only from the first pass after kGrace.
  backend().at(kStart + 200, [] { current_window->ShowWindow(SW_HIDE); });
  stop_at(3000);
  const RunResult r = run_app("/s");
  EXPECT_GT(elapsed(r), kGrace);
  EXPECT_LE(elapsed(r), kGrace + 10);
}

TEST_F(RunLoopTest, CursorHiddenDuringTheRainAndShownAfter) {
  // 99 is a value the display count will not have, so the test also fails if the callback does not
  // run.
  int during = 99;
  backend().at(kStart + 500, [this, &during] { during = backend().cursor_display_count(); });
  stop_at(1000);
  run_app("/s");
  // A count below 0 hides the cursor. Exactly -1 means one hide, and 0 after the run means it was
  // matched by one show.
  EXPECT_EQ(during, -1);
  EXPECT_EQ(backend().cursor_display_count(), 0);
}

TEST_F(RunLoopTest, ConfigurationModeOpensTheDialogAfterTheFirstFrameAndIgnoresInput) {
  std::vector<int> counters;
  // The callbacks fall at the ends of the first three passes and read the counter after each
  // frame.
  for (std::uint32_t pass = 1; pass <= 3; ++pass)
    backend().at(kStart + 10 * pass, [&counters] { counters.push_back(frame_counter); });
  bool dialog_shown = false;
  backend().at(kStart + 500, [&dialog_shown] {
    const HWND dialog = settings_dialog.GetSafeHwnd();
    dialog_shown = dialog != 0 && IsWindow(dialog) && IsWindowVisible(dialog);
  });
  // Keys, clicks, movement and the time limit cannot end configuration mode; only the dialog's exit.
  backend().memory_store().write_value(expected::settings_key, "lines_timeout", "1");
  post_at(800, WM_KEYDOWN);
  post_at(900, WM_LBUTTONDOWN);
  backend().at(kStart + 1000, [] { platform::headless().set_cursor_pos(900, 900); });
  backend().at(kStart + 2500, [] {
    // The exit is requested only if the dialog is really open; otherwise the state check after the
    // run fails instead of being satisfied by this write.
    if (dialog_state == DialogState::open) dialog_state = DialogState::exit_requested;
  });
  const RunResult r = run_app("/c");
  EXPECT_EQ(config_mode, 1);
  EXPECT_TRUE(dialog_shown) << "the settings dialog was not open above the rain";
  // The first pass draws frame 1 and opens the dialog, which sets the counter to 10000.
  EXPECT_EQ(counters, (std::vector<int>{1, 10001, 10002}));
  EXPECT_EQ(dialog_state, DialogState::exit_requested);
  EXPECT_GE(elapsed(r), 2500u) << "input or the time limit ended configuration mode";
  EXPECT_LE(elapsed(r), 2510u) << "the first pass after the dialog's exit ends the loop";
}

// Adds a host window for /p runs. SetUp is virtual, so calling it again inside a test's loop also
// makes a new host, which is needed once a case has hidden or destroyed the old one.
class PreviewLoopTest : public RunLoopTest {
 protected:
  void SetUp() override {
    RunLoopTest::SetUp();
    // The rectangle is left, top, right, bottom, so the host is 200 by 150.
    host = backend().create_host_window({200, 200, 400, 350}, "host");
  }
  RunResult run_preview() { return run_app("/p " + std::to_string(host)); }
  platform::WindowId host = 0;
};

TEST_F(PreviewLoopTest, HidingOrDestroyingTheHostEndsThePreviewAfterTheGrace) {
  for (bool destroy : {false, true}) {
    reset_program_state();
    SetUp();
    const auto h = host;
    // The host goes away at 300 ms, but the preview checks it only after the grace period, as the
    // saver does with its own window.
    backend().at(kStart + 300, [h, destroy] {
      if (destroy) platform::headless().destroy_window(h);
      else platform::headless().show_window(h, SW_HIDE);
    });
    const RunResult r = run_preview();
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    EXPECT_EQ(r.returned, 0);
    EXPECT_GT(elapsed(r), kGrace);
    EXPECT_LE(elapsed(r), kGrace + 10);
  }
}

TEST_F(PreviewLoopTest, KeysAndMovementDoNotEndThePreview) {
  // Both inputs come after the grace period, when they would end a /s run. Hiding the host is what
  // ends this one.
  post_at(1000, WM_KEYDOWN);
  backend().at(kStart + 1100, [] { platform::headless().set_cursor_pos(900, 900); });
  backend().at(kStart + 2000, [this] { platform::headless().show_window(host, SW_HIDE); });
  const RunResult r = run_preview();
  EXPECT_GE(elapsed(r), 2000u);
  EXPECT_LE(elapsed(r), 2010u);
}

TEST_F(PreviewLoopTest, ACommandToThePreviewWindowEndsTheProcessAtOnce) {
  for (UINT message : {WM_COMMAND, WM_SYSCOMMAND}) {
    reset_program_state();
    SetUp();
    // Unlike the other exit rules, this one does not wait for the grace period: the run is over
    // within one pass of 200 ms.
    post_at(200, message);  // inside the grace period
    const RunResult r = run_preview();
    SCOPED_TRACE(message);
    // An exit status is there only when the run ended the process instead of returning. The
    // assertion has to come first, because the next line dereferences it.
    ASSERT_TRUE(r.exit_status);
    EXPECT_EQ(*r.exit_status, 0);
    EXPECT_LE(elapsed(r), 210u);
    EXPECT_FALSE(backend().is_window(r.window)) << "the window was closed first";
  }
}

TEST_F(PreviewLoopTest, ACommandAfterTheGraceAlsoEndsThePass) {
  // Addressed to another window, a command is only the pass's message: the loop leaves.
  backend().at(kStart + 1000, [this] { PostMessageA(host, WM_COMMAND, 0, 0); });
  stop_at(3000);
  // The pointer move of stop_at does not end a preview, so hiding the host is the real fallback
  // here.
  backend().at(kStart + 3000, [this] { platform::headless().show_window(host, SW_HIDE); });
  const RunResult r = run_preview();
  EXPECT_FALSE(r.exit_status);
  EXPECT_LE(elapsed(r), 1010u);
}

TEST_F(PreviewLoopTest, TinyHostStillGivesTenByTen) {
  reset_program_state();
  // The base's set-up alone: this test makes its own, tiny host.
  RunLoopTest::SetUp();  // NOLINT(bugprone-parent-virtual-call)
  host = backend().create_host_window({0, 0, 4, 3});
  backend().at(kStart + 800, [this] { platform::headless().show_window(host, SW_HIDE); });
  run_preview();
  // The 4 by 3 host is below the smallest size the rain is laid out for, so both sides are raised
  // to 10.
  EXPECT_EQ(screen_width, 10);
  EXPECT_EQ(screen_height, 10);
}

TEST_F(RunLoopTest, SpanCoversTheVirtualDesktopOnlyWithSeveralMonitors) {
  // With the setting on, the size is the box around all monitors, which may start at negative
  // coordinates: in the last case 800 - (-1024) = 1824 wide and 668 - (-100) = 768 high. With it
  // off, the first monitor alone counts.
  struct Case {
    std::vector<platform::IRect> monitors;
    const char* multimon;
    int w, h;
  } cases[] = {
      {{{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}}, "1", 3000, 1920},
      {{{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}}, "0", 1920, 1080},
      {{{0, 0, 640, 480}}, "1", 640, 480},
      {{{0, 0, 800, 600}, {-1024, -100, 0, 668}}, "1", 1824, 768},
  };
  for (const Case& c : cases) {
    reset_program_state();
    SetUp();
    backend().set_monitors(c.monitors);
    backend().memory_store().write_value(expected::settings_key, "lines_multimon", c.multimon);
    stop_at(800);
    run_app("/s");
    EXPECT_EQ(screen_width, c.w);
    EXPECT_EQ(screen_height, c.h);
  }
}

// A monitor plugged in or switched off while the saver runs: the window covers the new
// virtual desktop at once, and the rain is laid anew over it.
TEST_F(RunLoopTest, ANewScreenLayoutIsCoveredAndRainedOn) {
  const platform::IRect one{0, 0, 320, 240}, beside{320, 0, 720, 300};
  for (const char* mode : {"/s", "/c"}) {
    SCOPED_TRACE(mode);
    reset_program_state();
    SetUp();
    backend().memory_store().write_value(settings_key, "lines_multimon", "1");
    struct Seen {
      int width = 0, height = 0;
      platform::IRect window{};
      // The default background is 0, so a non-zero pixel counts as rain.
      int lit_beyond = 0;  // pixels of the surface right of the first monitor that are not background
    } grown, shrunk;
    auto look = [](Seen& seen) {
      seen.width = screen_width;
      seen.height = screen_height;
      const HWND w = current_window->GetSafeHwnd();
      seen.window = *platform::headless().window_rect(w);
      const fw::Surface* s = platform::headless().window_surface(w);
      for (int y = 0; s && y < s->height(); ++y)
        for (int x = 320; x < s->width(); ++x) seen.lit_beyond += s->pixel(x, y) != 0;
    };
    backend().at(kStart + 1000, [&] { platform::headless().set_monitors({one, beside}); });
    // The 1500 ms since the change give the new columns time to draw beyond x = 320.
    backend().at(kStart + 2500, [&] { look(grown); });
    backend().at(kStart + 2600, [&] { platform::headless().set_monitors({one}); });
    backend().at(kStart + 2700, [&] { look(shrunk); });
    stop_at(2800);
    // Configuration mode ignores the pointer move of stop_at, so the dialog's exit has to end that
    // run.
    if (std::string(mode) == "/c") backend().at(kStart + 2800, [] { dialog_state = DialogState::exit_requested; });
    run_app(mode);
    EXPECT_EQ(grown.width, 720);
    EXPECT_EQ(grown.height, 300);
    EXPECT_EQ(grown.window, (platform::IRect{0, 0, 720, 300}));
    EXPECT_GT(grown.lit_beyond, 100) << "no rain on the new monitor";
    EXPECT_EQ(shrunk.width, 320);
    EXPECT_EQ(shrunk.height, 240);
    EXPECT_EQ(shrunk.window, one);
    // After shrinking, no column in use may keep a place on the removed monitor.
    for (int i = 0; i < saver_settings.lines_cnt; ++i) EXPECT_LT(rain_columns[i].x, 320.0) << i;
  }
}

// A preview keeps to its host whatever the monitors do.
TEST_F(PreviewLoopTest, ANewScreenLayoutLeavesThePreviewInItsHost) {
  // Starts as an empty rectangle, so the comparison also fails if the callback that fills it does
  // not run.
  platform::IRect seen{};
  backend().at(kStart + 1000, [] { platform::headless().set_monitors({{0, 0, 320, 240}, {320, 0, 1000, 700}}); });
  backend().at(kStart + 1200, [&] { seen = *platform::headless().window_rect(current_window->GetSafeHwnd()); });
  backend().at(kStart + 1300, [this] { platform::headless().destroy_window(host); });
  run_preview();
  EXPECT_EQ(seen, (platform::IRect{200, 200, 400, 350}));
}

}  // namespace
