// The X server goes away under the running program, in every mode and with each kind of
// window open, or the connection stops taking requests while the program draws: the program
// ends soon after with status 1, never by a signal (no crash, no core dump, no broken pipe),
// and without a sanitizer report.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>

#include "display_proxy.h"
#include "x_harness.h"
#include "tests/support/expected_facts.h"

namespace {

using e2e::Clock;
using e2e::milliseconds;

constexpr std::uint32_t kHead = expected::default_head_pixel;
constexpr std::uint32_t kDefaultColour = 0x00FF64;  // 0, 255, 100
constexpr int kWidth = 1280, kHeight = 800;
constexpr auto kStartTimeout = milliseconds(30000);
constexpr auto kEndWithin = milliseconds(10000);  // it takes some 20 ms on an idle machine

// The program ends within kEndWithin of now with status 1, never by a signal (141: SIGPIPE),
// and its log has no sanitizer report; `after` says what happened to its display.
void expect_ends_with_status_one(e2e::Child& program, const std::filesystem::path& log, const std::string& after) {
  const auto since = Clock::now();
  const auto status = program.wait_exit(kEndWithin);
  ASSERT_TRUE(status) << "still running " << kEndWithin.count() << " ms after " << after;
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - since);
  const std::string text = e2e::file_text(log);
  EXPECT_EQ(*status, 1) << "after " << took.count() << " ms (128 + n: signal n)\n" << text;
  EXPECT_EQ(text.find("AddressSanitizer"), std::string::npos) << text;
  EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
}

// What is on screen when the server is killed.
enum class Open { rain, settings_dialog, colour_chooser, preview, message };

struct LossCase {
  const char* name;
  std::vector<std::string> args;
  Open open;
  bool window_manager;
  int signal;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class ConnectionLoss : public ::testing::TestWithParam<LossCase> {
 protected:
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }
  bool head_in(int x, int y, int width, int height) {
    const e2e::Pixels p = x_.screenshot(x, y, width, height);
    for (std::uint32_t v : p.rgb)
      if (v == kHead) return true;
    return false;
  }
  // A viewable window with this title (Qt names its hidden leader window too), or 0.
  unsigned long shown(const std::string& title) {
    for (unsigned long w : x_.find_windows(title))
      if (const auto g = x_.geometry(w); g && g->viewable) return w;
    return 0;
  }
  bool wait_shown(const std::string& title, unsigned long& window) {
    return e2e::wait_until([&] { return program_.running() && (window = shown(title)) != 0; }, kStartTimeout);
  }
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return e2e::run(args, x_.env(), milliseconds(10000));
  }

  e2e::XServer x_;
  e2e::Sandbox box_;
  e2e::Child program_;
};

TEST_P(ConnectionLoss, EndsWithStatusOneSoonAfter) {
  const LossCase& c = GetParam();
  std::vector<std::string> tools{"Xvfb", "xdotool"};
  if (c.window_manager) tools.push_back("openbox");
  const std::string missing = e2e::missing_tools(tools);
  if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  if (!std::filesystem::exists(e2e::program())) GTEST_SKIP() << "program not built: " << e2e::program();
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  if (c.window_manager) {
    ASSERT_TRUE(x_.start_openbox());
  }
  ASSERT_EQ(xdotool({"mousemove", "300", "300"}), 0);

  std::vector<std::string> argv{e2e::program().string()};
  constexpr int kHostX = 100, kHostY = 100, kHostW = 320, kHostH = 240;
  if (c.open == Open::preview) {
    const unsigned long host = x_.create_window(kHostX, kHostY, kHostW, kHostH, 0xFFFFFF, false);
    ASSERT_NE(host, 0u);
    argv.insert(argv.end(), {"/p", std::to_string(host)});
  }
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ASSERT_TRUE(program_.spawn(argv, box_.env(x_), box_.root() / "program.log"));

  unsigned long window = 0;
  switch (c.open) {
    case Open::rain:
      ASSERT_TRUE(e2e::wait_until([&] { return program_.running() && head_in(0, 0, kWidth, kHeight); }, kStartTimeout))
          << log();
      break;
    case Open::preview:
      ASSERT_TRUE(
          e2e::wait_until([&] { return program_.running() && head_in(kHostX, kHostY, kHostW, kHostH); }, kStartTimeout))
          << log();
      break;
    case Open::message: ASSERT_TRUE(wait_shown("veltrane", window)) << log(); break;
    case Open::settings_dialog: ASSERT_TRUE(wait_shown("Orvellan - settings", window)) << log(); break;
    case Open::colour_chooser: {
      ASSERT_TRUE(wait_shown("Orvellan - settings", window)) << log();
      // Where the dialog stays: a window manager places it once it has mapped it, then gives it the focus.
      ASSERT_TRUE(e2e::wait_until([&] { return x_.focus_in(window); }, kStartTimeout)) << "the dialog has no focus";
      const auto g = x_.geometry(window);
      ASSERT_TRUE(g);
      // The glyph colour swatch (84 x 14 units at (28, 154)) ends in a square of the plain
      // default colour: once it shows, the dialog is drawn and on top there; click it.
      // The dialog is laid out in units of its font: its size tells them.
      const e2e::DialogUnits du = e2e::units_of_dialog(g->width, g->height);
      ASSERT_GT(du.base_x, 0) << g->width;
      const int square_x = g->x + du.x(28) + 1 + 100, square_y = g->y + du.y(154) + 1;
      ASSERT_TRUE(e2e::wait_until(
          [&] {
            const e2e::Pixels p = x_.screenshot(square_x, square_y, 20, 20);
            return std::all_of(p.rgb.begin(), p.rgb.end(), [](std::uint32_t v) { return v == kDefaultColour; });
          },
          kStartTimeout))
          << "the colour swatch does not show";
      ASSERT_EQ(xdotool({"mousemove", std::to_string(square_x + 10), std::to_string(square_y + 10), "click", "1"}), 0);
      unsigned long chooser = 0;
      ASSERT_TRUE(wait_shown("Select Color", chooser)) << log();
      break;
    }
  }

  ASSERT_TRUE(x_.kill_server(c.signal, milliseconds(10000))) << "the X server did not end";
  expect_ends_with_status_one(program_, box_.root() / "program.log", "the X server went away");
}

const LossCase kLossCases[] = {
    {"SaverKilled", {"/S"}, Open::rain, false, SIGKILL},
    {"SaverTerminated", {"/S"}, Open::rain, false, SIGTERM},
    {"SaverUnderOpenbox", {"/S"}, Open::rain, true, SIGKILL},
    {"ConfigurationKilled", {"/c"}, Open::settings_dialog, false, SIGKILL},
    {"ConfigurationTerminated", {"/c"}, Open::settings_dialog, false, SIGTERM},
    {"ConfigurationUnderOpenbox", {"/c"}, Open::settings_dialog, true, SIGKILL},
    {"NoSwitchKilled", {}, Open::settings_dialog, false, SIGKILL},
    {"ColourChooserKilled", {"/c"}, Open::colour_chooser, false, SIGKILL},
    {"ColourChooserUnderOpenbox", {"/c"}, Open::colour_chooser, true, SIGTERM},
    {"PreviewKilled", {}, Open::preview, false, SIGKILL},
    {"PasswordMessageKilled", {"/a"}, Open::message, false, SIGKILL},
    {"PasswordMessageTerminated", {"/a"}, Open::message, false, SIGTERM},
};
INSTANTIATE_TEST_SUITE_P(XServerGone, ConnectionLoss, ::testing::ValuesIn(kLossCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A write into a connection that no longer takes requests fails with a broken pipe: the
// program's next request must end it with status 1, not kill it by SIGPIPE. Its reads
// still get the server's events, so only the failed write can tell it.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;  // "HOST" stands for the host window's number
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RequestsRefused : public ::testing::TestWithParam<RefusedCase> {
 protected:
  std::string log() const { return e2e::file_text(box_.root() / "program.log"); }

  e2e::XServer x_;
  e2e::DisplayProxy proxy_;
  e2e::Sandbox box_;
  e2e::Child program_;
};

TEST_P(RequestsRefused, EndsWithStatusOneAtTheNextRequest) {
  const RefusedCase& c = GetParam();
  const std::string missing = e2e::missing_tools({"Xvfb"});
  if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  if (!std::filesystem::exists(e2e::program())) GTEST_SKIP() << "program not built: " << e2e::program();
  ASSERT_TRUE(x_.start_xvfb(kWidth, kHeight));
  ASSERT_TRUE(proxy_.start(x_.display())) << "no free display number for the proxy";
  constexpr int kHostX = 100, kHostY = 100, kHostW = 320, kHostH = 240;
  const unsigned long host = x_.create_window(kHostX, kHostY, kHostW, kHostH, 0xFFFFFF, false);
  ASSERT_NE(host, 0u);
  std::vector<std::string> argv{e2e::program().string()};
  for (const std::string& a : c.args) argv.push_back(a == "HOST" ? std::to_string(host) : a);
  std::vector<std::string> env = box_.env(x_);
  e2e::set_env(env, "DISPLAY", proxy_.display());
  ASSERT_TRUE(program_.spawn(argv, env, box_.root() / "program.log"));

  // Drawing: the screen changes frame after frame (read straight from the server).
  ASSERT_TRUE(x_.wait_for_changes(0, 0, kWidth, kHeight, 3, kStartTimeout, [&] { return !program_.running(); }))
      << log();
  ASSERT_GT(proxy_.connections_seen(), 0) << "the program did not connect through the proxy";
  proxy_.refuse_requests();
  expect_ends_with_status_one(program_, box_.root() / "program.log", "its requests were refused");
}

const RefusedCase kRefusedCases[] = {
    {"Saver", {"/S"}},
    {"Configuration", {"/c"}},
    {"Preview", {"/p", "HOST"}},
    {"Hack", {"--window-id", "HOST"}},
};
INSTANTIATE_TEST_SUITE_P(XServerGone, RequestsRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
