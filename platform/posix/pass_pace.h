// The run loop's sleep after each pass, kept to a steady beat: a pass sleeps until a fixed
// time after the previous pass's wake-up rather than a fixed time after its own work, so the
// work of a pass and the late wake-ups do not add up and slow the rain (whose speed is
// counted in passes). A pass that overran its beat starts a new one from now.
#pragma once

#include <cstdint>

namespace platform::posix {

// When a sleep of `period` µs that starts at `now` should end, the previous one having been
// meant to end at `previous` (0: none yet). Times in µs of a steady clock.
std::int64_t pass_deadline(std::int64_t previous, std::int64_t now, std::int64_t period);

class PassPace {
 public:
  // Sleeps until this pass's deadline (ms after the previous one's); an end signal cuts it short.
  void sleep(std::uint32_t ms);

 private:
  std::int64_t deadline_ = 0;
};

}  // namespace platform::posix
