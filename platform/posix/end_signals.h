// The signals by which a screen-saver host ends its hack (SIGTERM, SIGINT, SIGHUP): they
// only note the request, and the backend ends the process at its next look. The process then
// cleans up as at any end and dies by the same signal (default action, raised again), which
// is the end a host expects of its hack. SIGUSR1 (xsecurelock's reset) is ignored; SIGSTOP
// and SIGCONT pause and resume as they do.
#pragma once

namespace platform::posix {

// Call before any other end-of-process hook is registered: the death by the signal comes
// after every hook registered later has run.
void install_end_signals();
bool end_signal_received();

}  // namespace platform::posix
