// What the end-to-end sessions of the saver and of the hacks share: one X server, one
// sandbox, the program started in them, and the waits on what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "x_harness.h"

namespace e2e {

class ProgramSession : public ::testing::Test {
 protected:
  // Skips the test when a tool or the program is missing.
  void require(const std::vector<std::string>& tools) {
    const std::string missing = missing_tools(tools);
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    if (!std::filesystem::exists(program())) GTEST_SKIP() << "program not built: " << program();
  }

  std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> e = box_.env(x_);
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }

  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, x_.env(), milliseconds(10000));
  }

  // The program with these arguments, in the sandbox, with the variables `extra` besides.
  void launch(Child& child, const std::vector<std::string>& args, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(child.spawn(argv, env(extra), box_.root() / "program.log"));
  }

  std::string log() const { return file_text(box_.root() / "program.log"); }
  // Screenshots stay beside the test program, for a person to look at.
  static std::filesystem::path artifact(const std::string& name) { return e2e::artifact(name); }

  // Waits until the area shows a pixel of `colour` (while `alive` runs, when given); that
  // first sight marks the program as seen running.
  bool wait_for_colour(std::uint32_t colour, int x, int y, int width, int height, milliseconds timeout,
                       Child* alive = nullptr) {
    return wait_until(
        [&] {
          if (alive && !alive->running()) return false;
          const Pixels p = x_.screenshot(x, y, width, height);
          for (const std::uint32_t v : p.rgb)
            if (v == colour) return seen_running();
          return false;
        },
        timeout);
  }

  // The first sight of the program on screen: its run loop started before it.
  bool seen_running() {
    if (seen_running_at_ == Clock::time_point{}) seen_running_at_ = Clock::now();
    return true;
  }

  // The program forgets input for a grace period from its run loop's start, which came
  // before the first sight: `grace` (with its margin) after that sight, the period is over.
  void pass_grace_period(milliseconds grace) {
    ASSERT_NE(seen_running_at_, Clock::time_point{}) << "the program was not seen running";
    ASSERT_TRUE(wait_until([&] { return Clock::now() > seen_running_at_ + grace; }, grace + milliseconds(1000)));
  }

  // The area has shown `frames` new frames, so the program has taken what was sent before
  // them; false when it stopped drawing. With `ended` the wait ends as soon as that ends,
  // which the caller checks.
  bool frames_drawn(int x, int y, int width, int height, int frames, milliseconds within, Child* ended = nullptr) {
    return x_.wait_for_changes(x, y, width, height, frames, within,
                               ended ? std::function<bool()>([ended] { return !ended->running(); }) : nullptr);
  }

  XServer x_;
  Sandbox box_;
  Clock::time_point seen_running_at_{};
};

}  // namespace e2e
