// A flag set from the signal handler; everything else happens on the GUI thread.
#include "platform/posix/end_signals.h"

#include <signal.h>

#include <initializer_list>

namespace platform::posix {

namespace {
volatile sig_atomic_t received = 0;

void note_end(int) { received = 1; }
}  // namespace

void install_end_signals() {
  struct sigaction action {};
  action.sa_handler = note_end;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGUSR1, &ignore, nullptr);
}

bool end_signal_received() { return received != 0; }

}  // namespace platform::posix
