// The full-screen saver and --window natively on Wayland (the `veltrane` command choosing its
// backend from the session), under Debian's sway in its headless
// mode: the picture on each output (grim) against the headless renderer's frame of the same
// size and seed, outputs that come while it runs, a key (wtype) that ends it, the window
// that closes it, and the one-instance rule. The program stops itself after a set number
// of passes on a clock that moves only by its sleeps, as the renderer's does (test hooks of
// the Wayland backend), so its frame is the renderer's frame of that number.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>

#include "tests/wayland/sway_harness.h"

namespace {

using e2e::milliseconds;
using wl_e2e::OutputMode;

constexpr std::uint32_t kSeed = 4242;
constexpr int kFrames = 400;                  // columns all over the screen by then
constexpr std::uint32_t kMagenta = 0xFF00FF;  // sway's background in these tests
constexpr auto kStartTimeout = milliseconds(30000);

std::filesystem::path program() { return VELTRANE_PROGRAM; }

// The renderer's frame: the full-screen saver on the headless backend, one monitor.
std::optional<Picture> render(const std::filesystem::path& home, int width, int height,
                              const std::vector<std::string>& settings = {}) {
  const auto out = home / ("render-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
  std::filesystem::create_directories(home / "config");
  const std::vector<std::string> env{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string()};
  std::vector<std::string> argv{VELTRANE_RENDER,
                                "--out",
                                out.string(),
                                "--size",
                                std::to_string(width) + "x" + std::to_string(height),
                                "--seed",
                                std::to_string(kSeed),
                                "--frames",
                                std::to_string(kFrames)};
  for (const std::string& s : settings) argv.insert(argv.end(), {"--set", s});
  if (e2e::run(argv, env, milliseconds(60000)) != 0) return std::nullopt;
  Picture p;
  if (!read_png(out.string(), p)) return std::nullopt;
  return p;
}

// Pixels of `shot` that differ from the w x h block of `frame` at (x, y).
long differences(const Picture& shot, const Picture& frame, int x, int y) {
  if (shot.width + x > frame.width || shot.height + y > frame.height) return -1;
  long n = 0;
  for (int j = 0; j < shot.height; ++j)
    for (int i = 0; i < shot.width; ++i) n += shot.at(i, j) != frame.at(x + i, y + j);
  return n;
}

long count_of(const Picture& p, std::uint32_t rgb) {
  return static_cast<long>(std::count(p.pixels.begin(), p.pixels.end(), rgb));
}

long lit(const Picture& p) {
  return static_cast<long>(
      std::count_if(p.pixels.begin(), p.pixels.end(), [](std::uint32_t c) { return c != 0 && c != kMagenta; }));
}

class WaylandSaver : public ::testing::Test {
 protected:
  void start(const std::vector<OutputMode>& outputs) {
    const std::string missing = e2e::missing_tools({"sway", "swaymsg", "grim", "wtype"});
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    std::string why;
    ASSERT_TRUE(sway_.start(outputs, why)) << why;
    program_ = sway_.give(program());
    sway_.give(program().parent_path() / "veltrane-dialogs");  // what /C hands the run to
  }
  // The program as the session's client; `frozen` runs it on the test clock until pass kFrames.
  void run(e2e::Child& child, const std::vector<std::string>& args, bool frozen, const std::string& log) {
    std::vector<std::string> env = sway_.env();
    if (frozen) {
      env.push_back("VELTRANE_WAYLAND_CLOCK=" + std::to_string(kSeed));
      env.push_back("VELTRANE_WAYLAND_STOP_AFTER=" + std::to_string(kFrames));
    }
    std::vector<std::string> argv{program_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(child.spawn(sway_.as_user(argv), env, sway_.home() / log));
  }
  void wait_stopped(e2e::Child& child) {
    ASSERT_TRUE(e2e::wait_until([&] { return wl_e2e::stopped(child.pid()) || !child.running(); }, kStartTimeout));
    ASSERT_TRUE(wl_e2e::stopped(child.pid())) << e2e::file_text(sway_.home() / "saver.log");
  }
  // Types a key again and again until the saver ends (keys within its grace period do not
  // count); its status, or nothing if it has not ended in time.
  std::optional<int> keys_until_it_ends(e2e::Child& saver) {
    std::optional<int> status;
    e2e::wait_until(
        [&] {
          sway_.type_keys("x");
          status = saver.wait_exit(milliseconds(300));
          return status.has_value();
        },
        kStartTimeout);
    return status;
  }
  // Waits until the output shows rain (lit pixels that are neither black nor sway's background).
  bool rain_on(const std::string& output) {
    return e2e::wait_until(
        [&] {
          const auto shot = sway_.screenshot(output, "");
          return shot && lit(*shot) > 0;
        },
        kStartTimeout);
  }

  wl_e2e::Sway sway_;
  std::filesystem::path program_;
};

TEST_F(WaylandSaver, OneOutputShowsTheRenderersFrameOfTheSameSizeAndSeed) {
  start({{640, 360, 0, 0}});
  e2e::Child saver;
  run(saver, {"/S"}, true, "saver.log");
  wait_stopped(saver);
  const auto shot = sway_.screenshot("HEADLESS-1", "wayland-one-output.png");
  ASSERT_TRUE(shot);
  const auto frame = render(sway_.home() / "render", 640, 360);
  ASSERT_TRUE(frame);
  ASSERT_EQ(shot->width, 640);
  ASSERT_EQ(shot->height, 360);
  EXPECT_GT(lit(*frame), 1000) << "the renderer's frame holds rain";
  EXPECT_EQ(differences(*shot, *frame, 0, 0), 0);
}

// A scaled output: the frame is in the panel's pixels (no compositor scaling, so glyphs stay
// sharp), and the automatic glyph scale follows the output's: 96 dots per inch a step, so
// 192 (scale 2) and 144 (scale 1.5, rounding up) both give glyphs of scale 2.
struct ScaledCase {
  const char* name;
  OutputMode mode;
  int glyph_scale;
};

class ScaledOutput : public WaylandSaver, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledOutput, ShowsTheFrameInDevicePixelsAtTheDesktopsGlyphScale) {
  const ScaledCase& c = GetParam();
  start({c.mode});
  e2e::Child saver;
  run(saver, {"/S"}, true, "saver.log");
  wait_stopped(saver);
  const auto shot = sway_.screenshot("HEADLESS-1", std::string("wayland-scaled-") + c.name + ".png");
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, c.mode.width);
  ASSERT_EQ(shot->height, c.mode.height);
  const auto frame =
      render(sway_.home() / "render", c.mode.width, c.mode.height, {"lines_scale=" + std::to_string(c.glyph_scale)});
  ASSERT_TRUE(frame);
  EXPECT_GT(lit(*frame), 1000);
  EXPECT_EQ(differences(*shot, *frame, 0, 0), 0);
}

const ScaledCase kScaled[] = {
    {"Double", {1280, 720, 0, 0, "2"}, 2},
    {"OneAndAHalf", {960, 540, 0, 0, "1.5"}, 2},
};
std::string scaled_name(const ::testing::TestParamInfo<ScaledCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Wayland, ScaledOutput, ::testing::ValuesIn(kScaled), scaled_name);

TEST_F(WaylandSaver, TwoOutputsSideBySideShowTheTwoHalvesOfOneFrame) {
  start({{640, 360, 0, 0}, {640, 360, 640, 0}});
  e2e::Child saver;
  run(saver, {"/S"}, true, "saver.log");
  wait_stopped(saver);
  const auto left = sway_.screenshot("HEADLESS-1", "wayland-two-outputs-left.png");
  const auto right = sway_.screenshot("HEADLESS-2", "wayland-two-outputs-right.png");
  ASSERT_TRUE(left && right);
  const auto frame = render(sway_.home() / "render", 1280, 360);
  ASSERT_TRUE(frame);
  EXPECT_GT(lit(*left), 0);
  EXPECT_GT(lit(*right), 0);
  EXPECT_EQ(differences(*left, *frame, 0, 0), 0);
  EXPECT_EQ(differences(*right, *frame, 640, 0), 0);
}

TEST_F(WaylandSaver, AnOutputAddedWhileItRunsIsCoveredToo) {
  start({{640, 360, 0, 0}});
  e2e::Child saver;
  run(saver, {"/S"}, false, "saver.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  const std::string added = sway_.add_output({480, 270, 640, 0});
  ASSERT_FALSE(added.empty());
  // Beside the frame laid out at the start, the new output shows the rain's black, not the desktop.
  std::optional<Picture> shot;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        shot = sway_.screenshot(added, "wayland-added-output.png");
        return shot && shot->width == 480 && count_of(*shot, kMagenta) == 0;
      },
      kStartTimeout));
  EXPECT_EQ(count_of(*shot, 0), 480L * 270L);
  EXPECT_TRUE(saver.running());
}

TEST_F(WaylandSaver, AnOutputThatGoesAndComesBackLeavesTheRainRunning) {
  start({{640, 360, 0, 0}, {640, 360, 640, 0}});
  e2e::Child saver;
  run(saver, {"/S"}, false, "saver.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  // A disabled output's wl_output goes away: its view goes with it, the other runs on.
  ASSERT_EQ(sway_.swaymsg({"output", "HEADLESS-2", "disable"}), 0);
  const auto first = sway_.screenshot("HEADLESS-1", "");
  ASSERT_TRUE(first);
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        const auto now = sway_.screenshot("HEADLESS-1", "");
        return now && differences(*now, *first, 0, 0) > 0;
      },
      kStartTimeout))
      << "the rain stood still";
  EXPECT_TRUE(saver.running());
  // Back again: a new wl_output, and a new view on it.
  ASSERT_EQ(sway_.swaymsg({"output", "HEADLESS-2", "enable"}), 0);
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        const auto shot = sway_.screenshot("HEADLESS-2", "");
        return shot && shot->width == 640 && count_of(*shot, kMagenta) == 0;
      },
      kStartTimeout));
  EXPECT_TRUE(saver.running());
}

TEST_F(WaylandSaver, AKeyEndsTheSaver) {
  start({{640, 360, 0, 0}});
  e2e::Child saver;
  run(saver, {"/S"}, false, "saver.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  ASSERT_TRUE(saver.running());
  // Keys until it ends: those within the grace period after the start do not count.
  const std::optional<int> status = keys_until_it_ends(saver);
  ASSERT_TRUE(status.has_value()) << e2e::file_text(sway_.home() / "saver.log");
  EXPECT_EQ(*status, 0);
}

// With no room for a frame buffer the saver says so once and tries again with every picture:
// once there is room the rain shows, and a key ends it as ever. (A buffer that could not be
// made used to break the next picture.)
TEST_F(WaylandSaver, AFrameBufferThatCannotBeMadeIsTriedAgain) {
  start({{640, 360, 0, 0}});
  if (e2e::missing_tools({"prlimit"}) != "") GTEST_SKIP() << "missing: prlimit";
  // Files of at most 64 KiB (a soft limit): a frame buffer of 640 x 360 (900 KiB) cannot be
  // sized. The signal that the limit raises is ignored, so the call only fails.
  const std::vector<std::string> argv{
      "sh", "-c", "trap '' XFSZ; exec prlimit --fsize=65536:unlimited \"$@\"", "sh", program_.string(), "/S"};
  e2e::Child saver;
  ASSERT_TRUE(saver.spawn(sway_.as_user(argv), sway_.env(), sway_.home() / "saver.log"));
  const auto said = [&] {
    return e2e::file_text(sway_.home() / "saver.log").find("no memory for a 640x360 frame buffer") != std::string::npos;
  };
  ASSERT_TRUE(e2e::wait_until([&] { return said() || !saver.running(); }, kStartTimeout));
  ASSERT_TRUE(said()) << e2e::file_text(sway_.home() / "saver.log");
  // Room again, given by the saver's own user, as far as its hard limit allows.
  std::string said_prlimit;
  ASSERT_EQ(e2e::run(sway_.as_user({"prlimit", "--pid", std::to_string(saver.pid()), "--fsize=unlimited:unlimited"}),
                     sway_.env(), milliseconds(10000), &said_prlimit),
            0)
      << said_prlimit;
  ASSERT_TRUE(rain_on("HEADLESS-1")) << e2e::file_text(sway_.home() / "saver.log");
  const std::optional<int> status = keys_until_it_ends(saver);
  ASSERT_TRUE(status.has_value()) << e2e::file_text(sway_.home() / "saver.log");
  EXPECT_EQ(*status, 0) << e2e::file_text(sway_.home() / "saver.log");
  const std::string log = e2e::file_text(sway_.home() / "saver.log");
  EXPECT_EQ(log.find("no memory"), log.rfind("no memory")) << "said once";
}

TEST_F(WaylandSaver, ASecondInstanceEndsAndTheFirstRunsOn) {
  start({{640, 360, 0, 0}});
  e2e::Child first, second;
  run(first, {"/S"}, false, "first.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  run(second, {"/S"}, false, "second.log");
  const auto status = second.wait_exit(kStartTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(first.running());
}

TEST_F(WaylandSaver, TheWindowShowsRainAndClosingItEndsTheRun) {
  start({{640, 360, 0, 0}});
  e2e::Child window;
  run(window, {"--window"}, false, "window.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  const auto shot = sway_.screenshot("HEADLESS-1", "wayland-window.png");
  ASSERT_TRUE(shot);
  ASSERT_EQ(sway_.swaymsg({"[app_id=veltrane]", "kill"}), 0);
  const auto status = window.wait_exit(kStartTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

// Configuration mode without X: the settings dialog above the running rain on Qt's Wayland
// platform. The keyboard does what a user would: Tab to the columns' bar, one step right
// (the default 50 becomes 51), back to Apply (Shift+Tab past Exit, Revert still disabled),
// Space; then Enter, the default button, is Exit.
TEST_F(WaylandSaver, TheSettingsDialogAppliesAChangeWithoutX) {
  start({{1280, 720, 0, 0}});
  e2e::Child config;
  run(config, {"/C"}, false, "config.log");
  const auto dialog_there = [&] {
    std::string tree;
    return sway_.swaymsg({"-t", "get_tree"}, &tree) == 0 && tree.find("settings") != std::string::npos;
  };
  ASSERT_TRUE(e2e::wait_until(dialog_there, kStartTimeout)) << e2e::file_text(sway_.home() / "config.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  // The user clicks into the dialog.
  ASSERT_EQ(sway_.swaymsg({"[title=\"settings\"]", "focus"}), 0);
  const auto ini = sway_.config() / "veltrane" / "registry.ini";
  const auto stored = [&] { return e2e::file_text(ini).find("lines_cnt=51") != std::string::npos; };
  // A new virtual keyboard takes a moment to reach the client: wtype waits before its keys.
  ASSERT_EQ(e2e::run(sway_.as_user({"wtype", "-s", "300", "-k", "Tab", "-s", "50", "-k", "Right"}), sway_.env(),
                     milliseconds(10000)),
            0);
  ASSERT_FALSE(stored()) << "nothing is stored before Apply";
  ASSERT_TRUE(sway_.screenshot("HEADLESS-1", "wayland-dialog.png"));
  ASSERT_EQ(e2e::run(sway_.as_user({"wtype", "-s",  "300", "-M", "shift", "-s",    "50", "-k", "Tab", "-s",   "50",
                                    "-k",    "Tab", "-s",  "50", "-m",    "shift", "-s", "50", "-k",  "space"}),
                     sway_.env(), milliseconds(10000)),
            0);
  EXPECT_TRUE(e2e::wait_until(stored, kStartTimeout)) << e2e::file_text(ini);
  EXPECT_TRUE(config.running());
  ASSERT_EQ(e2e::run(sway_.as_user({"wtype", "-s", "300", "-k", "Return"}), sway_.env(), milliseconds(10000)), 0);
  const auto status = config.wait_exit(kStartTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << e2e::file_text(sway_.home() / "config.log");
}

// With both variables set the saver runs natively; --x11 and --wayland force one; with
// neither display reachable one line names both, and the status is 1.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> args;
  const char* display;  // DISPLAY; nullptr: unset
  const char* wayland;  // WAYLAND_DISPLAY: kSession for the compositor's, nullptr: unset, or a name
  bool runs;            // the rain shows on the output
  const char* says;     // otherwise the line it ends with, status 1
};

constexpr const char* kSession = "the session's";

class DisplayChoice : public WaylandSaver, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DisplayChoice, TheSaverRunsOnTheDisplayItCanReach) {
  const ChoiceCase& c = GetParam();
  start({{640, 360, 0, 0}});
  std::vector<std::string> env = sway_.env();  // WAYLAND_DISPLAY is the session's
  if (c.wayland != kSession) e2e::set_env(env, "WAYLAND_DISPLAY", c.wayland ? c.wayland : "");
  e2e::set_env(env, "DISPLAY", c.display ? c.display : "");
  std::vector<std::string> argv{program_.string()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  e2e::Child saver;
  ASSERT_TRUE(saver.spawn(sway_.as_user(argv), env, sway_.home() / "choice.log"));
  if (c.runs) {
    EXPECT_TRUE(rain_on("HEADLESS-1"));
    EXPECT_TRUE(saver.running());
    return;
  }
  const auto status = saver.wait_exit(kStartTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  const std::string said = e2e::file_text(sway_.home() / "choice.log");
  EXPECT_EQ(said, std::string("veltrane: ") + c.says + "\n");
}

const ChoiceCase kChoices[] = {
    {"BothSetRunsOnWayland", {"/S"}, ":31999", kSession, true, ""},
    {"WaylandAloneRunsTheWindow", {"--window"}, nullptr, kSession, true, ""},
    {"ForcedWaylandWithBoth", {"--wayland", "/S"}, ":31999", kSession, true, ""},
    {"ForcedX11WithoutX",
     {"--x11", "/S"},
     nullptr,
     kSession,
     false,
     "no display: WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
    {"ForcedX11WithAnUnreachableX",
     {"--x11", "/S"},
     ":31999",
     kSession,
     false,
     "no display: WAYLAND_DISPLAY is not set, and cannot open the X display \":31999\""},
    {"NeitherReachable",
     {"--window"},
     ":31999",
     "wayland-99",
     false,
     "no display: cannot connect to the Wayland display \"wayland-99\", and cannot open the X display \":31999\""},
    {"NeitherSet", {"/S"}, nullptr, nullptr, false, "no display: WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
};
std::string choice_name(const ::testing::TestParamInfo<ChoiceCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Wayland, DisplayChoice, ::testing::ValuesIn(kChoices), choice_name);

// The pointer, from a virtual pointer device (Debian has no tool that moves one; the test's
// own client makes it with wlroots' virtual-pointer protocol).
class WaylandPointer : public WaylandSaver {
 protected:
  void SetUp() override {
    start({{640, 360, 0, 0}});
    if (IsSkipped() || HasFatalFailure()) return;
    pointer_tool_ = sway_.give(VELTRANE_VIRTUAL_POINTER);
  }
  // Plays the steps again and again until the saver has ended (it may see the new pointer
  // only after the first passes) and returns the saver's exit status, nullopt if it did not end.
  std::optional<int> repeat_until_saver_ends(e2e::Child& saver, const std::vector<std::string>& steps) {
    std::vector<std::string> argv{pointer_tool_.string(), "--repeat", "640", "360"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    e2e::Child hand;
    if (!hand.spawn(sway_.as_user(argv), sway_.env(), sway_.home() / "pointer.log")) return std::nullopt;
    const auto status = saver.wait_exit(kStartTimeout);
    hand.stop();
    return status;
  }
  std::filesystem::path pointer_tool_;
};

TEST_F(WaylandPointer, AMovePastTheDistanceFromWhereItWasFirstSeenEndsTheSaver) {
  e2e::Child saver;
  run(saver, {"/S"}, false, "saver.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  // Between (320, 180) and (420, 180): wherever it is first seen, the next position is 100
  // pixels away, past the 40 the rule allows.
  const auto status = repeat_until_saver_ends(saver, {"320", "180", "420", "180"});
  ASSERT_TRUE(status.has_value()) << "still running after the moves";
  EXPECT_EQ(*status, 0);
}

TEST_F(WaylandPointer, AClickEndsTheSaver) {
  e2e::Child saver;
  run(saver, {"/S"}, false, "saver.log");
  ASSERT_TRUE(rain_on("HEADLESS-1"));
  // Clicks where it stands, until one comes after the grace period.
  const auto status = repeat_until_saver_ends(saver, {"320", "180", "click"});
  ASSERT_TRUE(status.has_value()) << "still running after the clicks";
  EXPECT_EQ(*status, 0);
}

}  // namespace
