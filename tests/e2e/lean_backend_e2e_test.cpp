// The `veltrane` command in every mode without a dialog: no Qt library in the process,
// nothing on standard error, and in steady state no round trip to the X server and at most
// one batch of requests a pass. The traffic is counted beneath Xlib by a preloaded library
// (x_traffic_counter.cpp), not by the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "x_harness.h"

namespace {

using e2e::milliseconds;

constexpr int kWidth = 800, kHeight = 600;
constexpr auto kStartTimeout = milliseconds(20000);
constexpr auto kCountTimeout = milliseconds(60000);
constexpr unsigned long long kFrom = 100, kTo = 300;  // passes: after the start, 200 of the steady state

enum class Host { none, window, root };

struct Case {
  const char* name;
  std::vector<std::string> args;  // "HOST" stands for the host window's id
  Host host;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Saver", {"/S"}, Host::none},
    {"Preview", {"/p", "HOST"}, Host::window},
    {"HackInAWindow", {"--window-id", "HOST"}, Host::window},
    {"HackOnTheRoot", {"--root"}, Host::root},
    {"WindowOfItsOwn", {"--window"}, Host::none},
};

std::string maps_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Traffic {
  unsigned long long passes = 0, batches = 0, requests = 0, replies = 0;
};

std::vector<Traffic> read_traffic(const std::filesystem::path& file) {
  std::vector<Traffic> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    Traffic t;
    std::istringstream words(line);
    std::string a, b, c, d;
    if (words >> a >> t.passes >> b >> t.batches >> c >> t.requests >> d >> t.replies) lines.push_back(t);
  }
  return lines;
}

class LeanBackend : public ::testing::TestWithParam<Case> {
 protected:
  void start(const std::vector<std::string>& extra_env) {
    const Case& c = GetParam();
    const std::string missing = e2e::missing_tools({"Xvfb"});
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
    unsigned long host = 0;
    if (c.host == Host::window) host = x_.create_window(100, 80, 400, 300, 0xFFFFFF, false);
    std::vector<std::string> argv{e2e::program().string()};
    for (const std::string& a : c.args) argv.push_back(a == "HOST" ? std::to_string(host) : a);
    std::vector<std::string> env = box_.env(x_);
    env.push_back("XSCREENSAVER_WINDOW=");
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    ASSERT_TRUE(program_.spawn(argv, env, box_.root() / "program.log"));
  }
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }
  void end() {
    ::kill(program_.pid(), SIGTERM);
    ASSERT_TRUE(program_.wait_exit(milliseconds(10000))) << "still running after SIGTERM";
  }

  e2e::XServer x_;
  e2e::Sandbox box_;
  e2e::Child program_;
};

TEST_P(LeanBackend, LoadsNoQtAndSaysNothing) {
  const auto passes = box_.root() / "passes";
  start({"VELTRANE_QT_PASS_LOG=" + passes.string()});
  if (IsSkipped() || HasFatalFailure()) return;
  // Past its start, with its windows made and the rain drawn.
  ASSERT_TRUE(e2e::wait_until([&] { return std::filesystem::exists(passes); }, kStartTimeout)) << log();
  const std::string maps = maps_of(program_.pid());
  ASSERT_NE(maps.find("libX11.so"), std::string::npos) << "the maps were not read:\n" << maps;
  EXPECT_EQ(maps.find("libQt6"), std::string::npos) << maps;
  end();
  EXPECT_EQ(log(), "");
}

TEST_P(LeanBackend, MakesNoRoundTripAndOneBatchAPass) {
  const auto passes = box_.root() / "passes", traffic = box_.root() / "traffic";
  start({"VELTRANE_QT_PASS_LOG=" + passes.string(), "VELTRANE_X_TRAFFIC_LOG=" + traffic.string(),
         "LD_PRELOAD=" VELTRANE_X_TRAFFIC_COUNTER,
         // A preloaded library comes before the sanitizer's runtime in an instrumented build.
         "ASAN_OPTIONS=verify_asan_link_order=0"});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(e2e::wait_until(
      [&] {
        const auto lines = read_traffic(traffic);
        return !lines.empty() && lines.back().passes >= kTo;
      },
      kCountTimeout))
      << log();
  end();
  const auto lines = read_traffic(traffic);
  const Traffic* from = nullptr;
  const Traffic* to = nullptr;
  for (const Traffic& t : lines) {
    if (t.passes == kFrom) from = &t;
    if (t.passes == kTo) to = &t;
  }
  ASSERT_TRUE(from && to) << "no counts at passes " << kFrom << " and " << kTo;
  const unsigned long long passes_between = to->passes - from->passes;
  // The counter saw the rain go out: a count that cannot move would prove nothing.
  EXPECT_GT(to->requests, from->requests);
  EXPECT_EQ(to->replies - from->replies, 0u) << "round trips in " << passes_between << " passes";
  EXPECT_LE(to->batches - from->batches, passes_between) << "request batches in " << passes_between << " passes";
}

INSTANTIATE_TEST_SUITE_P(Modes, LeanBackend, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
