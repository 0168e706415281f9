// Hack mode: the rain in a window that a host owns (a screen-saver daemon's window). It is
// the preview's path with the host's rules: no instance lock, the host owns input and the
// end, the rain fills the host's window and follows its size.
#pragma once

#include "framework/afx.h"
#include "run/run_state.h"  // hack_host, in_hack_mode

// The whole run in the host's window; the result of InitInstance.
BOOL run_hack();
// Re-lays the rain when the host's window has changed its size since the last look.
void follow_host_size();
