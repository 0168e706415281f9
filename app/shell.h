// The shell: the window that shows the rain, its drawing surface, the run loop and message
// processing. What the lower folders see of it is in run/run_state.h.
#pragma once

#include <string>

#include "framework/afx.h"
#include "run/run_state.h"

// The shell's side of run/run_state.h: the message processing and placing the layers below
// ask of the run (app/run_loop.cpp, app/rain_window.cpp).
class AppShell final : public RunShell {
 public:
  UINT pump_message() override;
  void drain_messages() override;
  void update_geometry() override;
};

// Long-lived objects (defined with the others, in their order).
extern AppShell app_shell;
extern const std::string window_title;  // by which a second start finds the saver window

extern POINT start_cursor;
extern int config_mode;

// Back to the state at process start for what this layer defines: the settings dialog and
// the rain windows destroyed, the single-instance lock let go, the plain state zero; then
// every layer below it the same way. Tests start each case from here, before the backend
// itself is reset.
void reset_app_state();

void open_saver_window();
void open_preview_window(HWND host);
void prepare_surface();
void run_loop();
void close_window();
