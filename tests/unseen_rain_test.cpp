// The run loop while nobody can see the rain (its window wholly covered, its host hidden,
// the display off), on the virtual clock: no frame is stepped or presented, the loop waits
// for what could change anything instead of passing every 10 ms, the exit rules and the
// time limit end it as they would a seen saver, and once seen again the whole window is
// presented and the rain goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "res/resource_ids.h"
#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "dialog/settings_dialog.h"
#include "tests/support/expected_facts.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"

namespace {

// Virtual clock reading, in milliseconds, at which a run starts. at() and elapsed() both count
// from it, so the times in the tests are relative to the start of the run.
constexpr std::uint32_t kStart = 90000;
constexpr int kScreenW = 320, kScreenH = 240;  // small_screen's monitor

// The ways the window system hides the rain, each with its undoing.
enum class Unseen { covered, display_off };
const char* name(Unseen u) { return u == Unseen::covered ? "covered" : "display off"; }

// Covering goes through current_window, so that case needs a run whose window is already open and
// is used from inside a scheduled callback. The display can be switched at any moment, even before
// the run.
void set_unseen(Unseen u, bool unseen) {
  auto& b = platform::headless();
  if (u == Unseen::display_off) b.set_display_on(!unseen);
  else b.window(current_window->GetSafeHwnd())->covered = unseen;
}

class UnseenRainTest : public ProgramTest {
 protected:
  // The base class resets the program first, because small_run_at writes its settings, clock and
  // pointer into the backend that the reset clears. Tests that loop over cases call this again for
  // each one, so no case inherits the hidden state or the ended run of the one before.
  void SetUp() override {
    ProgramTest::SetUp();
    small_run_at(backend(), kStart);
  }
  // Has to be called before run_app, which returns only when the run is over; the callbacks fire
  // within it as the virtual clock advances.
  void at(std::uint32_t ms, std::function<void()> fn) { backend().at(kStart + ms, std::move(fn)); }
  // Ends a run by a pointer jump far from the resting place at (100, 100). Tests that expect an
  // earlier end keep it as a fallback, so a failure shows up as a late end tick.
  void stop_at(std::uint32_t ms) {
    at(ms, [] { platform::headless().set_cursor_pos(10000, 10000); });
  }
  void write(const char* name, const std::string& value) {
    backend().memory_store().write_value(expected::settings_key, name, value);
  }
  std::uint32_t elapsed(const RunResult& r) const { return r.end_tick - kStart; }
  // Work done: frames stepped (the counter), pauses of a seen pass, waits of an unseen one, presents.
  struct Work {
    int frames = 0;
    std::uint32_t sleeps = 0, waits = 0;
    std::uint64_t presents = 0;
  };
  // The counters run on through the whole run, so a single snapshot says little; tests subtract
  // two of them to get the work of an interval.
  Work work() { return Work{frame_counter, backend().sleeps(), backend().waits(), backend().presents()}; }
};

TEST_F(UnseenRainTest, NothingIsSteppedOrPresentedWhileUnseenAndTheRainGoesOnAfter) {
  for (Unseen u : {Unseen::covered, Unseen::display_off}) {
    reset_program_state();
    SetUp();
    SCOPED_TRACE(name(u));
    // Filled by reference from the callbacks while run_app is on the stack, and read only after it
    // returns.
    Work hidden, shown, later;
    at(1000, [&] {
      set_unseen(u, true);
      hidden = work();
    });
    at(3000, [&] {
      // Taken before the rain is made visible again, so frames of the resumed rain cannot count as
      // hidden work.
      shown = work();
      set_unseen(u, false);
    });
    at(3500, [&] { later = work(); });
    stop_at(4000);
    run_app("/s");
    // One second holds about 100 passes of 10 ms; 90 leaves room for ten fewer.
    EXPECT_GE(hidden.frames, 90) << "a seen saver steps a frame every pass of 10 ms";
    EXPECT_EQ(shown.frames, hidden.frames) << "frames stepped while nobody could see them";
    EXPECT_EQ(shown.presents, hidden.presents) << "presented while nobody could see it";
    EXPECT_EQ(shown.sleeps, hidden.sleeps) << "passes went on every 10 ms";
    // Two seconds of passes would be 200; the loop only wakes for what is scheduled.
    EXPECT_LE(shown.waits - hidden.waits, 3u);
    // From 3000 to 3500 ms about 50 passes fit, of which 45 are required.
    EXPECT_GE(later.frames - shown.frames, 45) << "the rain did not go on when seen again";
  }
}

TEST_F(UnseenRainTest, WhenSeenAgainTheWholeWindowIsPresentedOnce) {
  for (Unseen u : {Unseen::covered, Unseen::display_off}) {
    reset_program_state();
    SetUp();
    SCOPED_TRACE(name(u));
    at(1000, [u] { set_unseen(u, true); });
    at(2000, [u] {
      set_unseen(u, false);
      // Recording starts only at the return, so the first record is the first present after the
      // wait and earlier whole-window presents are not counted.
      platform::headless().record_presents(true);
    });
    stop_at(2500);
    run_app("/s");
    const auto& records = backend().presented();
    ASSERT_GE(records.size(), 2u);
    const auto covers_all = [](const platform::HeadlessBackend::PresentRecord& p) {
      for (const platform::Rect& r : p.rectangles)
        if (r.x == 0 && r.y == 0 && r.w == kScreenW && r.h == kScreenH) return true;
      return false;
    };
    EXPECT_TRUE(covers_all(records.front())) << "the first present after the wait is not the whole window";
    int whole = 0;
    for (const auto& p : records) whole += covers_all(p) ? 1 : 0;
    EXPECT_EQ(whole, 1) << "only the return is presented whole; the frames after it send their damage";
  }
}

TEST_F(UnseenRainTest, TheTimeLimitEndsAnUnseenSaverOnTime) {
  for (Unseen u : {Unseen::covered, Unseen::display_off}) {
    reset_program_state();
    SetUp();
    SCOPED_TRACE(name(u));
    // Written after SetUp, whose reset would otherwise come later than the value, and before the
    // run that is to use it.
    write("lines_timeout", "5");
    Work hidden;
    at(800, [&] {
      set_unseen(u, true);
      hidden = work();
    });
    const RunResult r = run_app("/s");
    EXPECT_GT(elapsed(r), 5000u);
    EXPECT_LE(elapsed(r), 5010u) << "as late as the first seen pass past the limit, no later";
    // The counter at the end of the run equals the one at 800 ms, so neither the wait nor the exit
    // stepped a frame.
    EXPECT_EQ(frame_counter, hidden.frames);
    EXPECT_LE(backend().waits() - hidden.waits, 3u) << "the unseen saver woke before its time limit";
  }
}

TEST_F(UnseenRainTest, InputEndsAnUnseenSaverAsItEndsASeenOne) {
  enum class Input { key, click, move, right_click };
  struct Case {
    Input input;
    bool ends;
  } cases[] = {{Input::key, true}, {Input::click, true}, {Input::move, true}, {Input::right_click, false}};
  for (const Case& c : cases) {
    reset_program_state();
    SetUp();
    SCOPED_TRACE(static_cast<int>(c.input));
    backend().set_display_on(false);
    at(2000, [c] {
      // Looked up when the callback fires, since the window exists only once the run has opened
      // it.
      const HWND rain = current_window->GetSafeHwnd();
      switch (c.input) {
        case Input::key: PostMessageA(rain, WM_KEYDOWN, 'X', 0); break;
        case Input::click: PostMessageA(rain, WM_LBUTTONDOWN, 0, 0); break;
        case Input::right_click: PostMessageA(rain, WM_RBUTTONDOWN, 0, 0); break;
        // From (100, 100) to (141, 100) is 41 pixels, one more than the 40 a move may cover
        // without ending the saver.
        case Input::move: platform::headless().set_cursor_pos(141, 100); break;
      }
    });
    // The right click must not end the run, so this later move does; for the other inputs it would
    // come too late to meet the 2010 ms bound.
    stop_at(4000);
    const RunResult r = run_app("/s");
    if (c.ends) {
      EXPECT_GE(elapsed(r), 2000u);
      EXPECT_LE(elapsed(r), 2010u);
    } else {
      EXPECT_GE(elapsed(r), 4000u);
    }
    EXPECT_EQ(frame_counter, 0) << "the display was off from the start";
  }
}

TEST_F(UnseenRainTest, AMoveDuringTheGracePeriodEndsAnUnseenSaverWhenTheGraceIsOver) {
  // Held from 300 ms on: a seen saver ends in its first pass past 700 ms, so must an unseen one.
  backend().set_display_on(false);
  // The pointer stays at (300, 300), so the distance from (100, 100) still stands when the grace
  // period is over and no second move is needed.
  at(300, [] { platform::headless().set_cursor_pos(300, 300); });
  stop_at(3000);
  const RunResult r = run_app("/s");
  EXPECT_GT(elapsed(r), 700u);
  EXPECT_LE(elapsed(r), 710u);
}

TEST_F(UnseenRainTest, ConfigurationModeRunsTheRainBehindTheDialogUntilTheRainIsCovered) {
  Work open, covered;
  at(500, [&] {
    open = work();
    set_unseen(Unseen::covered, true);
  });
  at(1500, [&] {
    covered = work();
    // The dialog still answers while the rain waits: Exit ends the run.
    platform::headless().user_click(platform::headless().control(settings_dialog.GetSafeHwnd(), dlg::kExit));
  });
  stop_at(5000);
  const RunResult r = run_app("/c");
  // About 50 passes fit into the first 500 ms; 40 of them are required on top of the 10000.
  EXPECT_GE(open.frames, 10000 + 40) << "the rain did not run behind the open dialog";
  EXPECT_EQ(covered.frames, open.frames) << "a covered rain stepped on behind the dialog";
  // Tells an end by the Exit button from one by the fallback move at 5000 ms.
  EXPECT_EQ(dialog_state, DialogState::exit_requested);
  EXPECT_GE(elapsed(r), 1500u);
  EXPECT_LE(elapsed(r), 1510u) << "the dialog's Exit did not end the waiting run at once";
}

TEST_F(UnseenRainTest, ConfigurationModeOpensItsDialogInTheFirstPassAlsoOnADarkDisplay) {
  backend().set_display_on(false);
  bool open_at_20_ms = false;
  // Two passes of 10 ms after the start, long before anything else is scheduled.
  at(20, [&open_at_20_ms] { open_at_20_ms = dialog_state == DialogState::open; });
  at(1000, [] { dialog_state = DialogState::exit_requested; });
  const RunResult r = run_app("/c");
  EXPECT_TRUE(open_at_20_ms) << "the dialog waited for the rain to be seen";
  EXPECT_GE(elapsed(r), 1000u);
  EXPECT_LE(elapsed(r), 1010u);
}

TEST_F(UnseenRainTest, AHackWithItsHostHiddenStopsAndGoesOnWhenTheHostShowsAgain) {
  const platform::WindowId host = backend().create_host_window({200, 100, 600, 400}, "host");
  Work hidden, shown, later;
  at(1000, [&] {
    // Hides the host and not the rain's own window, so the loop has to notice the state of the
    // parent.
    platform::headless().show_window(host, SW_HIDE);
    hidden = work();
  });
  at(2000, [&] {
    shown = work();
    platform::headless().show_window(host, SW_SHOWNORMAL);
  });
  at(2500, [&] { later = work(); });
  // Destroying the host is what ends this run; no pointer move is scheduled, and the end tick is
  // checked against this moment.
  at(3000, [host] { platform::headless().destroy_window(host); });
  // Set after the fixture's reset and before the run, whose command line is empty and names no
  // host.
  hack_host = static_cast<HWND>(host);
  const RunResult r = run_app("");
  EXPECT_EQ(shown.frames, hidden.frames);
  EXPECT_LE(shown.waits - hidden.waits, 2u);
  EXPECT_GE(later.frames - shown.frames, 45);
  EXPECT_GE(elapsed(r), 3000u);
  EXPECT_LE(elapsed(r), 3010u);
}

}  // namespace
