// The pauses of an X11 backend's run loop, one piece for both: the pass's sleep, while the
// server reads what the pass presented, and the wait while nobody can see the rain, which
// wakes on the connection's events, an end signal or the time.
#pragma once

#include <cstdint>

#include "platform/posix/pass_pace.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_presenter.h"

namespace platform::x11 {

class Pause {
 public:
  explicit Pause(Connection& x) : x_(x) {}
  void use_presenter(Presenter* presenter) { presenter_ = presenter; }

  // Sleeps ms, then waits until the server has read what was presented before; true when
  // an end signal has come (the backend ends the process).
  bool rest(std::uint32_t ms);
  // The run loop's sleep after a pass: as rest(), but to the pass's beat (pass_pace.h).
  bool rest_after_pass(std::uint32_t ms);
  // Waits until an event is queued or arrives on the connection, an end signal comes, or
  // timeout_ms pass (0xFFFFFFFF: no time-out); true when woken before the time.
  bool wait(std::uint32_t timeout_ms);

 private:
  Connection& x_;
  Presenter* presenter_ = nullptr;
  posix::PassPace pace_;
};

}  // namespace platform::x11
