// The real program under its own X server: the rain on screen pixel by pixel, the exit
// rules driven with xdotool (with and without a window manager), the preview inside a
// host window, the second start, the password-change message, and the span over two
// monitors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>

#include "glyphs/colour_ramp.h"
#include "settings/saver_settings.h"
#include "program_session.h"
#include "tests/support/expected_facts.h"

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr std::uint32_t kHead = expected::default_head_pixel;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kStartTimeout = milliseconds(20000);
constexpr auto kEndWithin = milliseconds(5000);
// The run loop forgets input for a while from its start; a little more for the clock's steps.
constexpr auto kGracePeriod = milliseconds(expected::grace_period_ms + expected::grace_margin_ms);
// Frames the rain must draw after an input that must not end it: passes that saw the input.
constexpr int kFramesAfterInput = 5;
constexpr auto kFramesWithin = milliseconds(20000);

std::uint32_t pixel_of(COLORREF c) { return expected::pixel_of_colorref(c); }

// Every colour the strips can hold at the defaults: five shades, three rings of each, and
// the background.
std::set<std::uint32_t> default_palette() {
  const SaverSettings d = default_settings();
  saver_settings = d;
  std::set<std::uint32_t> colours{pixel_of(d.lines_background)};
  const SplitColor bg = split_color(d.lines_background);
  for (int shade = 0; shade < 5; ++shade) {
    colours.insert(pixel_of(scale_color(shade_factors[shade], d.lines_color)));
    for (int k = 1; k <= 3; ++k) colours.insert(pixel_of(ring_color(3.0, k, shade, bg)));
  }
  return colours;
}

struct PaletteCheck {
  std::size_t foreign = 0;  // pixels the strips cannot produce
  std::size_t heads = 0;
  std::size_t lit = 0;  // anything but the background
  int first_foreign_x = -1, first_foreign_y = -1;
  std::uint32_t first_foreign = 0;
};

PaletteCheck check_palette(const e2e::Pixels& p) {
  static const std::set<std::uint32_t> palette = default_palette();
  PaletteCheck c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t v = p.at(x, y);
      if (v == kHead) ++c.heads;
      if (v != 0) ++c.lit;
      if (!palette.count(v)) {
        if (c.foreign++ == 0) {
          c.first_foreign_x = x;
          c.first_foreign_y = y;
          c.first_foreign = v;
        }
      }
    }
  return c;
}

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

// The saver's session: the program under test is one process, watched on a full HD screen.
class SaverSession : public e2e::ProgramSession {
 protected:
  bool start_server(int width = kWidth, int height = kHeight) { return x_.start_xvfb(width, height); }

  using ProgramSession::launch;
  void launch(const std::vector<std::string>& args) { launch(program_, args); }

  // The rain is on screen once a head glyph shows in the given area.
  bool wait_for_rain(int x, int y, int width, int height, milliseconds timeout = kStartTimeout) {
    return wait_for_colour(kHead, x, y, width, height, timeout, &program_);
  }
  bool wait_for_rain() { return wait_for_rain(0, 0, kWidth, kHeight); }

  // The settings dialog, mapped; its window id goes into `dialog`.
  bool wait_for_dialog(unsigned long& dialog) {
    return e2e::wait_until(
        [&] {
          const auto d = x_.find_windows("Orvellan - settings");
          if (d.size() != 1 || !x_.geometry(d[0]) || !x_.geometry(d[0])->viewable) return false;
          dialog = d[0];
          return seen_running();
        },
        kStartTimeout);
  }

  void pass_grace_period() { ProgramSession::pass_grace_period(kGracePeriod); }

  // The full-screen saver takes the keyboard and the pointer once its grace period is over
  // and its grabs hold (it retries them on every pass until they do).
  void wait_until_input_counts() {
    pass_grace_period();
    ASSERT_TRUE(e2e::wait_until([&] { return x_.keyboard_grabbed() && x_.pointer_grabbed(); }, kStartTimeout))
        << "the saver does not hold the keyboard and pointer grabs";
  }

  // The rain has drawn some frames more in the area since the call, so the passes that took
  // an input sent before it are over; or the program has ended, which the caller checks.
  bool frames_drawn(int x = 0, int y = 0, int width = kWidth, int height = kHeight) {
    return ProgramSession::frames_drawn(x, y, width, height, kFramesAfterInput, kFramesWithin, &program_);
  }

  // Sends an input that ends the saver, again while the saver still runs after it has drawn
  // some frames: a key or click counts only when it is the first message of a pass, and one
  // that arrives while a pass drains its queue is taken and forgotten (a loaded machine
  // stretches that moment).
  void send_ending(const std::vector<std::string>& input) {
    for (int attempt = 0; attempt < 3 && program_.running(); ++attempt) {
      ASSERT_EQ(xdotool(input), 0);
      if (attempt > 0) std::cout << "note: the ending input was sent " << attempt + 1 << " times\n";
      if (program_.wait_exit(milliseconds(2000))) return;
      ASSERT_TRUE(frames_drawn()) << "the rain stopped";
    }
  }

  // A second start in `mode` ends at once with status 0, and the first keeps running.
  void second_start_ends(const std::string& mode) {
    e2e::Child second;
    launch(second, {mode});
    const auto status = second.wait_exit(milliseconds(20000));
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(program_.running());
  }

  bool focus_reached(unsigned long window) {
    return e2e::wait_until([&] { return x_.focus_in(window); }, kStartTimeout);
  }

  e2e::Child program_;
};

// Cell-wide columns of the area that show a head glyph.
int head_columns(const e2e::Pixels& p) {
  constexpr int kCell = 14;  // the small glyph sheet's cell width
  std::set<int> columns;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, y) == kHead) columns.insert(x / kCell);
  return static_cast<int>(columns.size());
}

// ---- the rain on screen ----

TEST_F(SaverSession, FullScreenRainShowsOnlyStripColoursWithHeads) {
  require({"Xvfb", "import", "convert", "identify"});
  ASSERT_TRUE(start_server());
  x_.paint_root(0xFFFFFF);
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  // More columns start after the first hundred frames.
  ASSERT_TRUE(e2e::wait_until([&] { return head_columns(x_.screenshot(0, 0, kWidth, kHeight)) >= 3; }, kStartTimeout))
      << "fewer than three columns fall";

  const auto saver = x_.find_windows(expected::window_title);
  ASSERT_EQ(saver.size(), 1u);
  const auto g = x_.geometry(saver[0]);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  EXPECT_EQ(g->width, kWidth);
  EXPECT_EQ(g->height, kHeight);

  // The root is white: any pixel the window leaves uncovered is no strip colour.
  const e2e::Pixels shot = x_.screenshot_with_import(artifact("full-screen-rain.png"));
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  const PaletteCheck c = check_palette(shot);
  EXPECT_EQ(c.foreign, 0u) << "first at " << c.first_foreign_x << "," << c.first_foreign_y << ": "
                           << hex(c.first_foreign);
  EXPECT_GT(c.heads, 0u);
  EXPECT_GT(c.lit, c.heads);
  EXPECT_LT(c.lit, shot.rgb.size() / 2) << "the background should dominate";
  ASSERT_TRUE(program_.running());
}

// ---- the glyph scale ----

// Pixels that differ from the top-left pixel of their aligned k x k block.
std::size_t broken_blocks(const e2e::Pixels& p, int k) {
  std::size_t broken = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) broken += p.at(x, y) != p.at(x - x % k, y - y % k);
  return broken;
}

struct ScaleCase {
  const char* name;
  const char* resources;  // the X resource database of the server
  const char* stored;     // lines_scale in the store, or null
  int factor;
  const char* set = nullptr;  // a --set lines_scale=N for this run, or null
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaledRain : public SaverSession, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaledRain, EveryGlyphPixelIsABlockOfTheFactorInStripColours) {
  const ScaleCase c = GetParam();
  require({"Xvfb", "xrdb"});
  ASSERT_TRUE(start_server());
  if (*c.resources) {
    ASSERT_TRUE(x_.merge_resources(c.resources));
  }
  if (c.stored) box_.store_settings({{"lines_scale", c.stored}});
  if (c.set) launch({"--set", c.set, "/S"});
  else launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  // Enough of the rain to judge: about ten heads on screen.
  e2e::Pixels shot;
  const std::size_t head_pixels = 600u * static_cast<std::size_t>(c.factor * c.factor);
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        shot = x_.screenshot(0, 0, kWidth, kHeight);
        return check_palette(shot).heads > head_pixels;
      },
      kStartTimeout))
      << log();
  x_.save_png(shot, artifact(std::string("scaled-rain-") + c.name + ".png"));
  const PaletteCheck colours = check_palette(shot);
  EXPECT_EQ(colours.foreign, 0u) << "first at " << colours.first_foreign_x << "," << colours.first_foreign_y << ": "
                                 << hex(colours.first_foreign);
  // Cells on a grid of 14 k pixels, each strip pixel a k x k block: all blocks are whole.
  EXPECT_EQ(broken_blocks(shot, c.factor), 0u);
  if (c.factor > 1) {
    EXPECT_GT(broken_blocks(shot, 2 * c.factor), 0u) << "the glyphs are not larger than the factor";
  } else {
    EXPECT_GT(broken_blocks(shot, 2), 1000u) << "at factor 1 the glyph pixels stand alone";
  }
  ASSERT_TRUE(program_.running());
}

INSTANTIATE_TEST_SUITE_P(Scale, ScaledRain,
                         ::testing::Values(ScaleCase{"AutomaticAt192Dpi", "Xft.dpi: 192", nullptr, 2},
                                           ScaleCase{"AutomaticAt288Dpi", "Xft.dpi: 288", nullptr, 3},
                                           ScaleCase{"StoredFactor2At96Dpi", "", "2", 2},
                                           ScaleCase{"StoredFactor1At192Dpi", "Xft.dpi: 192", "1", 1},
                                           ScaleCase{"SetFactor2OverAStoredFactor1", "", "1", 2, "lines_scale=2"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the exit rules ----

enum class Input { key, left_click, move_x, move_y, time_limit };

struct ExitCase {
  const char* name;
  Input input;
  bool window_manager;
  bool other_window_focused = false;  // the keyboard is with another program's window at the start
};

// gtest prints a parameter by its name, not by its bytes (a pointer among them).
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitRules : public SaverSession, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitRules, EndsOnlyOnWhatEndsTheSaver) {
  const ExitCase& c = GetParam();
  require(c.window_manager ? std::vector<std::string>{"Xvfb", "xdotool", "openbox"}
                           : std::vector<std::string>{"Xvfb", "xdotool"});
  ASSERT_TRUE(start_server());
  if (c.window_manager) {
    ASSERT_TRUE(x_.start_openbox());
  }
  if (c.input == Input::time_limit) box_.store_settings({{"lines_timeout", "5"}});
  if (c.other_window_focused) {
    const unsigned long other = x_.create_window(40, 40, 300, 200, 0xFFFFFF, false);
    std::string focused;
    ASSERT_TRUE(e2e::wait_until(
        [&] {
          // Under a window manager the focus is the manager's to give: ask it.
          xdotool({c.window_manager ? "windowactivate" : "windowfocus", std::to_string(other)});
          e2e::run({"xdotool", "getwindowfocus"}, x_.env(), milliseconds(5000), &focused);
          return std::strtoul(focused.c_str(), nullptr, 10) == other;
        },
        milliseconds(5000)))
        << "focus is with " << focused << ", not " << other;
  }
  ASSERT_EQ(xdotool({"mousemove", "500", "500"}), 0);
  const auto started = Clock::now();
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  wait_until_input_counts();
  if (HasFatalFailure()) return;

  switch (c.input) {
    case Input::key: send_ending({"key", "x"}); break;
    case Input::left_click:
      // Right, middle and wheel buttons leave the rain running.
      for (const char* button : {"3", "2", "4", "5"}) ASSERT_EQ(xdotool({"click", button}), 0);
      ASSERT_TRUE(frames_drawn()) << "the rain stopped: " << log();
      ASSERT_TRUE(program_.running()) << "a button other than the left one ended the saver";
      send_ending({"click", "1"});
      break;
    case Input::move_x:
    case Input::move_y: {
      // 40 pixels on both axes is not yet a move; 41 on one axis is.
      ASSERT_EQ(xdotool({"mousemove", "540", "540"}), 0);
      ASSERT_TRUE(frames_drawn()) << "the rain stopped: " << log();
      ASSERT_TRUE(program_.running()) << "a move of 40 px ended the saver";
      const bool along_x = c.input == Input::move_x;
      ASSERT_EQ(xdotool({"mousemove", along_x ? "541" : "540", along_x ? "540" : "541"}), 0);
      break;
    }
    case Input::time_limit: {
      const auto status = program_.wait_exit(milliseconds(15000));
      const auto elapsed = Clock::now() - started;
      ASSERT_TRUE(status) << "the time limit did not end the saver";
      EXPECT_EQ(*status, 0) << log();
      EXPECT_GT(elapsed, milliseconds(5000));
      EXPECT_LT(elapsed, milliseconds(5000) + kStartTimeout / 2);
      return;
    }
  }
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "still running " << kEndWithin.count() << " ms after the input";
  EXPECT_EQ(*status, 0) << log();
}

TEST_F(SaverSession, CursorIsHiddenWhileTheRainRunsAndShownAfter) {
  require({"Xvfb", "xdotool"});
  ASSERT_TRUE(start_server());
  ASSERT_EQ(xdotool({"mousemove", "500", "500"}), 0);
  if (x_.cursor_visible_pixels() < 0) GTEST_SKIP() << "built without XFixes (libxfixes-dev)";
  ASSERT_GT(x_.cursor_visible_pixels(), 0) << "the server's own cursor is visible";
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  EXPECT_TRUE(e2e::wait_until([&] { return x_.cursor_visible_pixels() == 0; }, milliseconds(3000)))
      << "the cursor still shows over the rain";
  wait_until_input_counts();
  if (HasFatalFailure()) return;
  send_ending({"key", "x"});
  ASSERT_TRUE(program_.wait_exit(kEndWithin));
  EXPECT_GT(x_.cursor_visible_pixels(), 0);
}

// Untouched, the saver draws on once input counts: taking the keyboard and the pointer is no
// input of the user's. (That no time limit applies when it is 0 is the run loop's own test, on
// the virtual clock.)
TEST_F(SaverSession, UntouchedRunsOnOnceInputCounts) {
  require({"Xvfb"});
  ASSERT_TRUE(start_server());
  box_.store_settings({{"lines_timeout", "0"}});
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  wait_until_input_counts();
  if (HasFatalFailure()) return;
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(frames_drawn()) << "the rain stopped";
    ASSERT_TRUE(program_.running()) << log();
  }
}

const ExitCase kExitCases[] = {
    {"Key", Input::key, false},
    {"LeftClick", Input::left_click, false},
    {"MoveX", Input::move_x, false},
    {"MoveY", Input::move_y, false},
    {"TimeLimit", Input::time_limit, false},
    {"KeyUnderOpenbox", Input::key, true},
    {"KeyWhileAnotherWindowHasFocus", Input::key, false, true},
    {"KeyWhileAnotherWindowHasFocusUnderOpenbox", Input::key, true, true},
    {"LeftClickUnderOpenbox", Input::left_click, true},
    {"MoveXUnderOpenbox", Input::move_x, true},
    {"TimeLimitUnderOpenbox", Input::time_limit, true},
};
INSTANTIATE_TEST_SUITE_P(Saver, ExitRules, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the preview in a host window ----

enum class HostEnd { unmap, destroy };

void PrintTo(HostEnd end, std::ostream* os) { *os << (end == HostEnd::unmap ? "unmap" : "destroy"); }

class PreviewHost : public SaverSession, public ::testing::WithParamInterface<HostEnd> {};

constexpr int kHostX = 200, kHostY = 150, kHostW = 320, kHostH = 240;

TEST_P(PreviewHost, RainFillsTheHostUntilItGoes) {
  require({"Xvfb"});
  ASSERT_TRUE(start_server());
  x_.paint_root(0x0000FF);
  const unsigned long host = x_.create_window(kHostX, kHostY, kHostW, kHostH, 0xFFFFFF, false);
  ASSERT_NE(host, 0u);
  launch({"/p", std::to_string(host)});
  ASSERT_TRUE(wait_for_rain(kHostX, kHostY, kHostW, kHostH)) << log();

  // The white host is covered in full, by strip colours only, once the preview has drawn
  // its first frames; during the first hundred only one column runs.
  e2e::Pixels host_area;
  PaletteCheck inside;
  e2e::wait_until(
      [&] {
        host_area = x_.screenshot(kHostX, kHostY, kHostW, kHostH);
        inside = check_palette(host_area);
        return inside.lit > 0 && inside.foreign == 0;
      },
      kStartTimeout);
  x_.save_png(x_.screenshot(0, 0, kWidth, kHeight), artifact("preview.png"));
  if (inside.foreign) x_.save_png(host_area, artifact("preview-foreign.png"));
  EXPECT_EQ(inside.foreign, 0u) << "first at " << inside.first_foreign_x << "," << inside.first_foreign_y << ": "
                                << hex(inside.first_foreign);
  EXPECT_GT(inside.lit, 0u);
  // The rain stays inside its host: no window of the program is larger, and no head
  // glyph shows beside the host.
  for (unsigned long w : x_.find_windows(expected::window_title)) {
    const auto g = x_.geometry(w);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, kHostX);
    EXPECT_EQ(g->y, kHostY);
    EXPECT_EQ(g->width, kHostW);
    EXPECT_EQ(g->height, kHostH);
  }
  const e2e::Pixels beside = x_.screenshot(kHostX + kHostW, 0, kWidth - kHostX - kHostW, kHeight);
  EXPECT_EQ(std::count(beside.rgb.begin(), beside.rgb.end(), 0x0000FFu), static_cast<long>(beside.rgb.size()));

  pass_grace_period();
  if (GetParam() == HostEnd::unmap) x_.unmap_window(host);
  else x_.destroy_window(host);
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "the preview outlived its host";
  EXPECT_EQ(*status, 0) << log();
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewHost, ::testing::Values(HostEnd::unmap, HostEnd::destroy),
                         [](const auto& test) { return test.param == HostEnd::unmap ? "Unmapped" : "Destroyed"; });

TEST_F(SaverSession, PreviewOfAnIdThatIsNoWindowEndsAtOnce) {
  require({"Xvfb"});
  ASSERT_TRUE(start_server());
  const auto started = Clock::now();
  launch({"/p", "4242"});  // far below any client's id range
  const auto status = program_.wait_exit(milliseconds(5000));
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 0) << log();
  EXPECT_LT(Clock::now() - started, milliseconds(5000));
  EXPECT_TRUE(x_.find_windows(expected::window_title).empty());
}

TEST_F(SaverSession, WithoutADisplayEndsAtOnceSayingWhy) {
  require({});
  struct Case {
    std::vector<std::string> args;
    const char* display;  // null: unset
    const char* says;
  };
  // A display number far above any server of the suite, with no socket behind it.
  const Case cases[] = {
      // The saver and the window of our own would run on Wayland too: the line names both.
      {{"/S"}, nullptr, "no display: WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
      {{"--window"}, nullptr, "no display: WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
      {{"--window"}, "", "no display: WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
      {{"--window"}, ":31999", "no display: WAYLAND_DISPLAY is not set, and cannot open the X display \":31999\""},
      // A hack is X alone.
      {{"--root"}, nullptr, "no X display: DISPLAY is not set"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto case_log = box_.root() / ("no-display-" + std::to_string(++n) + ".log");
    SCOPED_TRACE(c.args.front() + " with DISPLAY " + (c.display ? "'" + std::string(c.display) + "'" : "unset"));
    e2e::Child child;
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + box_.config().string(),
                                         "XDG_RUNTIME_DIR=" + box_.runtime().string(),
                                         "HOME=" + box_.root().string(),
                                         "XDG_CACHE_HOME=" + (box_.root() / "cache").string(),
                                         "WAYLAND_DISPLAY=",
                                         "QT_QPA_PLATFORM="};
    if (c.display) environment.push_back(std::string("DISPLAY=") + c.display);
    std::vector<std::string> command{e2e::program().string()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(child.spawn(command, environment, case_log));
    const auto status = child.wait_exit(milliseconds(5000));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string said = e2e::file_text(case_log);
    EXPECT_NE(said.find(std::string("veltrane: ") + c.says + "\n"), std::string::npos) << said;
  }
}

// ---- one instance ----

TEST_F(SaverSession, SecondStartRaisesTheFirstAndEnds) {
  require({"Xvfb"});
  ASSERT_TRUE(start_server());
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();

  // Another program's window over the rain.
  constexpr int kW = 600, kH = 400;
  x_.create_window(0, 0, kW, kH, 0xFFFFFF, true);
  const auto covered = x_.screenshot(0, 0, kW, kH);
  ASSERT_EQ(std::count(covered.rgb.begin(), covered.rgb.end(), 0xFFFFFFu), static_cast<long>(covered.rgb.size()));

  ASSERT_NO_FATAL_FAILURE(second_start_ends("/S"));
  EXPECT_EQ(x_.find_windows(expected::window_title).size(), 1u);
  // The first is on top again: the white window no longer shows.
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        const auto p = x_.screenshot(0, 0, kW, kH);
        return std::count(p.rgb.begin(), p.rgb.end(), 0xFFFFFFu) == 0;
      },
      milliseconds(3000)));
  EXPECT_EQ(check_palette(x_.screenshot(0, 0, kW, kH)).foreign, 0u);
}

// A lock that another local user planted, or a runtime folder that is missing, never keeps
// the saver from running; a planted lock is named on standard error.
TEST_F(SaverSession, APlantedLockOrAMissingRuntimeFolderLetsTheSaverRun) {
  require({"Xvfb"});
  ASSERT_TRUE(start_server());
  const std::filesystem::path lock = box_.runtime() / (std::string(expected::instance_lock) + ".lock");
  const std::filesystem::path target = box_.root() / "planted-target";
  { std::ofstream(target) << "theirs"; }
  std::filesystem::create_symlink(target, lock);
  launch({"/S"});
  ASSERT_TRUE(wait_for_rain()) << log();
  EXPECT_NE(log().find(lock.string()), std::string::npos) << log();
  program_.stop();
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");

  // The runtime folder is gone: a private folder takes its place, and the saver runs.
  std::filesystem::remove_all(box_.runtime());
  e2e::Child second;
  launch(second, {"/S"});
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        const e2e::Pixels p = x_.screenshot(0, 0, kWidth, kHeight);
        return second.running() && std::count(p.rgb.begin(), p.rgb.end(), kHead) > 0;
      },
      kStartTimeout))
      << log();
}

// ---- configuration mode ----

class ConfigurationDialog : public SaverSession, public ::testing::WithParamInterface<bool> {};

TEST_P(ConfigurationDialog, OpensAboveTheRainStoresWhatIsAppliedAndEndsOnExit) {
  const bool window_manager = GetParam();
  require(window_manager ? std::vector<std::string>{"Xvfb", "xdotool", "openbox"}
                         : std::vector<std::string>{"Xvfb", "xdotool"});
  ASSERT_TRUE(start_server());
  if (window_manager) {
    ASSERT_TRUE(x_.start_openbox());
  }
  ASSERT_EQ(xdotool({"mousemove", "100", "100"}), 0);
  launch({"/c"});
  ASSERT_TRUE(wait_for_rain()) << log();
  unsigned long dialog = 0;
  ASSERT_TRUE(wait_for_dialog(dialog)) << log();
  const auto g = x_.geometry(dialog);
  // 177 x 222 dialog units of its font: at 96 dots per inch an 8-point font is 5 to 9
  // pixels wide on average and 11 to 16 high.
  const e2e::DialogUnits du = e2e::units_of_dialog(g->width, g->height);
  EXPECT_GE(du.base_x, 5) << g->width;
  EXPECT_LE(du.base_x, 9) << g->width;
  EXPECT_GE(du.base_y, 11) << g->height;
  EXPECT_LE(du.base_y, 16) << g->height;
  pass_grace_period();

  // The dialog is on top once drawn: its face colour, no strip colour, fills a corner of it.
  e2e::Pixels corner;
  e2e::wait_until(
      [&] {
        corner = x_.screenshot(g->x + 2, g->y + 2, 3, 3);
        return std::count(corner.rgb.begin(), corner.rgb.end(), corner.rgb[0]) == 9 &&
               check_palette(corner).foreign == 9u;
      },
      kStartTimeout);
  x_.save_png(x_.screenshot(0, 0, kWidth, kHeight),
              artifact(std::string("settings-dialog") + (window_manager ? "-openbox" : "") + ".png"));
  for (std::uint32_t v : corner.rgb) EXPECT_EQ(v, corner.rgb[0]);
  EXPECT_EQ(check_palette(corner).foreign, corner.rgb.size()) << "rain shows where the dialog should be";

  // The cursor is back for the dialog, over the rain as well.
  if (x_.cursor_visible_pixels() >= 0) {
    EXPECT_TRUE(e2e::wait_until([&] { return x_.cursor_visible_pixels() > 0; }, milliseconds(3000)));
  }

  // Neither a move nor a key nor a click beside the dialog ends configuration mode.
  ASSERT_EQ(xdotool({"mousemove", "400", "400"}), 0);
  ASSERT_EQ(xdotool({"click", "1"}), 0);
  ASSERT_EQ(xdotool({"key", "x"}), 0);
  ASSERT_TRUE(frames_drawn(0, 0, g->x - 10, kHeight)) << "the rain beside the dialog stopped";
  ASSERT_TRUE(program_.running()) << log();

  // Five clicks on the right arrow of the column count's bar (93 x 7 units at (7, 28)),
  // then Apply (42 x 14 units at (14, 201)): the store holds the new count.
  // Each click shows in the count's display (18 x 12 units at (71, 14)) before the next.
  const int arrow_x = g->x + du.x(7 + 93) - 5, arrow_y = g->y + (du.y(28) + du.y(35)) / 2;
  const int count_x = g->x + du.x(71), count_y = g->y + du.y(14), count_w = du.x(18), count_h = du.y(12);
  for (int i = 0; i < 5; ++i) {
    const e2e::Pixels before = x_.screenshot(count_x, count_y, count_w, count_h);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(arrow_x), std::to_string(arrow_y), "click", "1"}), 0);
    ASSERT_TRUE(e2e::wait_until([&] { return x_.screenshot(count_x, count_y, count_w, count_h).rgb != before.rgb; },
                                kStartTimeout))
        << "click " << i + 1 << " on the arrow did not change the count";
  }
  const int apply_x = g->x + du.x(14 + 21), apply_y = g->y + du.y(201 + 7);
  ASSERT_EQ(xdotool({"mousemove", std::to_string(apply_x), std::to_string(apply_y), "click", "1"}), 0);
  const auto store = box_.config() / "veltrane" / "registry.ini";
  std::string stored;
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        std::ifstream in(store);
        stored.assign(std::istreambuf_iterator<char>(in), {});
        return stored.find("lines_cnt=55") != std::string::npos;
      },
      milliseconds(5000)))
      << stored;

  // Exit, once the dialog shows again after the rain's restart: 42 x 14 units at (122, 201).
  EXPECT_TRUE(e2e::wait_until([&] { return check_palette(x_.screenshot(g->x + 2, g->y + 2, 3, 3)).foreign == 9u; },
                              milliseconds(3000)));
  const int exit_x = g->x + du.x(122 + 21), exit_y = g->y + du.y(201 + 7);
  ASSERT_EQ(xdotool({"mousemove", std::to_string(exit_x), std::to_string(exit_y), "click", "1"}), 0);
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "Exit did not end configuration mode";
  EXPECT_EQ(*status, 0) << log();
}

// A second start of configuration mode brings the first back over another program's window,
// the rain and the dialog above it, and ends.
TEST_P(ConfigurationDialog, ASecondStartRaisesTheFirstAndEnds) {
  const bool window_manager = GetParam();
  require(window_manager ? std::vector<std::string>{"Xvfb", "openbox"} : std::vector<std::string>{"Xvfb"});
  ASSERT_TRUE(start_server());
  if (window_manager) {
    ASSERT_TRUE(x_.start_openbox());
  }
  launch({"/c"});
  ASSERT_TRUE(wait_for_rain()) << log();
  unsigned long dialog = 0;
  ASSERT_TRUE(wait_for_dialog(dialog)) << log();
  const auto g = x_.geometry(dialog);
  ASSERT_TRUE(g);
  const auto dialog_face = [&] {
    const e2e::Pixels corner = x_.screenshot(g->x + 2, g->y + 2, 3, 3);
    return std::count(corner.rgb.begin(), corner.rgb.end(), corner.rgb[0]) == 9 && corner.rgb[0] != 0xFFFFFFu &&
           check_palette(corner).foreign == 9u;
  };
  ASSERT_TRUE(e2e::wait_until(dialog_face, kStartTimeout));

  // Without a window manager, another program's window over all of it. Under one, none can
  // come over it (a new window opens below the dialog, and one above the window manager's
  // stacking stays above the dialog it stacks): the rain the second start raises must not
  // hide the dialog there.
  const int beside = std::max(1, g->x - 10);
  unsigned long cover = 0;
  if (!window_manager) {
    cover = x_.create_window(0, 0, kWidth, kHeight, 0xFFFFFF, true);
    ASSERT_TRUE(e2e::wait_until(
        [&] {
          const auto p = x_.screenshot(0, 0, kWidth, kHeight);
          return std::count(p.rgb.begin(), p.rgb.end(), 0xFFFFFFu) == static_cast<long>(p.rgb.size());
        },
        milliseconds(5000)));
  }

  ASSERT_NO_FATAL_FAILURE(second_start_ends("/c"));
  // The first is on top again: rain beside the dialog, no white left of it, and the dialog over the rain.
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        const auto p = x_.screenshot(0, 0, beside, kHeight);
        return std::count(p.rgb.begin(), p.rgb.end(), 0xFFFFFFu) == 0 && check_palette(p).foreign == 0;
      },
      milliseconds(5000)))
      << log();
  EXPECT_TRUE(e2e::wait_until(dialog_face, milliseconds(5000))) << "the dialog is not above the rain";
  x_.save_png(x_.screenshot(0, 0, kWidth, kHeight),
              artifact(std::string("second-configuration") + (window_manager ? "-openbox" : "") + ".png"));
  if (cover) x_.destroy_window(cover);
}

TEST_F(SaverSession, EscapeInTheSettingsDialogEndsConfigurationMode) {
  require({"Xvfb", "xdotool"});
  ASSERT_TRUE(start_server());
  launch({});  // no argument: configuration mode
  unsigned long dialog = 0;
  ASSERT_TRUE(wait_for_dialog(dialog)) << log();
  pass_grace_period();
  ASSERT_TRUE(focus_reached(dialog)) << "the keyboard is not with the dialog";
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "Escape did not end configuration mode";
  EXPECT_EQ(*status, 0) << log();
}

TEST_F(SaverSession, ClosingTheSettingsDialogThroughTheWindowManagerEndsConfigurationMode) {
  require({"Xvfb", "xdotool", "openbox"});
  ASSERT_TRUE(start_server());
  ASSERT_TRUE(x_.start_openbox());
  launch({"/c"});
  unsigned long dialog = 0;
  ASSERT_TRUE(wait_for_dialog(dialog)) << log();
  pass_grace_period();
  // Openbox's Alt+F4 asks the active window to close (WM_DELETE_WINDOW): the dialog's Cancel, that is
  // Exit. Under load the activation can lag, so wait for it before the key.
  ASSERT_EQ(xdotool({"windowactivate", "--sync", std::to_string(dialog)}), 0);
  ASSERT_TRUE(focus_reached(dialog)) << "the keyboard is not with the dialog";
  // Under load the window manager may take the key before its binding is in place: again then.
  send_ending({"key", "alt+F4"});
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "closing the dialog did not end configuration mode";
  EXPECT_EQ(*status, 0) << log();
}

INSTANTIATE_TEST_SUITE_P(Settings, ConfigurationDialog, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "UnderOpenbox" : "WithoutWindowManager"; });

// ---- the password-change request ----

TEST_F(SaverSession, PasswordChangeShowsItsMessageUntilEnter) {
  require({"Xvfb", "xdotool"});
  ASSERT_TRUE(start_server());
  launch({"/a"});
  std::string found;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        found.clear();
        e2e::run({"xdotool", "search", "--onlyvisible", "--name", "^veltrane$"}, x_.env(), milliseconds(5000), &found);
        return !found.empty();
      },
      kStartTimeout))
      << log();
  EXPECT_TRUE(x_.find_windows(expected::window_title).empty()) << "no saver window in this mode";
  x_.save_png(x_.screenshot(0, 0, kWidth, kHeight), artifact("password-message.png"));
  EXPECT_TRUE(program_.running());
  const unsigned long message = std::strtoul(found.c_str(), nullptr, 10);
  ASSERT_TRUE(focus_reached(message)) << "the keyboard is not with the message " << found;
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const auto status = program_.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "Enter did not close the message";
  EXPECT_EQ(*status, 2) << "the refusal is no complete run\n" << log();
}

// ---- displays of other depths ----

// A 16-bit display takes the surface's pixels converted: the rain shows, heads and all.
TEST_F(SaverSession, SixteenBitDisplayShowsTheRain) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight, {}, 16));
  launch({"/S"});
  constexpr std::uint32_t kHead565 = 0xD7FC;  // 216, 255, 231 as 26, 63, 28 of 31, 63, 31
  e2e::Pixels shot;
  const bool heads = e2e::wait_until(
      [&] {
        if (!program_.running()) return false;
        shot = x_.screenshot(0, 0, kWidth, kHeight);
        return std::count(shot.rgb.begin(), shot.rgb.end(), kHead565) > 0;
      },
      kStartTimeout);
  ASSERT_TRUE(heads) << log();
  const auto lit = std::count_if(shot.rgb.begin(), shot.rgb.end(), [](std::uint32_t v) { return v != 0; });
  EXPECT_LT(static_cast<std::size_t>(lit), shot.rgb.size() / 2) << "the background should dominate";
  EXPECT_TRUE(program_.running()) << log();
}

// A display of 256 palette colours cannot show the rain: the saver says so and ends.
TEST_F(SaverSession, PaletteDisplayEndsTheSaverWithAMessage) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight, {}, 8));
  launch({"/S"});
  const auto status = program_.wait_exit(kStartTimeout);
  ASSERT_TRUE(status) << "still running on a palette display\n" << log();
  EXPECT_EQ(*status, 1) << log();
  EXPECT_NE(log().find("cannot show the rain"), std::string::npos) << log();
}

// ---- two monitors ----

struct MonitorCase {
  const char* name;
  int second_width, second_height;
  int multimon;
};

void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

class TwoMonitors : public SaverSession, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(TwoMonitors, WindowCoversWhatTheSettingAsks) {
  const MonitorCase& c = GetParam();
  require({"xrandr"});
  std::string why;
  if (!x_.start_xorg_dummy(box_.root(), why)) GTEST_SKIP() << why;
  const std::string mode = std::to_string(c.second_width) + "x" + std::to_string(c.second_height);
  auto xrandr = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    return e2e::run(args, x_.env(), milliseconds(10000));
  };
  xrandr({"--newmode", mode, "100", std::to_string(c.second_width), std::to_string(c.second_width + 1),
          std::to_string(c.second_width + 2), std::to_string(c.second_width + 3), std::to_string(c.second_height),
          std::to_string(c.second_height + 1), std::to_string(c.second_height + 2),
          std::to_string(c.second_height + 3)});
  ASSERT_EQ(xrandr({"--addmode", "DUMMY1", mode}), 0);
  ASSERT_EQ(xrandr({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary", "--output", "DUMMY1",
                    "--mode", mode, "--pos", "1920x0"}),
            0);
  std::string monitors;
  e2e::run({"xrandr", "--listmonitors"}, x_.env(), milliseconds(10000), &monitors);
  ASSERT_NE(monitors.find("Monitors: 2"), std::string::npos) << monitors;

  box_.store_settings({{"lines_multimon", std::to_string(c.multimon)}});
  launch({"/S"});
  const int span_w = 1920 + c.second_width, span_h = std::max(1080, c.second_height);
  ASSERT_TRUE(wait_for_rain(0, 0, 1920, 1080)) << log();
  const auto saver = x_.find_windows(expected::window_title);
  ASSERT_EQ(saver.size(), 1u);
  const auto g = x_.geometry(saver[0]);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  if (c.multimon) {
    EXPECT_EQ(g->width, span_w);
    EXPECT_EQ(g->height, span_h);
    // The rain reaches the second monitor too.
    EXPECT_TRUE(wait_for_rain(1920, 0, c.second_width, c.second_height)) << "no rain on the second monitor";
  } else {
    EXPECT_EQ(g->width, 1920);
    EXPECT_EQ(g->height, 1080);
  }
  const e2e::Pixels shot = x_.screenshot(0, 0, g->width, g->height);
  x_.save_png(shot, artifact(std::string("monitors-") + c.name + ".png"));
  const PaletteCheck inside = check_palette(shot);
  EXPECT_EQ(inside.foreign, 0u);
}

// A monitor switched on while the saver runs is covered and rained on at once, and one
// switched off leaves the window at the monitors that remain: in the full-screen saver and
// under the settings dialog.
class ScreenLayoutChange : public SaverSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenLayoutChange, TheWindowFollowsAMonitorSwitchedOnAndOff) {
  require({"xrandr"});
  std::string why;
  if (!x_.start_xorg_dummy(box_.root(), why)) GTEST_SKIP() << why;
  auto xrandr = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    return e2e::run(args, x_.env(), milliseconds(10000));
  };
  xrandr({"--newmode", "1280x800", "100", "1280", "1281", "1282", "1283", "800", "801", "802", "803"});
  ASSERT_EQ(xrandr({"--addmode", "DUMMY1", "1280x800"}), 0);
  ASSERT_EQ(
      xrandr({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary", "--output", "DUMMY1", "--off"}),
      0);
  launch({GetParam()});
  ASSERT_TRUE(wait_for_rain(0, 0, 400, kHeight)) << log();
  const auto saver = x_.find_windows(expected::window_title);
  ASSERT_EQ(saver.size(), 1u);
  const auto has_size = [&](int width, int height) {
    return e2e::wait_until(
        [&] {
          const auto g = x_.geometry(saver[0]);
          return g && g->x == 0 && g->y == 0 && g->width == width && g->height == height;
        },
        milliseconds(10000));
  };
  ASSERT_TRUE(has_size(1920, 1080));

  ASSERT_EQ(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}), 0);
  EXPECT_TRUE(has_size(3200, 1080)) << "the window does not cover the new monitor";
  EXPECT_TRUE(wait_for_rain(1920, 0, 1280, 800)) << "no rain on the new monitor\n" << log();
  x_.save_png(x_.screenshot(0, 0, 3200, 1080), artifact(std::string("monitor-switched-on-") +
                                                        (GetParam()[1] == 'S' ? "saver" : "configuration") + ".png"));
  EXPECT_EQ(check_palette(x_.screenshot(1920, 0, 1280, 800)).foreign, 0u);

  ASSERT_EQ(xrandr({"--output", "DUMMY1", "--off"}), 0);
  EXPECT_TRUE(has_size(1920, 1080)) << "the window still spans the monitor switched off";
  EXPECT_TRUE(frames_drawn(0, 0, 400, kHeight)) << "the rain stopped";
  EXPECT_TRUE(program_.running()) << log();
}

INSTANTIATE_TEST_SUITE_P(Monitors, ScreenLayoutChange, ::testing::Values("/S", "/c"),
                         [](const auto& test) { return std::string(test.param) == "/S" ? "Saver" : "Configuration"; });

const MonitorCase kMonitorCases[] = {
    {"SideBySideSpanned", 1920, 1080, 1},
    {"PortraitBesideSpanned", 1080, 1920, 1},
    {"PortraitBesideNotSpanned", 1080, 1920, 0},
};
INSTANTIATE_TEST_SUITE_P(Span, TwoMonitors, ::testing::ValuesIn(kMonitorCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
