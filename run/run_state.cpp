// The run's state, in the order the program makes it, and the shell's processing as the
// layers below the shell reach it.
#include "run/run_state.h"

#include <cstdio>
#include <cstdlib>

#include "res/resource_ids.h"

// The two rain windows.
CRainWindow saver_window(res::kSaverWindow, nullptr);
CRainWindow preview_window(res::kPreviewWindow, nullptr);

// Plain state, zero at start.
CRainWindow* current_window = nullptr;
int screen_width = 0;
int screen_height = 0;
CDC* window_dc = nullptr;
int frame_counter = 0;
DialogState dialog_state = DialogState::not_opened;
HWND hack_host = 0;

bool in_hack_mode() { return hack_host != 0 && current_window == &preview_window; }

void reset_run_state() {
  saver_window.DestroyWindow();
  preview_window.DestroyWindow();
  current_window = nullptr;
  screen_width = 0;
  screen_height = 0;
  window_dc = nullptr;
  frame_counter = 0;
  dialog_state = DialogState::not_opened;
  hack_host = 0;
}

namespace {
RunShell* registered_shell = nullptr;

RunShell& shell() {
  if (!registered_shell) {
    std::fputs("veltrane: the run has no shell to process its messages\n", stderr);
    std::abort();
  }
  return *registered_shell;
}
}  // namespace

RunShellRegistration::RunShellRegistration(RunShell& shell) { registered_shell = &shell; }

UINT pump_message() { return shell().pump_message(); }
void drain_messages() { shell().drain_messages(); }
void update_geometry() { shell().update_geometry(); }
