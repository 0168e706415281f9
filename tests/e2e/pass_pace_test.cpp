// The beat of the run loop's sleeps: where each sleep ends, by hand-worked cases, and the
// number of passes a simulated run of ten seconds makes with work and late wake-ups.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/posix/pass_pace.h"

namespace {

using platform::posix::pass_deadline;

struct DeadlineCase {
  const char* name;
  std::int64_t previous, now, period, expected;
};

TEST(PassPace, EachSleepEndsOnTheBeatUnlessThePassOverranIt) {
  const DeadlineCase cases[] = {
      {"first sleep: a period from now", 0, 5'000'300, 10'000, 5'010'300},
      {"woke on time, 0.3 ms of work", 1'000'000, 1'000'300, 10'000, 1'010'000},
      {"woke 0.08 ms late, 0.3 ms of work", 1'000'000, 1'000'380, 10'000, 1'010'000},
      {"work of 9.99 ms still meets the beat", 1'000'000, 1'009'990, 10'000, 1'010'000},
      {"work that ends on the beat has missed it", 1'000'000, 1'010'000, 10'000, 1'020'000},
      {"a pass of 12 ms: a new beat from now", 1'000'000, 1'012'000, 10'000, 1'022'000},
      {"a long stall: no burst of passes to catch up", 1'000'000, 3'000'000, 10'000, 3'010'000},
      {"another period", 1'000'000, 1'000'100, 20'000, 1'020'000},
  };
  for (const DeadlineCase& c : cases) EXPECT_EQ(pass_deadline(c.previous, c.now, c.period), c.expected) << c.name;
}

// Ten seconds of passes of 0.3 ms of work, each sleep of 10 ms waking 0.06 ms late: on the beat
// that is 100 passes a second whatever the work (a sleep of 10 ms after the work would make
// 10 s / 10.36 ms = 965).
TEST(PassPace, TenSecondsOfPassesKeepTheBeatDespiteWorkAndLateWakeUps) {
  constexpr std::int64_t kWork = 300, kLate = 60, kPeriod = 10'000, kRun = 10'000'000;
  std::int64_t t = 1'000'000, deadline = 0;
  int passes = 0;
  while (t < 1'000'000 + kRun) {
    t += kWork;
    deadline = pass_deadline(deadline, t, kPeriod);
    t = deadline + kLate;
    ++passes;
  }
  EXPECT_GE(passes, 999);
  EXPECT_LE(passes, 1000);
}

}  // namespace
