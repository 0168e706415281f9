// The Linux program as a screen-saver hack under real X servers: several hacks in the
// windows of a small test host, the end signals, a host window destroyed or resized, the
// command line's errors, the XScreenSaver daemon (run as an unprivileged user with its
// own home) on one and on two monitors, and xsecurelock's saver_multiplex on two monitors.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "program_session.h"
#include "tests/support/expected_facts.h"

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr std::uint32_t kHead = expected::default_head_pixel;
constexpr std::uint32_t kRoot = 0x0000FF;  // the root's colour: anything the hacks leave alone
constexpr int kWidth = 1280, kHeight = 800;
constexpr auto kStartTimeout = milliseconds(20000);
// A generous bound: a hack ends in some milliseconds on an idle machine, CI machines are loaded.
constexpr auto kEndWithin = milliseconds(10000);
// The program forgets input at first; this long after it was seen drawing, that is over.
constexpr auto kGracePeriod = milliseconds(expected::grace_period_ms + expected::grace_margin_ms);
// Frames that show a running program took what was sent before them (a signal, an input).
constexpr int kFramesAfter = 5;
constexpr auto kFramesWithin = milliseconds(20000);

struct Area {
  int x, y, width, height;
};

std::string hex_id(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

long count_of(const e2e::Pixels& p, std::uint32_t v) { return std::count(p.rgb.begin(), p.rgb.end(), v); }

// A host's end signal ends its hack by that very signal, after the hack has cleaned up: hosts
// take any other end (an exit status, even 0) for a failure.
::testing::AssertionResult died_by(e2e::Child& hack, int signal) {
  const auto status = hack.wait_status(kEndWithin);
  if (!status) return ::testing::AssertionFailure() << "still running after signal " << signal;
  if (!WIFSIGNALED(*status))
    return ::testing::AssertionFailure() << "exited with status " << WEXITSTATUS(*status) << ", not by signal "
                                         << signal;
  if (WTERMSIG(*status) != signal)
    return ::testing::AssertionFailure() << "died by signal " << WTERMSIG(*status) << ", not " << signal;
  return ::testing::AssertionSuccess();
}

class HackSession : public e2e::ProgramSession {
 protected:
  bool wait_for_rain(const Area& a, milliseconds timeout = kStartTimeout) {
    return wait_for_colour(kHead, a.x, a.y, a.width, a.height, timeout);
  }
  // Past the grace period of every program this test has seen drawing.
  void pass_grace_period() { ProgramSession::pass_grace_period(kGracePeriod); }
  // The area has shown `frames` new frames, so the program has taken what came before them;
  // false when it stopped drawing (or ended).
  bool frames_drawn(const Area& a, int frames = kFramesAfter) {
    return ProgramSession::frames_drawn(a.x, a.y, a.width, a.height, frames, kFramesWithin);
  }
  // The parent of a window, from xwininfo; 0 when it cannot be told.
  unsigned long parent_of(unsigned long w) {
    std::string out;
    e2e::run({"xwininfo", "-children", "-id", std::to_string(w)}, x_.env(), milliseconds(5000), &out);
    const auto at = out.find("Parent window id: ");
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 18, nullptr, 0);
  }
  // On Xorg with the dummy driver: two 1280 x 800 monitors side by side; false with `why`.
  bool set_up_two_monitors(std::string& why) {
    auto xrandr = [&](std::vector<std::string> args) {
      args.insert(args.begin(), "xrandr");
      return e2e::run(args, x_.env(), milliseconds(10000));
    };
    xrandr({"--newmode", "1280x800", "100", "1280", "1281", "1282", "1283", "800", "801", "802", "803"});
    if (xrandr({"--addmode", "DUMMY0", "1280x800"}) != 0 || xrandr({"--addmode", "DUMMY1", "1280x800"}) != 0 ||
        xrandr({"--output", "DUMMY0", "--mode", "1280x800", "--pos", "0x0", "--primary", "--output", "DUMMY1", "--mode",
                "1280x800", "--pos", "1280x0"}) != 0) {
      why = "xrandr could not set up two monitors";
      return false;
    }
    std::string monitors;
    e2e::run({"xrandr", "--listmonitors"}, x_.env(), milliseconds(10000), &monitors);
    if (monitors.find("Monitors: 2") == std::string::npos) {
      why = "not two monitors: " + monitors;
      return false;
    }
    return true;
  }
  unsigned long root_window() {
    std::string out;
    e2e::run({"xwininfo", "-root"}, x_.env(), milliseconds(5000), &out);
    const auto at = out.find("Window id: ");
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 11, nullptr, 0);
  }
};

// ---- a small test host with several windows ----

TEST_F(HackSession, SeveralHacksDrawEachInItsOwnHostWindowOnly) {
  require({"Xvfb", "xdotool", "xwininfo"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  const Area areas[] = {{40, 40, 480, 320}, {600, 60, 400, 300}, {100, 450, 560, 300}};
  std::vector<unsigned long> hosts;
  for (const Area& a : areas) hosts.push_back(x_.create_window(a.x, a.y, a.width, a.height, 0xFFFFFF, true));
  // Hex and decimal ids, and the host's variable as XScreenSaver sets it.
  e2e::Child hacks[3];
  launch(hacks[0], {"--window-id", hex_id(hosts[0])});
  launch(hacks[1], {"-window-id", std::to_string(hosts[1])});
  launch(hacks[2], {"--root"}, {"XSCREENSAVER_WINDOW=" + hex_id(hosts[2])});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wait_for_rain(areas[i])) << "hack " << i << "\n" << log();

  const e2e::Pixels shot = x_.screenshot(0, 0, kWidth, kHeight);
  x_.save_png(shot, artifact("hack-host-windows.png"));
  // Outside the hosts the root shows untouched; inside, the white of the host is covered.
  long outside = 0, outside_root = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inside = false;
      for (const Area& a : areas) inside = inside || (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
      if (inside) {
        EXPECT_NE(shot.at(x, y), 0xFFFFFFu) << "host left uncovered at " << x << "," << y;
        if (shot.at(x, y) == 0xFFFFFFu) return;
      } else {
        ++outside;
        outside_root += shot.at(x, y) == kRoot;
      }
    }
  EXPECT_EQ(outside_root, outside) << "a hack drew outside its host";
  // Each hack's window is a child of its host and has the host's size: no top-level window.
  const auto windows = x_.find_windows(expected::window_title);
  ASSERT_EQ(windows.size(), 3u);
  for (unsigned long w : windows) {
    const unsigned long parent = parent_of(w);
    const auto it = std::find(hosts.begin(), hosts.end(), parent);
    ASSERT_NE(it, hosts.end()) << "window " << hex_id(w) << " has parent " << hex_id(parent);
    const Area& a = areas[it - hosts.begin()];
    const auto g = x_.geometry(w);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, a.x);
    EXPECT_EQ(g->y, a.y);
    EXPECT_EQ(g->width, a.width);
    EXPECT_EQ(g->height, a.height);
  }

  // Input belongs to the host: moves, keys and clicks end none of them.
  pass_grace_period();  // input a saver would now act on
  for (const char* to : {"100 100", "700 200", "300 600", "5 5"}) {
    std::string xy = to;
    ASSERT_EQ(xdotool({"mousemove", xy.substr(0, xy.find(' ')), xy.substr(xy.find(' ') + 1)}), 0);
  }
  ASSERT_EQ(xdotool({"mousemove", "200", "200", "click", "1"}), 0);
  ASSERT_EQ(xdotool({"key", "x", "Escape", "Return"}), 0);
  for (const Area& a : areas) ASSERT_TRUE(frames_drawn(a)) << "a hack stopped drawing after the input\n" << log();
  for (auto& h : hacks) ASSERT_TRUE(h.running()) << log();
  // Nor is the pointer hidden over the rain: that is the host's to decide.
  ASSERT_EQ(xdotool({"mousemove", "300", "200"}), 0);
  if (x_.cursor_visible_pixels() >= 0) {
    EXPECT_TRUE(e2e::wait_until([&] { return x_.cursor_visible_pixels() > 0; }, milliseconds(3000)));
  }

  // SIGTERM ends one, the others go on.
  ::kill(hacks[0].pid(), SIGTERM);
  ASSERT_TRUE(died_by(hacks[0], SIGTERM)) << log();
  EXPECT_TRUE(hacks[1].running());
  EXPECT_TRUE(hacks[2].running());
  EXPECT_TRUE(wait_for_rain(areas[1], milliseconds(5000)));

  // A destroyed host ends its hack.
  x_.destroy_window(hosts[1]);
  const auto gone = hacks[1].wait_exit(kEndWithin);
  ASSERT_TRUE(gone) << "the hack outlived its host";
  EXPECT_EQ(*gone, 0) << log();
  EXPECT_TRUE(hacks[2].running());
}

TEST_F(HackSession, FollowsItsHostWindowsResize) {
  require({"Xvfb", "xdotool"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  const unsigned long host = x_.create_window(0, 0, 300, 200, 0xFFFFFF, true);
  e2e::Child hack;
  launch(hack, {"--window-id", std::to_string(host)}, {"XSCREENSAVER_WINDOW="});
  ASSERT_TRUE(wait_for_rain({0, 0, 300, 200})) << log();
  ASSERT_EQ(xdotool({"windowsize", std::to_string(host), "1000", "700"}), 0);
  // The rain's window grows with the host and the rain reaches into the new part.
  const auto windows = x_.find_windows(expected::window_title);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        const auto g = x_.geometry(windows[0]);
        return g && g->width == 1000 && g->height == 700;
      },
      milliseconds(5000)));
  EXPECT_TRUE(wait_for_rain({300, 200, 700, 500})) << "no rain in the grown part of the host";
  const e2e::Pixels grown = x_.screenshot(0, 0, 1000, 700);
  EXPECT_EQ(count_of(grown, 0xFFFFFFu), 0) << "part of the grown host left uncovered";
  // And with a smaller host, none beyond it.
  ASSERT_EQ(xdotool({"windowsize", std::to_string(host), "400", "300"}), 0);
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        const auto g = x_.geometry(windows[0]);
        return g && g->width == 400 && g->height == 300;
      },
      milliseconds(5000)));
  EXPECT_TRUE(hack.running());
}

// ---- the end signals ----

struct SignalCase {
  const char* name;
  int signal;
  bool ends;
};

class EndSignals : public HackSession, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndSignals, EndOnlyWhatAHostEndsWith) {
  const SignalCase& c = GetParam();
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  const Area a{100, 100, 640, 400};
  const unsigned long host = x_.create_window(a.x, a.y, a.width, a.height, 0xFFFFFF, true);
  e2e::Child hack;
  launch(hack, {"--root"}, {"XSCREENSAVER_WINDOW=" + std::to_string(host)});
  ASSERT_TRUE(wait_for_rain(a)) << log();
  ::kill(hack.pid(), c.signal);
  if (c.ends) {
    ASSERT_TRUE(died_by(hack, c.signal)) << log();
    EXPECT_TRUE(x_.find_windows(expected::window_title).empty()) << "its window was left behind";
    return;
  }
  ASSERT_TRUE(frames_drawn(a)) << "the rain stopped after the signal\n" << log();
  ASSERT_TRUE(hack.running()) << log();
  EXPECT_TRUE(wait_for_rain(a, milliseconds(5000)));
}

const SignalCase kSignals[] = {
    {"Term", SIGTERM, true},
    {"Int", SIGINT, true},
    {"Hup", SIGHUP, true},
    {"Usr1", SIGUSR1, false},
};
INSTANTIATE_TEST_SUITE_P(Hack, EndSignals, ::testing::ValuesIn(kSignals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HackSession, StopAndContinuePauseTheRain) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  const Area a{0, 0, 800, 600};
  const unsigned long host = x_.create_window(a.x, a.y, a.width, a.height, 0x000000, true);
  e2e::Child hack;
  launch(hack, {"--window-id", hex_id(host), "--set", "lines_cnt=200", "--set", "lines_speed_low=10"});
  ASSERT_TRUE(wait_for_rain(a)) << log();
  ::kill(hack.pid(), SIGSTOP);
  // Once what was under way has reached the screen, the picture holds still: a running rain of
  // 200 fast columns changes between any two screenshots.
  e2e::Pixels stopped = x_.screenshot(a.x, a.y, a.width, a.height);
  int still = 0;
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        e2e::Pixels now = x_.screenshot(a.x, a.y, a.width, a.height);
        still = now.rgb == stopped.rgb ? still + 1 : 0;
        stopped = std::move(now);
        return still >= 5;
      },
      milliseconds(5000)))
      << "the rain moved while stopped";
  EXPECT_EQ(x_.screenshot(a.x, a.y, a.width, a.height).rgb, stopped.rgb) << "the rain moved while stopped";
  ::kill(hack.pid(), SIGCONT);
  EXPECT_TRUE(e2e::wait_until([&] { return x_.screenshot(a.x, a.y, a.width, a.height).rgb != stopped.rgb; },
                              milliseconds(5000)))
      << "the rain did not go on after SIGCONT";
  EXPECT_TRUE(hack.running());
}

// ---- the root window, and an ordinary window ----

TEST_F(HackSession, OnTheRootWindowItDrawsOnTheRootItself) {
  require({"Xvfb", "xdotool"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  e2e::Child hack;
  launch(hack, {"-root"}, {"XSCREENSAVER_WINDOW="});
  ASSERT_TRUE(wait_for_rain({0, 0, kWidth, kHeight})) << log();
  EXPECT_TRUE(
      e2e::wait_until([&] { return count_of(x_.screenshot(0, 0, kWidth, kHeight), kRoot) == 0; }, milliseconds(5000)))
      << "the rain does not fill the screen";
  // No window of its own shows: other windows stay above the rain.
  for (unsigned long w : x_.find_windows(expected::window_title)) {
    const auto g = x_.geometry(w);
    EXPECT_FALSE(g && g->viewable) << "window " << hex_id(w) << " is mapped";
  }
  const unsigned long other = x_.create_window(100, 100, 400, 300, 0xFFFFFF, true);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(frames_drawn({0, 0, kWidth, kHeight})) << "the rain stopped beside the window";
  const e2e::Pixels covered = x_.screenshot(100, 100, 400, 300);
  EXPECT_EQ(count_of(covered, 0xFFFFFFu), static_cast<long>(covered.rgb.size())) << "the rain drew over a window";
  // What the other window uncovers is drawn again.
  x_.destroy_window(other);
  EXPECT_TRUE(
      e2e::wait_until([&] { return count_of(x_.screenshot(100, 100, 400, 300), kRoot) == 0; }, milliseconds(5000)))
      << "the uncovered part of the root was not drawn again";
  // At the end the root shows its own background again.
  ::kill(hack.pid(), SIGTERM);
  ASSERT_TRUE(died_by(hack, SIGTERM)) << log();
  const e2e::Pixels after = x_.screenshot(0, 0, kWidth, kHeight);
  EXPECT_EQ(count_of(after, kRoot), static_cast<long>(after.rgb.size())) << "rain left on the root";
}

TEST_F(HackSession, InAWindowOfItsOwnUntilItIsClosed) {
  require({"Xvfb", "openbox", "xdotool"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  ASSERT_TRUE(x_.start_openbox());
  e2e::Child program;
  launch(program, {"--window"}, {"XSCREENSAVER_WINDOW="});
  // Qt's hidden 1 x 1 leader window has the same name.
  std::vector<unsigned long> found;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        found.clear();
        for (unsigned long w : x_.find_windows("veltrane")) {
          const auto g = x_.geometry(w);
          if (g && g->viewable && g->width > 1) found.push_back(w);
        }
        return found.size() == 1;
      },
      kStartTimeout))
      << log();
  const auto g = x_.geometry(found[0]);
  ASSERT_TRUE(wait_for_rain({g->x, g->y, g->width, g->height})) << log();
  // Closed through the window manager (WM_DELETE_WINDOW).
  ASSERT_EQ(xdotool({"windowactivate", "--sync", std::to_string(found[0])}), 0);
  ASSERT_EQ(xdotool({"key", "alt+F4"}), 0);
  const auto status = program.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "closing the window did not end the program";
  EXPECT_EQ(*status, 0) << log();
}

// ---- the preview with a hex id ----

TEST_F(HackSession, PreviewTakesAHostIdInHex) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  const Area a{200, 150, 320, 240};
  const unsigned long host = x_.create_window(a.x, a.y, a.width, a.height, 0xFFFFFF, false);
  e2e::Child preview;
  launch(preview, {"/p", hex_id(host)}, {"XSCREENSAVER_WINDOW="});
  ASSERT_TRUE(wait_for_rain(a)) << log();
  EXPECT_EQ(count_of(x_.screenshot(a.x + a.width, 0, kWidth - a.x - a.width, kHeight), kRoot),
            static_cast<long>(kWidth - a.x - a.width) * kHeight)
      << "the preview is not inside its host";
  pass_grace_period();  // the preview ends only after it
  x_.destroy_window(host);
  const auto status = preview.wait_exit(kEndWithin);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << log();
}

// ---- XScreenSaver's settings preview: `--root --window-id ID` ----

TEST_F(HackSession, RootBesideAWindowIdDrawsInThatWindow) {
  require({"Xvfb"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  const Area preview{200, 150, 320, 240}, other{700, 150, 320, 240};
  const unsigned long host = x_.create_window(preview.x, preview.y, preview.width, preview.height, 0xFFFFFF, false);
  const unsigned long named = x_.create_window(other.x, other.y, other.width, other.height, 0xFFFFFF, false);
  e2e::Child hack;
  launch(hack, {"--root", "--window-id", hex_id(host)}, {"XSCREENSAVER_WINDOW=" + hex_id(named)});
  ASSERT_TRUE(wait_for_rain(preview)) << log();
  EXPECT_EQ(count_of(x_.screenshot(other.x, other.y, other.width, other.height), 0xFFFFFF),
            static_cast<long>(other.width) * other.height)
      << "the window of the variable was drawn in";
  ::kill(hack.pid(), SIGTERM);
  ASSERT_TRUE(died_by(hack, SIGTERM)) << log();
}

// ---- the command line without a display ----

TEST_F(HackSession, HelpVersionAndBadCommandLinesNeedNoDisplay) {
  require({});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // expected in standard output
    const char* err;  // expected in the one line of standard error
  } cases[] = {
      {{"--help"}, 0, "--window-id ID", nullptr},
      {{"-h"}, 0, "--set NAME=VALUE", nullptr},
      {{"--version"}, 0, "veltrane ", nullptr},
      {{"--bogus"}, 2, nullptr, "--bogus"},
      {{"--window-id", "nonsense"}, 2, nullptr, "nonsense"},
      {{"--window-id"}, 2, nullptr, "--window-id"},
      {{"--set", "lines_nope=1"}, 2, nullptr, "lines_nope"},
      {{"--root", "/S"}, 2, nullptr, "/S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto out = box_.root() / "out.txt", err = box_.root() / "err.txt";
    std::string line = e2e::program().string();
    for (const auto& a : c.args) line += " '" + a + "'";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + box_.config().string() + "' " +
                                line + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    std::ifstream o(out), e(err);
    const std::string out_text((std::istreambuf_iterator<char>(o)), {}),
        err_text((std::istreambuf_iterator<char>(e)), {});
    if (c.out) {
      EXPECT_NE(out_text.find(c.out), std::string::npos) << out_text;
    }
    if (c.err) {
      EXPECT_TRUE(out_text.empty()) << out_text;
      EXPECT_NE(err_text.find(c.err), std::string::npos) << err_text;
      EXPECT_NE(err_text.find("--help"), std::string::npos) << err_text;
      EXPECT_EQ(std::count(err_text.begin(), err_text.end(), '\n'), 1) << err_text;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(box_.config() / "veltrane")) << "nothing is written";
}

// ---- the XScreenSaver daemon ----

// XScreenSaver refuses to run as root: as root, the daemon, its commands and the hack run as
// `nobody` with a home of their own; otherwise as the user running the test.
class XScreenSaverHost : public HackSession {
 protected:
  void SetUp() override {
    home_ = box_.root() / "xss-home";
    std::filesystem::create_directories(home_ / "config");
    std::filesystem::create_directories(home_ / "runtime");
    std::filesystem::create_directories(home_ / "bin");
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    // The user may not read the build's own copy; under ASan a hack that cannot read it dies.
    std::filesystem::copy_file(e2e::leak_suppressions(), home_ / "lsan.supp");
  }
  // The program is copied into the home, so the user can run it wherever the build lives.
  void prepare(const std::string& programs_line) {
    const auto program = home_ / "bin" / "veltrane";
    std::filesystem::copy_file(e2e::program(), program, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(home_ / ".xscreensaver") << "mode:\t\tone\nselected:\t0\ntimeout:\t1:00:00\nlock:\t\tFalse\n"
                                              "fade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\n"
                                              "programs:\t"
                                           << program.string() << " " << programs_line << " \\n\n";
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr);
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
        ASSERT_EQ(::chown(entry.path().c_str(), uid_, gid_), 0);
      ASSERT_EQ(::chown(home_.c_str(), uid_, gid_), 0);
      ASSERT_EQ(::chown(box_.root().c_str(), 0, 0), 0);
      std::filesystem::permissions(box_.root(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_exec);
    }
  }
  std::vector<std::string> as_user(std::vector<std::string> argv) const {
    if (::geteuid() != 0) return argv;
    std::vector<std::string> p{"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                               "--clear-groups"};
    p.insert(p.end(), argv.begin(), argv.end());
    return p;
  }
  std::vector<std::string> user_env() const {
    return {"DISPLAY=" + x_.display(), "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
            "LSAN_OPTIONS=suppressions=" + (home_ / "lsan.supp").string()};
  }
  bool start_daemon() {
    return daemon_.spawn(as_user({"xscreensaver", "-no-splash", "-verbose"}), user_env(), box_.root() / "xss.log");
  }
  int command(const std::string& what) {
    return e2e::run(as_user({"xscreensaver-command", what}), user_env(), milliseconds(10000));
  }
  std::string daemon_log() const { return e2e::file_text(box_.root() / "xss.log"); }
  // The hack's window, inside the daemon's.
  bool wait_for_hack(bool running, milliseconds timeout) {
    return e2e::wait_until([&] { return x_.find_windows(expected::window_title).empty() != running; }, timeout);
  }
  // Activates until the daemon has started the hack (it ignores a request during its start-up).
  bool activate() {
    return e2e::wait_until(
        [&] {
          command("-activate");
          return wait_for_hack(true, milliseconds(3000));
        },
        kStartTimeout);
  }

  std::filesystem::path home_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  e2e::Child daemon_;
};

// XScreenSaver's settings program with our description: two sessions of changes, each saved,
// and each keeps the one before, because the dialog reads its controls back from the saved
// command line; its preview runs with them. The description is shown to it through a private
// mount over its config folder, so nothing outside the test's folders is written. The clicks
// are placed for its 6.06 layout at this screen size under openbox.
class XScreenSaverSettingsTool : public XScreenSaverHost {
 protected:
  // A command under the private mount (as root, then as the user; otherwise in a user namespace).
  std::vector<std::string> with_description(const std::vector<std::string>& argv) const {
    std::vector<std::string> p{"unshare"};
    if (::geteuid() != 0) p.insert(p.end(), {"--user", "--map-current-user"});
    p.insert(p.end(), {"--mount", "sh", "-c", "mount --bind \"$0\" /usr/share/xscreensaver/config && exec \"$@\"",
                       (home_ / "xss-config").string()});
    for (const std::string& a : as_user(argv)) p.push_back(a);
    return p;
  }
  std::vector<std::string> tool_env() const {
    auto e = user_env();
    e.push_back("PATH=" + (home_ / "bin").string() + ":/usr/bin:/bin");
    return e;
  }
  std::string programs_line() const {
    std::ifstream in(home_ / ".xscreensaver");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), line;
    const auto at = all.find("veltrane --root");
    if (at == std::string::npos) return "";
    // The entry runs to its "\n", over continuation lines.
    const auto end = all.find("\\n", at);
    for (char c : all.substr(at, end == std::string::npos ? std::string::npos : end - at))
      if (c != '\\' && c != '\n' && c != '\t') line += c;
    std::istringstream words(line);
    std::string normal;
    for (std::string w; words >> w;) normal += (normal.empty() ? "" : " ") + w;
    return normal;
  }
  // The tool's windows of this title that are shown: it also makes ones it has not mapped (yet),
  // and a click placed from one of those lands nowhere.
  std::vector<unsigned long> shown_windows() {
    std::vector<unsigned long> shown;
    for (unsigned long w : x_.find_windows("XScreenSaver: Veltrane Settings")) {
      const auto g = x_.geometry(w);
      if (g && g->viewable) shown.push_back(w);
    }
    return shown;
  }
  // The position of a top-level window of the tool, as xdotool reports it: the origin of the
  // coordinates below.
  std::optional<std::pair<int, int>> origin(unsigned long w) {
    std::string out;
    if (e2e::run({"xdotool", "getwindowgeometry", std::to_string(w)}, x_.env(), milliseconds(5000), &out) != 0)
      return std::nullopt;
    int x = 0, y = 0;
    const auto at = out.find("Position: ");
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "Position: %d,%d", &x, &y) != 2) return std::nullopt;
    return std::make_pair(x, y);
  }
  void click(std::pair<int, int> o, int dx, int dy, const std::vector<std::string>& keys = {}) {
    std::vector<std::string> c{"xdotool", "mousemove", std::to_string(o.first + dx), std::to_string(o.second + dy),
                               "click",   "1"};
    for (const auto& k : keys) c.insert(c.end(), {"key", k});
    e2e::run(c, x_.env(), milliseconds(5000));
  }
  // Opens the hack's settings from the main window; the dialog's window.
  unsigned long open_settings(unsigned long main) {
    const auto o = origin(main);
    if (!o) return 0;
    unsigned long dialog = 0;
    e2e::wait_until(
        [&] {
          click(*o, 980, 610);  // "Settings..."
          return e2e::wait_until(
              [&] {
                for (unsigned long w : shown_windows())
                  if (w != main) dialog = w;
                return dialog != 0;
              },
              milliseconds(3000));
        },
        milliseconds(20000));
    return dialog;
  }
  // Every running veltrane's command line, for the preview's.
  std::vector<std::string> hack_command_lines() {
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      // A process may end while it is read (the read then fails with ESRCH): it is no preview.
      std::string raw;
      try {
        std::ifstream in(entry.path() / "cmdline");
        raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } catch (const std::exception&) {
        continue;
      }
      if (raw.find("veltrane") == std::string::npos || raw.find("--window-id") == std::string::npos) continue;
      std::replace(raw.begin(), raw.end(), '\0', ' ');
      lines.push_back(raw);
    }
    return lines;
  }
  bool preview_runs_with(const std::string& args) {
    return e2e::wait_until(
        [&] {
          for (const auto& l : hack_command_lines())
            if (l.find(args) != std::string::npos) return true;
          return false;
        },
        milliseconds(20000));
  }
};

TEST_F(XScreenSaverSettingsTool, EverySessionKeepsTheChangesBeforeIt) {
  require({"Xvfb", "openbox", "xscreensaver", "xscreensaver-settings", "xdotool", "unshare", "setpriv"});
  if (!std::filesystem::is_directory("/usr/share/xscreensaver/config")) GTEST_SKIP() << "no XScreenSaver config folder";
  ASSERT_TRUE(x_.start_xvfb(1280, 900));
  ASSERT_TRUE(x_.start_openbox());
  std::filesystem::create_directories(home_ / "xss-config");
  std::filesystem::copy_file(VELTRANE_BINARY_DIR "/packaging/veltrane.xml", home_ / "xss-config" / "veltrane.xml");
  prepare("--root");
  {  // The program by its name, as the description's hack is found.
    std::ofstream(home_ / ".xscreensaver") << "mode:\t\tone\nselected:\t0\ntimeout:\t1:00:00\nlock:\t\tFalse\n"
                                              "splash:\t\tFalse\nprograms:\t\\\n\tveltrane --root \\n\\\n\n";
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((home_ / ".xscreensaver").c_str(), uid_, gid_), 0);
    }
  }
  // The probe: can the private mount be made here at all?
  if (e2e::run(with_description({"true"}), tool_env(), milliseconds(10000)) != 0)
    GTEST_SKIP() << "no private mount namespace here (unshare failed)";
  // The daemon runs, so the tool does not offer to start it.
  ASSERT_TRUE(daemon_.spawn(with_description({"xscreensaver", "-no-splash"}), tool_env(), box_.root() / "xss.log"));
  e2e::Child tool;
  ASSERT_TRUE(tool.spawn(with_description({"xscreensaver-settings"}), tool_env(), box_.root() / "settings.log"));
  unsigned long main = 0;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        const auto w = shown_windows();
        if (!w.empty()) main = w.front();
        return main != 0;
      },
      milliseconds(30000)))
      << e2e::file_text(box_.root() / "settings.log");
  ASSERT_TRUE(preview_runs_with("veltrane --root --window-id")) << "no preview";

  struct Session {
    std::vector<std::pair<int, int>> slider_ends;  // a slider's far right, pushed to its end
    const char* saved;                             // the saved entry's arguments
    const char* shot;
  };
  const Session sessions[] = {
      {{{243, 62}, {243, 251}}, "veltrane --root --columns 400 --speed 200", "xscreensaver-settings-1.png"},
      {{{558, 62}}, "veltrane --root --columns 400 --speed 200 --bold 100", "xscreensaver-settings-2.png"},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.saved);
    // The clicks are placed from where the dialog is; on a loaded machine the window manager may
    // place it only after we read that, and the clicks miss. Pushing the sliders to their ends and
    // saving can be done again, so a session whose save did not arrive is done again from a fresh
    // reading of the dialog's place.
    bool saved = false;
    for (int attempt = 0; attempt < 4 && !saved; ++attempt) {
      const unsigned long dialog = open_settings(main);
      ASSERT_NE(dialog, 0u) << "the settings dialog did not open";
      e2e::run({"xdotool", "windowactivate", "--sync", std::to_string(dialog)}, x_.env(), milliseconds(5000));
      const auto o = origin(dialog);
      ASSERT_TRUE(o);
      for (const auto& [dx, dy] : s.slider_ends) click(*o, dx, dy, {"End"});
      x_.screenshot_with_import(artifact(s.shot));
      click(*o, 634, 571);  // "Save"
      saved = e2e::wait_until([&] { return programs_line() == s.saved; }, milliseconds(10000));
    }
    EXPECT_TRUE(saved) << "saved: " << programs_line();
    EXPECT_TRUE(preview_runs_with(std::string(s.saved) + " --window-id")) << "the preview runs without them";
  }
  tool.stop();
}

TEST_F(XScreenSaverHost, RunsTheHackInItsWindowAndEndsItOnUnblank) {
  require({"Xvfb", "xscreensaver", "xscreensaver-command", "xdotool", "xwininfo", "setpriv"});
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  x_.paint_root(kRoot);
  prepare("--root");
  ASSERT_TRUE(start_daemon());
  ASSERT_TRUE(activate()) << daemon_log();
  const Area screen{0, 0, kWidth, kHeight};
  ASSERT_TRUE(wait_for_rain(screen)) << daemon_log();
  ASSERT_TRUE(frames_drawn(screen, 30)) << "the rain stopped\n" << daemon_log();  // a fuller picture to keep
  x_.screenshot_with_import(artifact("xscreensaver-daemon.png"));
  const auto windows = x_.find_windows(expected::window_title);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(parent_of(windows[0]), root_window()) << "the hack mapped a top-level window";
  // The daemon hides the pointer over its window; the hack's window inside keeps it hidden.
  if (x_.cursor_visible_pixels() >= 0) {
    EXPECT_TRUE(e2e::wait_until([&] { return x_.cursor_visible_pixels() == 0; }, milliseconds(3000)));
  }
  const auto g = x_.geometry(windows[0]);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, kWidth);
  EXPECT_EQ(g->height, kHeight);

  // Unblank by the pointer: small steps, as a hand moves it, until the daemon takes the hack away.
  EXPECT_TRUE(e2e::wait_until(
      [&] {
        xdotool({"mousemove_relative", "--", "5", "5"});
        return x_.find_windows(expected::window_title).empty();
      },
      milliseconds(15000)))
      << daemon_log();
  EXPECT_TRUE(
      e2e::wait_until([&] { return count_of(x_.screenshot(0, 0, kWidth, kHeight), kHead) == 0; }, milliseconds(5000)));

  // A second activation runs it again; the daemon's own command ends it.
  ASSERT_TRUE(activate()) << daemon_log();
  EXPECT_TRUE(wait_for_rain(screen)) << daemon_log();
  ASSERT_EQ(command("-deactivate"), 0);
  EXPECT_TRUE(wait_for_hack(false, milliseconds(15000))) << daemon_log();
  // The daemon says "crashed" or "exited abnormally" of a hack that ended on its own.
  const std::string text = daemon_log();
  EXPECT_NE(text.find("veltrane"), std::string::npos) << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("veltrane") == std::string::npos) continue;
    EXPECT_EQ(line.find("crash"), std::string::npos) << line;
    EXPECT_EQ(line.find("abnormal"), std::string::npos) << line;
    EXPECT_EQ(line.find("exited"), std::string::npos) << line;
  }
}

TEST_F(XScreenSaverHost, RunsOneHackPerMonitor) {
  require({"xrandr", "xscreensaver", "xscreensaver-command", "setpriv"});
  std::string why;
  if (!x_.start_xorg_dummy(box_.root(), why)) GTEST_SKIP() << why;
  ASSERT_TRUE(set_up_two_monitors(why)) << why;
  prepare("--root");
  ASSERT_TRUE(start_daemon());
  ASSERT_TRUE(activate()) << daemon_log();
  EXPECT_TRUE(wait_for_rain({0, 0, 1280, 800})) << daemon_log();
  EXPECT_TRUE(wait_for_rain({1280, 0, 1280, 800})) << "no rain on the second monitor\n" << daemon_log();
  x_.save_png(x_.screenshot(0, 0, 2560, 800), artifact("xscreensaver-two-monitors.png"));
  EXPECT_TRUE(e2e::wait_until([&] { return x_.find_windows(expected::window_title).size() == 2; }, milliseconds(10000)))
      << daemon_log();
  for (unsigned long w : x_.find_windows(expected::window_title)) {
    const auto g = x_.geometry(w);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1280);
    EXPECT_EQ(g->height, 800);
  }
  ASSERT_EQ(command("-deactivate"), 0);
  EXPECT_TRUE(wait_for_hack(false, milliseconds(15000))) << daemon_log();
}

// ---- xsecurelock's saver_multiplex on two monitors ----

TEST_F(HackSession, SaverMultiplexRunsOneHackPerMonitor) {
  const char* multiplex = "/usr/libexec/xsecurelock/saver_multiplex";
  require({"xrandr"});
  if (!std::filesystem::exists(multiplex)) GTEST_SKIP() << "xsecurelock is not installed";
  std::string why;
  if (!x_.start_xorg_dummy(box_.root(), why)) GTEST_SKIP() << why;
  ASSERT_TRUE(set_up_two_monitors(why)) << why;
  const unsigned long saver = x_.create_window(0, 0, 2560, 800, 0x000000, true);
  e2e::Child host;
  ASSERT_TRUE(
      host.spawn({multiplex},
                 env({"XSCREENSAVER_WINDOW=" + std::to_string(saver), "XSECURELOCK_SAVER=" + e2e::program().string()}),
                 box_.root() / "program.log"));
  EXPECT_TRUE(wait_for_rain({0, 0, 1280, 800})) << log();
  EXPECT_TRUE(wait_for_rain({1280, 0, 1280, 800})) << "no rain on the second monitor\n" << log();
  x_.save_png(x_.screenshot(0, 0, 2560, 800), artifact("saver-multiplex-two-monitors.png"));
  // One hack per monitor, and the same ones a while later: no respawning.
  auto windows = x_.find_windows(expected::window_title);
  std::sort(windows.begin(), windows.end());
  ASSERT_EQ(windows.size(), 2u) << log();
  for (const Area& monitor : {Area{0, 0, 1280, 800}, Area{1280, 0, 1280, 800}})
    ASSERT_TRUE(frames_drawn(monitor, 60)) << "a monitor's rain stopped\n" << log();
  auto later = x_.find_windows(expected::window_title);
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, windows);
  EXPECT_TRUE(host.running()) << log();
  for (unsigned long w : windows) {
    const auto g = x_.geometry(w);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1280);
    EXPECT_EQ(g->height, 800);
  }
}

}  // namespace
