// The run loop's pauses on an X connection.
#include "platform/x11/pause.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "platform/posix/end_signals.h"

namespace platform::x11 {

bool Pause::rest(std::uint32_t ms) {
  // What the frame drew went out before the sleep (the framework presents it), so the server
  // reads it meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  if (presenter_) presenter_->wait_idle();
  return posix::end_signal_received();
}

bool Pause::rest_after_pass(std::uint32_t ms) {
  pace_.sleep(ms);
  return rest(0);
}

bool Pause::wait(std::uint32_t timeout_ms) {
  auto* d = static_cast<Display*>(x_.native());
  if (!d) return posix::wait_readable(-1, timeout_ms);
  // Events already read from the socket would not wake the wait.
  if (XEventsQueued(d, QueuedAfterFlush) > 0) return true;
  return posix::wait_readable(ConnectionNumber(d), timeout_ms);
}

}  // namespace platform::x11
