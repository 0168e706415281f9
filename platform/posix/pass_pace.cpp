// The beat of the run loop's sleeps on the monotonic clock.
#include "platform/posix/pass_pace.h"

#include <cerrno>
#include <ctime>

#include "platform/posix/end_signals.h"

namespace platform::posix {

namespace {
constexpr std::int64_t kMicro = 1000000;

std::int64_t now_us() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kMicro + t.tv_nsec / 1000;
}
}  // namespace

std::int64_t pass_deadline(std::int64_t previous, std::int64_t now, std::int64_t period) {
  const std::int64_t beat = previous + period;
  // No beat yet, or one missed (the pass took longer): a new beat from now.
  if (previous == 0 || beat <= now) return now + period;
  return beat;
}

void PassPace::sleep(std::uint32_t ms) {
  deadline_ = pass_deadline(deadline_, now_us(), static_cast<std::int64_t>(ms) * 1000);
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline_ / kMicro);
  until.tv_nsec = static_cast<long>(deadline_ % kMicro) * 1000;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    if (end_signal_received()) return;
}

}  // namespace platform::posix
