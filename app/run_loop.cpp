// The frame loop with its exit rules, and the message processing between frames.
#include <algorithm>
#include <cstdlib>

#include "app/hack_mode.h"
#include "app/shell.h"
#include "dialog/settings_dialog.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "res/resource_ids.h"
#include "settings/saver_settings.h"

namespace {

constexpr DWORD kGraceMs = 700;
constexpr LONG kMoveTolerance = 40;

bool is_preview() { return current_window == &preview_window; }

// A change of the monitors or their layout came through the pump since the last pass.
bool layout_changed = false;

// The full-screen rain covers the new virtual desktop, laid anew as for a host's resize; a
// preview or a hack follows its host's window instead.
void follow_screen_layout() {
  if (!layout_changed) return;
  layout_changed = false;
  if (!is_preview() && !in_hack_mode()) rain_relayout();
}

bool mouse_moved() {
  POINT p{};
  if (!GetCursorPos(&p)) return false;  // an unreadable position is no movement
  return std::abs(static_cast<long long>(start_cursor.x) - p.x) > kMoveTolerance ||
         std::abs(static_cast<long long>(start_cursor.y) - p.y) > kMoveTolerance;
}

// Elapsed time, so a wrap of the tick count neither ends nor freezes the saver.
bool time_limit_expired(DWORD elapsed) {
  return saver_settings.lines_timeout != 0 &&
         static_cast<unsigned long long>(elapsed) >
             static_cast<unsigned long long>(saver_settings.lines_timeout) * 1000ull;
}

// Whether the rain can be seen now. Back from unseen, the whole window goes out once: what
// was shown before may be gone (a window uncovered, a display powered on again).
bool rain_seen(bool& seen_before) {
  const bool seen = afx_window_seen(current_window->GetSafeHwnd()) != FALSE;
  if (seen && !seen_before) current_window->Invalidate();
  seen_before = seen;
  return seen;
}

// While nobody can see the rain, a pass waits for what could change anything: an event, or
// the next moment an exit rule looks at the clock (the grace period's end, the time limit).
DWORD unseen_wait(DWORD elapsed) {
  constexpr unsigned long long kLongest = 3600000;  // an hour; the rules are looked at again then
  unsigned long long until = 0;
  if (in_hack_mode()) return INFINITE;
  if (config_mode != 0 && dialog_state == DialogState::not_opened) return 0;  // the dialog opens first
  if (elapsed <= kGraceMs) until = kGraceMs + 1ull;
  else if (!is_preview() && dialog_state == DialogState::not_opened && saver_settings.lines_timeout != 0)
    until = static_cast<unsigned long long>(saver_settings.lines_timeout) * 1000ull + 1ull;
  if (until == 0) return INFINITE;
  return until > elapsed ? static_cast<DWORD>(std::min(until - elapsed, kLongest)) : 0;
}

// Opens the settings dialog above the rain; false when it cannot be made.
bool open_settings_dialog() {
  frame_counter = 10000;
  dialog_state = DialogState::open;
  if (!settings_dialog.Create(res::kSettingsDialog, nullptr)) return false;
  settings_dialog.ShowWindow(SW_SHOWNORMAL);
  ShowCursor(TRUE);
  return true;
}

// After a frame and its messages: whether the run ends now. The dialog, the host, the grace
// period after the start and the exit rules of each mode decide.
bool run_ends(UINT m, DWORD start) {
  if (config_mode != 0 && dialog_state == DialogState::not_opened) {
    // Without its dialog nothing could ever end configuration mode.
    if (!open_settings_dialog()) return true;
  }
  if (dialog_state == DialogState::exit_requested) return true;
  if (in_hack_mode()) {
    // The host owns input and the end: only its window's destruction ends the rain here.
    if (!IsWindow(current_window->GetSafeHwnd())) return true;
    follow_host_size();
    return false;
  }
  const DWORD elapsed = GetTickCount() - start;
  if (elapsed <= kGraceMs) return false;
  const HWND hwnd = current_window->GetSafeHwnd();
  if (is_preview()) return m == WM_SYSCOMMAND || m == WM_COMMAND || !IsWindowVisible(hwnd) || !IsWindow(hwnd);
  const bool moved = mouse_moved() || time_limit_expired(elapsed);
  return dialog_state == DialogState::not_opened &&
         (m == WM_KEYDOWN || m == WM_LBUTTONDOWN || moved || !IsWindowVisible(hwnd) || !IsWindow(hwnd));
}

}  // namespace

void run_loop() {
  window_dc->FillSolidRect(0, 0, screen_width, screen_height, saver_settings.lines_background);
  const DWORD start = GetTickCount();
  rain_init();
  if (is_preview()) rain_relayout();
  else ShowCursor(FALSE);

  bool seen = true;
  for (;;) {
    if (rain_seen(seen)) {
      frame_counter += 1;
      rain_step();
      Sleep(10);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, unseen_wait(GetTickCount() - start), QS_ALLINPUT);
    }
    const UINT m = pump_message();
    drain_messages();
    follow_screen_layout();
    if (run_ends(m, start)) break;
  }
  ShowCursor(TRUE);
}

UINT AppShell::pump_message() {
  MSG msg{};
  if (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE) != 1) return 0;
  for (;;) {
    if ((msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND) && is_preview() &&
        msg.hwnd == current_window->GetSafeHwnd() && msg.hwnd != 0) {
      close_window();
      afx_exit(0);
    }
    if (GetMessageA(&msg, 0, 0, 0) != 0) break;
    // A quit message is dropped; look at what follows it.
    if (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE) != 1) return 0;
  }
  if (msg.message == WM_DISPLAYCHANGE) layout_changed = true;
  if (!(dialog_state == DialogState::open && settings_dialog.IsDialogMessage(&msg))) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return msg.message;
}

void AppShell::drain_messages() {
  MSG msg{};
  while (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE) == 1) pump_message();
}
