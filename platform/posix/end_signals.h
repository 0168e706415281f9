// The signals by which a screen-saver host ends its hack (SIGTERM, SIGINT, SIGHUP): they
// only note the request, and the backend ends the process at its next look. The process then
// cleans up as at any end and dies by the same signal (default action, raised again), which
// is the end a host expects of its hack. A clean-up held up (by another client's server
// grab, say) is cut short after 60 ms: the process then dies by the signal at once.
// SIGUSR1 (xsecurelock's reset) is ignored; SIGSTOP and SIGCONT pause and resume as they do.
#pragma once

#include <cstdint>

namespace platform::posix {

// Call before any other end-of-process hook is registered: the death by the signal comes
// after every hook registered later has run.
void install_end_signals();
bool end_signal_received();

// Waits until fd (-1: none) has input or has hung up, an end signal arrives, or timeout_ms
// pass (0xFFFFFFFF: no time-out); true when woken before the time. A signal that arrives
// just before the wait ends it too: the end signals stay blocked until the wait takes them.
bool wait_readable(int fd, std::uint32_t timeout_ms);

}  // namespace platform::posix
