// Start-up: command-line tokens, the choice of run mode, the password refusal, the
// single-instance guard and the process status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/cwinapp.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saver_run.h"
#include "tests/support/expected_facts.h"

namespace {

struct TokenCase {
  std::string text;
  int index;
  std::string delimiters;
  std::string expected;
};

TEST(GetToken, SplitsIntoMaximalRunsOfNonDelimiters) {
  const TokenCase cases[] = {
      {"a,,b", 2, "", "b"},  // the default set applies to an empty delimiter set
      {"a b", 3, " ", ""},   // no third token
      {"x", 1, ":", "x"},    // the token at the end of the text
      {"/c:1234", 1, "\r\n: ", "/c"},
      {"/c:1234", 2, "\r\n: ", "1234"},
      {"/p 1234", 2, "\r\n: ", "1234"},
      {"/p1234", 1, "\r\n: ", "/p1234"},
      {"/p1234", 2, "\r\n: ", ""},
      {"  ::  /s  ", 1, "\r\n: ", "/s"},  // runs of delimiters give no empty tokens
      {"a b", 0, " ", ""},                // index 0 never matches
      {"a b", -1, " ", ""},
      {"", 1, " ", ""},
      {"a;b\r\nc", 3, "", "c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(get_token(c.text, c.index, c.delimiters), c.expected) << c.text << " #" << c.index;
}

TEST(GetToken, LeavesCallersStringsAlone) {
  std::string text = "one two", delimiters = "";
  EXPECT_EQ(get_token(text, 2, delimiters), "two");
  EXPECT_EQ(text, "one two");
  EXPECT_EQ(delimiters, "");
}

class StartupTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    small_screen(backend());
    // Every mode that runs the rain ends soon: its window is hidden after the grace period,
    // and an open settings dialog is told to exit.
    backend().at(1000, [] {
      if (current_window) current_window->ShowWindow(SW_HIDE);
      if (dialog_state == DialogState::open) dialog_state = DialogState::exit_requested;
    });
  }
};

enum class Shown { saver, preview };

struct ModeCase {
  const char* command_line;
  bool shift;
  bool host;  // the second token is replaced by a real host window's id
  int config;
  Shown shown;
};

TEST_F(StartupTest, CommandLineChoosesTheMode) {
  const ModeCase cases[] = {
      {"", false, false, 1, Shown::saver},         {"   ", false, false, 1, Shown::saver},
      {"/c:1234", false, false, 1, Shown::saver},  {"-C", false, false, 1, Shown::saver},
      {"/p 0", false, false, 0, Shown::saver},     {"/p", false, false, 0, Shown::saver},
      {"/p abc", false, false, 0, Shown::saver},   {"/p1234", false, false, 0, Shown::saver},
      {"/p HOST", false, true, 0, Shown::preview}, {"-P:HOST", false, true, 0, Shown::preview},
      {"/p:HOST", true, true, 1, Shown::saver},  // Shift discards the handle
      {"/s", false, false, 0, Shown::saver},       {"/S", true, false, 1, Shown::saver},
      {"/x", false, false, 0, Shown::saver},
  };
  for (const auto& c : cases) {
    reset_program_state();
    SetUp();
    backend().set_shift(c.shift);
    std::string line = c.command_line;
    if (c.host) {
      const auto host = backend().create_host_window({100, 100, 300, 250});
      line.replace(line.find("HOST"), 4, std::to_string(host));
    }
    const RunResult r = run_app(line);
    SCOPED_TRACE(line + (c.shift ? " with Shift" : ""));
    EXPECT_EQ(r.returned, 0);
    EXPECT_FALSE(r.exit_status);
    EXPECT_EQ(config_mode, c.config);
    EXPECT_EQ(r.template_id, c.shown == Shown::preview ? 113 : 101);
    EXPECT_TRUE(backend().message_boxes().empty());
    if (c.config) {
      EXPECT_GE(frame_counter, 10000);
    }
  }
}

TEST_F(StartupTest, PreviewFillsTheHostAndSettingsAreLoaded) {
  const auto host = backend().create_host_window({100, 50, 300, 200});
  backend().memory_store().write_value(expected::settings_key, "lines_cnt", "3");
  const RunResult r = run_app("/p " + std::to_string(host));
  EXPECT_EQ(r.template_id, 113);
  EXPECT_EQ(r.parent, host);
  EXPECT_EQ(screen_width, 200);
  EXPECT_EQ(screen_height, 150);
  EXPECT_EQ(saver_settings.lines_cnt, 3);
  EXPECT_EQ(backend().window(r.window)->title, expected::window_title);
}

TEST_F(StartupTest, PreviewIntoSomethingThatIsNotAWindowEndsQuietly) {
  const RunResult r = run_app("/p 987654");
  EXPECT_EQ(r.returned, 0);
  EXPECT_FALSE(r.exit_status);
  EXPECT_EQ(r.template_id, 0);
  EXPECT_EQ(frame_counter, 0);
}

TEST_F(StartupTest, PasswordChangeIsRefusedWithItsMessage) {
  for (const char* line : {"/a", "-A", "/A:99"}) {
    reset_program_state();
    backend().memory_store().write_value(expected::settings_key, "lines_cnt", "3");
    const RunResult r = run_app(line);
    SCOPED_TRACE(line);
    EXPECT_EQ(r.returned, 2);
    ASSERT_EQ(backend().message_boxes().size(), 1u);
    EXPECT_EQ(backend().message_boxes()[0].text, "Screensaver: for Windows 95 password change is not available.");
    EXPECT_EQ(r.template_id, 0) << "no window";
    EXPECT_EQ(saver_settings.lines_cnt, 50) << "no settings read";
  }
}

// Through the framework's entry, as the process starts: its status is what the run decided.
TEST_F(StartupTest, TheProcessStatusIsWhatTheRunReturned) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::size_t messages;
  } cases[] = {
      {{"/a"}, 2, 1},            // the password change is refused
      {{"/s"}, 0, 0},            // a complete run
      {{"/p", "987654"}, 0, 0},  // a preview into something that is no window ends quietly
  };
  const std::string name = the_app.m_pszAppName;
  for (const auto& c : cases) {
    reset_program_state();
    SetUp();
    std::vector<std::string> args{"veltrane.scr"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    SCOPED_TRACE(args[1]);
    EXPECT_EQ(afx_main(static_cast<int>(args.size()), argv.data()), c.status);
    EXPECT_EQ(backend().message_boxes().size(), c.messages);
  }
  the_app.set_app_name(name);
}

TEST_F(StartupTest, SecondInstanceRaisesTheFirstAndEnds) {
  const auto first = backend().create_host_window({0, 0, 320, 240}, expected::window_title);
  backend().show_window(first, SW_HIDE);
  backend().hold_lock_elsewhere(expected::instance_lock, true);
  backend().memory_store().write_value(expected::settings_key, "lines_cnt", "3");
  const std::uint32_t before = backend().tick_count();
  const RunResult r = run_app("/s");
  EXPECT_EQ(r.returned, 0);
  EXPECT_EQ(backend().window(first)->raised, 1);
  EXPECT_TRUE(backend().window(first)->maximized);
  EXPECT_TRUE(backend().window(first)->visible);
  EXPECT_EQ(r.template_id, 0) << "no window of its own";
  EXPECT_EQ(saver_settings.lines_cnt, 50) << "no settings read";
  EXPECT_EQ(r.end_tick - before, 500u) << "it waited its 500 ms for the lock";
}

TEST_F(StartupTest, SecondInstanceWithoutAWindowToRaiseJustEnds) {
  backend().hold_lock_elsewhere(expected::instance_lock, true);
  const RunResult r = run_app("/s");
  EXPECT_EQ(r.returned, 0);
  EXPECT_EQ(r.template_id, 0);
}

TEST_F(StartupTest, ARunHoldsTheLockUntilTheProcessEnds) {
  // Both waits succeed and one hold is released: the instance still owns it after the run.
  run_app("/s");
  EXPECT_TRUE(instance_mutex.Unlock());
  EXPECT_FALSE(instance_mutex.Unlock());
}

}  // namespace
