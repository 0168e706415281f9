// The run as the rain, the glyph strips, the settings and their dialog see it: the window
// that shows the rain, its size and drawing context, the pass counter, the dialog's state,
// and the message processing between frames. The objects are this layer's (run_state.cpp);
// the processing is the shell's (app/), which fills in RunShell at start, so no layer below
// the shell needs anything the shell defines.
#pragma once

#include "framework/afx.h"

// The plain dialog class of the two rain windows.
class CRainWindow : public CDialog {
 public:
  using CDialog::CDialog;
};

// Long-lived objects (defined with the others, in their order).
extern CRainWindow saver_window;
extern CRainWindow preview_window;

// The drawing surface: the window that shows the rain, its size in pixels (W and H, at
// least 10 each) and the context that draws on it, taken once for the whole run.
extern CRainWindow* current_window;
extern int screen_width;   // W
extern int screen_height;  // H
extern CDC* window_dc;

// Passes of the run loop; the settings dialog starts it at 10000.
extern int frame_counter;

enum class DialogState { not_opened, open, exit_requested };
extern DialogState dialog_state;

// The host's window when the program runs as a hack (0 otherwise), and whether the rain is
// in it now.
extern HWND hack_host;
bool in_hack_mode();

// Back to the state at process start: both rain windows destroyed, the plain state zero.
// Tests start each case from here; a new object of this layer is reset here too.
void reset_run_state();

// What the shell does for the layers below it. Handlers run only inside pump_message and
// drain_messages, so one may run nested inside whatever drains.
class RunShell {
 public:
  virtual ~RunShell() = default;
  virtual UINT pump_message() = 0;
  virtual void drain_messages() = 0;
  virtual void update_geometry() = 0;
};
// The shell registers itself while the program's globals are made (app/globals.cpp).
struct RunShellRegistration {
  explicit RunShellRegistration(RunShell& shell);
};

// Message processing between frames: one message, and every message queued (the shell's).
UINT pump_message();
void drain_messages();
// Places the window that shows the rain over its screen (or its host) and measures it
// into screen_width and screen_height; drains messages while the window settles (the shell's).
void update_geometry();
