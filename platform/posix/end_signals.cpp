// A flag set from the signal handler; everything else happens on the main thread, unless it
// does not come round in time.
#include "platform/posix/end_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace platform::posix {

namespace {
volatile sig_atomic_t received = 0;  // the signal, 0 for none

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How long the main thread has to clean up after the signal. It can be held up in a call
// that waits for the X server (another client grabs the server, a reply is slow in coming):
// the host wants its hack gone at once all the same.
constexpr long kCleanUpWithinUs = 60000;

// Async-signal-safe: the default action of the end signal, unblocked, and the signal again.
[[noreturn]] void die_by(int signal) {
  struct sigaction fall {};
  fall.sa_handler = SIG_DFL;
  sigemptyset(&fall.sa_mask);
  sigaction(signal, &fall, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  ::_exit(128 + signal);  // not reached: the default action of these signals ends the process
}

void note_end(int signal) {
  if (received != 0) return;
  received = signal;
  itimerval once{};
  once.it_value.tv_usec = kCleanUpWithinUs;
  setitimer(ITIMER_REAL, &once, nullptr);
}

// The clean-up did not come in time: the process ends as it is. The server takes its windows
// with the connection, the kernel its lock and its segments (marked for removal when made).
void end_without_clean_up(int) { die_by(received); }

// The last end-of-process hook: whatever ended the process after a host's signal, it ends by
// that signal.
void die_by_end_signal() {
  const int signal = received;
  if (signal == 0) return;
  std::fflush(nullptr);
  die_by(signal);
}
}  // namespace

void install_end_signals() {
  std::atexit(die_by_end_signal);
  struct sigaction action {};
  action.sa_handler = note_end;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kEndSignals) sigaction(s, &action, nullptr);
  struct sigaction late {};
  late.sa_handler = end_without_clean_up;
  sigemptyset(&late.sa_mask);
  sigaction(SIGALRM, &late, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGUSR1, &ignore, nullptr);
}

bool end_signal_received() { return received != 0; }

bool wait_readable(int fd, std::uint32_t timeout_ms) {
  sigset_t ends, before;
  sigemptyset(&ends);
  for (int s : kEndSignals) sigaddset(&ends, s);
  sigprocmask(SIG_BLOCK, &ends, &before);
  bool woken = received != 0;
  if (!woken) {
    pollfd p{fd, POLLIN, 0};
    const timespec wait{static_cast<time_t>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000000L};
    const int n = ::ppoll(&p, fd < 0 ? 0 : 1, timeout_ms == 0xFFFFFFFFu ? nullptr : &wait, &before);
    woken = n != 0;  // input, a hang-up, or a signal (EINTR)
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return woken;
}

}  // namespace platform::posix
