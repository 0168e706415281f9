// The `veltrane` command while nobody can see its rain: a hack whose host window is
// unmapped, a saver wholly covered by another window, a saver on a display that DPMS has
// powered off (Xorg with the dummy driver and `xset dpms force`; where that server has no
// DPMS, and on Xvfb, a preloaded stand-in answers the program's DPMS questions). Its passes stop (counted in
// the program's pass log, written every hundred passes) and start again once the rain can be
// seen; the time limit still ends a hidden saver on time. Behind the settings dialog the rain
// runs while any of it shows, and stops once another window covers it all.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "x_harness.h"

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr int kWidth = 800, kHeight = 600;
constexpr auto kStartTimeout = milliseconds(30000);
// A seen rain makes about a hundred passes a second; this long without a hundred is a stop.
constexpr auto kStandStill = milliseconds(8000);
constexpr auto kChangeTimeout = milliseconds(30000);

enum class Hide { host_unmapped, covered, display_off };

struct Case {
  const char* name;
  Hide hide;
  bool configuration = false;  // the settings dialog over the rain (the program with dialogs, /c)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"HackWithItsHostUnmapped", Hide::host_unmapped},
    {"SaverCoveredByAWindow", Hide::covered},
    {"SaverOnADisplayPoweredOff", Hide::display_off},
    {"ConfigurationCoveredByAWindow", Hide::covered, true},
};
const Case kSaverCases[] = {kCases[1], kCases[2]};

class UnseenRain : public ::testing::TestWithParam<Case> {
 protected:
  // The server the case needs, the program running in it with its pass log.
  void start(const Case& c, const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    const Hide hide = c.hide;
    const bool dpms = hide == Hide::display_off;
    const std::string missing = e2e::missing_tools({"Xvfb", "xdotool", "xset", "xdpyinfo"});
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    std::string why;
    if (!dpms || !x_.start_xorg_dummy(box_.root(), why)) {
      ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
    }
    box_.store_settings(settings);
    std::vector<std::string> argv{(c.configuration ? e2e::dialogs_program() : e2e::program()).string()};
    if (c.configuration) {
      argv.push_back("/c");
    } else if (hide == Hide::host_unmapped) {
      host_ = x_.create_window(100, 80, 400, 300, 0xFFFFFF, false);
      argv.insert(argv.end(), {"--window-id", std::to_string(host_)});
    } else {
      argv.push_back("/S");
    }
    std::vector<std::string> env = box_.env(x_);
    env.push_back("XSCREENSAVER_WINDOW=");
    env.push_back("VELTRANE_QT_PASS_LOG=" + pass_log().string());
    if (dpms && !server_has_dpms()) use_fake_dpms(env);
    started_ = Clock::now();
    ASSERT_TRUE(program_.spawn(argv, env, box_.root() / "program.log"));
  }
  void hide(Hide how) {
    switch (how) {
      case Hide::host_unmapped: x_.unmap_window(host_); return;
      case Hide::covered: cover_ = x_.create_window(0, 0, kWidth, kHeight, 0x203040, true); return;
      case Hide::display_off: set_display_power("off"); return;
    }
  }
  void show(Hide how) {
    switch (how) {
      case Hide::host_unmapped:
        ASSERT_EQ(e2e::run({"xdotool", "windowmap", std::to_string(host_)}, x_.env(), milliseconds(10000)), 0);
        return;
      case Hide::covered: x_.unmap_window(cover_); return;
      case Hide::display_off: set_display_power("on"); return;
    }
  }
  bool server_has_dpms() {
    std::string out;
    e2e::run({"xdpyinfo", "-queryExtensions"}, x_.env(), milliseconds(10000), &out);
    return out.find("DPMS") != std::string::npos;
  }
  // Without DPMS in the server, the program's DPMS questions are answered by a preloaded
  // library from a file, which set_display_power writes.
  void use_fake_dpms(std::vector<std::string>& env) {
    fake_dpms_ = box_.root() / "dpms";
    std::ofstream(fake_dpms_) << "on\n";
    ::testing::Test::RecordProperty("dpms", "preloaded stand-in");
    env.push_back("VELTRANE_FAKE_DPMS=" + fake_dpms_.string());
    env.push_back("LD_PRELOAD=" VELTRANE_FAKE_DPMS_LIBRARY);
    // A preloaded library comes before the sanitizer's runtime in an instrumented build.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
  }
  void set_display_power(const std::string& level) {
    if (fake_dpms_.empty()) {
      ASSERT_EQ(xset({"dpms", "force", level}), 0);
      return;
    }
    const auto part = fake_dpms_.string() + ".part";
    std::ofstream(part) << level << "\n";
    std::filesystem::rename(part, fake_dpms_);
  }
  int xset(std::vector<std::string> args) {
    args.insert(args.begin(), "xset");
    return e2e::run(args, x_.env(), milliseconds(10000));
  }
  std::filesystem::path pass_log() const { return box_.root() / "passes"; }
  // The passes the log has counted so far ("passes N", written anew every hundred passes).
  unsigned long long passes() const {
    std::ifstream in(pass_log());
    std::string word;
    unsigned long long n = 0;
    return in >> word >> n && word == "passes" ? n : 0;
  }
  bool passes_reach(unsigned long long count, milliseconds timeout) const {
    return e2e::wait_until([&] { return passes() >= count; }, timeout);
  }
  // The count has not moved for `still`, within `timeout`.
  bool passes_stand_still(milliseconds still, milliseconds timeout) {
    unsigned long long seen = passes();
    auto since = Clock::now();
    return e2e::wait_until(
        [&] {
          const unsigned long long now = passes();
          if (now != seen) {
            seen = now;
            since = Clock::now();
          }
          return Clock::now() - since >= still;
        },
        timeout);
  }
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }
  void end() {
    ::kill(program_.pid(), SIGTERM);
    EXPECT_TRUE(program_.wait_exit(milliseconds(10000))) << "still running after SIGTERM";
  }

  e2e::XServer x_;
  e2e::Sandbox box_;
  e2e::Child program_;
  unsigned long host_ = 0, cover_ = 0;
  std::filesystem::path fake_dpms_;  // empty: the server's own DPMS
  Clock::time_point started_{};
};

TEST_P(UnseenRain, StopsPassingWhileUnseenAndGoesOnWhenSeenAgain) {
  const Hide how = GetParam().hide;
  start(GetParam());
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(passes_reach(200, kStartTimeout)) << "the rain did not run\n" << log();
  // While seen it keeps passing: the measure below would catch a program that stopped anyway.
  ASSERT_FALSE(passes_stand_still(milliseconds(4000), milliseconds(4000))) << "stood still while seen\n" << log();
  hide(how);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(passes_stand_still(kStandStill, kStandStill + milliseconds(20000)))
      << "still passing while nobody can see the rain\n"
      << log();
  const unsigned long long stopped_at = passes();
  ASSERT_TRUE(program_.running()) << log();
  show(how);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(passes_reach(stopped_at + 200, kChangeTimeout)) << "the rain did not go on\n" << log();
  end();
}

// A hack has no time limit: the saver's ways of being hidden.
class HiddenSaver : public UnseenRain {};

TEST_P(HiddenSaver, TheTimeLimitEndsItOnTime) {
  const Hide how = GetParam().hide;
  constexpr int kLimitSeconds = 5;
  start(GetParam(), {{"lines_timeout", std::to_string(kLimitSeconds)}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(passes_reach(100, kStartTimeout)) << "the rain did not run\n" << log();
  const auto running = Clock::now();
  hide(how);
  if (HasFatalFailure()) return;
  const auto status = program_.wait_exit(milliseconds(30000));
  const auto ended = Clock::now();
  ASSERT_TRUE(status) << "the time limit did not end the hidden saver\n" << log();
  EXPECT_EQ(*status, 0) << log();
  const auto limit = milliseconds(kLimitSeconds * 1000);
  EXPECT_GE(ended - started_, limit) << "ended before its time limit";
  // The limit counts from the run's start, which came before the first hundred passes.
  EXPECT_LE(ended - running, limit + milliseconds(2000)) << "ended late";
}

std::string case_name(const ::testing::TestParamInfo<Case>& p) { return p.param.name; }
INSTANTIATE_TEST_SUITE_P(Hidden, UnseenRain, ::testing::ValuesIn(kCases), case_name);
INSTANTIATE_TEST_SUITE_P(Hidden, HiddenSaver, ::testing::ValuesIn(kSaverCases), case_name);

}  // namespace
