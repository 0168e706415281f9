// The signals by which a screen-saver host ends its hack (SIGTERM, SIGINT, SIGHUP): they
// only note the request, and the backend ends the process at its next look. SIGUSR1
// (xsecurelock's reset) is ignored; SIGSTOP and SIGCONT pause and resume as they do.
#pragma once

namespace platform::posix {

void install_end_signals();
bool end_signal_received();

}  // namespace platform::posix
