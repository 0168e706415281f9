// The run as the rain, the glyph strips, the settings and their dialog see it: the window
// that shows the rain, its size and drawing context, the pass counter, the dialog's state,
// and the message processing between frames. The shell (app/) owns all of it: the objects
// stand with the other long-lived ones in app/globals.cpp, the functions in app/.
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

// Message processing between frames: one message, and every message queued. Handlers run
// only inside these, so one may run nested inside whatever drains.
UINT pump_message();
void drain_messages();
// Places the window that shows the rain over its screen (or its host) and measures it
// into screen_width and screen_height; drains messages while the window settles.
void update_geometry();
