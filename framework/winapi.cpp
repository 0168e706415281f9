// The Win32-shaped free functions, each a thin call into the backend.
#include "framework/winapi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/cwinapp.h"
#include "framework/cwnd.h"
#include "framework/window_map.h"
#include "platform/backend.h"

namespace {
// Turns Win32-shaped calls into calls on the platform backend, converting types and results on the
// way. A message comes out of the backend's queue through PeekMessageA or GetMessageA, and
// DispatchMessageA brings it to the WindowProc of the CWnd that owns the handle. Functions that
// pause or look at the queue call present_drawn first, so finished drawing is handed over before
// the program waits. Nothing is stored here: the backend is fetched anew for each use.
platform::Backend& be() { return platform::backend(); }

MSG to_msg(const platform::Message& m) { return MSG{m.window, m.message, m.wparam, m.lparam}; }

// Also passed to the backend as a callback. A handle without a CWnd of ours gives 0.
std::intptr_t deliver_to_window(const platform::Message& m) {
  CWnd* target = fw::window_from_handle(m.window);
  return target ? target->WindowProc(m.message, m.wparam, m.lparam) : 0;
}
}  // namespace

DWORD GetTickCount() { return be().tick_count(); }
void Sleep(DWORD milliseconds) {
  fw::present_drawn();  // what the pass drew goes out before the pause
  be().sleep(milliseconds);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const void* /*handles*/, BOOL /*wait_all*/, DWORD milliseconds,
                                DWORD /*wake_mask*/) {
  fw::present_drawn();
  // The backend has its own constant for an endless wait, so INFINITE is translated rather than
  // passed on as a number.
  const std::uint32_t timeout = milliseconds == INFINITE ? platform::Backend::kWaitForever : milliseconds;
  return be().wait_for_change(timeout) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

BOOL GetCursorPos(POINT* point) {
  // Read into locals first, so the caller's point stays untouched when the call fails.
  std::int32_t x = 0, y = 0;
  if (!point || !be().cursor_pos(x, y)) return FALSE;
  point->x = x;
  point->y = y;
  return TRUE;
}

// Answers for the shift key alone; other keys read as up. 0x8000 is the sign bit of a SHORT, so
// callers can test the bit or for a negative value.
SHORT GetAsyncKeyState(int virtual_key) {
  if (virtual_key == VK_SHIFT && be().shift_down()) return static_cast<SHORT>(0x8000);
  return 0;
}

int ShowCursor(BOOL show) { return be().show_cursor(show != FALSE); }

HCURSOR GetCursor() { return static_cast<HCURSOR>(be().current_cursor()); }

HCURSOR SetCursor(HCURSOR cursor) {
  // A cursor handle is the number of a CursorShape, as LoadCursorA makes it, so the cast back
  // needs a handle of that kind.
  return static_cast<HCURSOR>(be().set_cursor(static_cast<platform::CursorShape>(cursor)));
}

HCURSOR LoadCursorA(void* /*instance*/, int cursor_id) {
  switch (cursor_id) {
    case IDC_ARROW: return static_cast<HCURSOR>(platform::CursorShape::arrow);
    case IDC_WAIT: return static_cast<HCURSOR>(platform::CursorShape::wait);
    default: return 0;
  }
}

UINT GetDpiForWindow(HWND hwnd) {
  const int dpi = be().dots_per_inch(hwnd);
  // A backend that has no positive figure counts as 100 % scaling, so callers can divide by the
  // result.
  return dpi > 0 ? static_cast<UINT>(dpi) : 96u;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return be().screens().primary.width();
    case SM_CYSCREEN: return be().screens().primary.height();
    case SM_XVIRTUALSCREEN: return be().screens().virtual_desktop.left;
    case SM_YVIRTUALSCREEN: return be().screens().virtual_desktop.top;
    case SM_CXVIRTUALSCREEN: return be().screens().virtual_desktop.width();
    case SM_CYVIRTUALSCREEN: return be().screens().virtual_desktop.height();
    case SM_CMONITORS: return be().screens().count;
    default: return 0;
  }
}

HWND FindWindowA(const char* /*class_name*/, const char* window_name) {
  // The class name is ignored, and a null title finds nothing instead of matching any window.
  return window_name ? be().find_top_level(window_name) : 0;
}

BOOL BringWindowToTop(HWND hwnd) {
  if (!be().is_window(hwnd)) return FALSE;
  be().bring_to_top(hwnd);
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int show_command) {
  if (!be().is_window(hwnd)) return FALSE;
  // Must be read before the call below changes it: the result tells whether the window was visible
  // earlier, not whether showing it worked.
  const bool was_visible = be().is_visible(hwnd);
  be().show_window(hwnd, show_command);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) { return hwnd && be().is_window(hwnd) ? TRUE : FALSE; }
BOOL IsWindowVisible(HWND hwnd) { return hwnd && be().is_visible(hwnd) ? TRUE : FALSE; }
BOOL afx_window_seen(HWND hwnd) { return hwnd && be().can_be_seen(hwnd) ? TRUE : FALSE; }

BOOL CloseWindow(HWND hwnd) {
  if (!be().is_window(hwnd)) return FALSE;
  // As in Win32, closing in this sense only minimizes; the window lives on.
  be().minimize(hwnd);
  return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
  // A window with a CWnd is ended through its object. Other windows are destroyed in the backend,
  // and only then can the framework forget them as gone.
  if (CWnd* own = fw::window_from_handle(hwnd)) return own->DestroyWindow();
  if (!be().is_window(hwnd)) return FALSE;
  be().destroy_window(hwnd);
  fw::forget_gone_windows();
  return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND /*hwnd*/, UINT /*first*/, UINT /*last*/, UINT remove) {
  // Looking at the queue is when the screen catches up with what was drawn; it never waits.
  fw::present_drawn();
  platform::Message m;
  // The window and range filters are ignored, so the next message for any window is returned. With
  // PM_REMOVE and a null msg it is taken and dropped.
  const bool got = (remove & PM_REMOVE) ? be().take_message(m) : be().peek_message(m);
  if (!got) return FALSE;
  if (msg) *msg = to_msg(m);
  return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND /*hwnd*/, UINT /*first*/, UINT /*last*/) {
  platform::Message m;
  for (;;) {  // blocks until a message arrives
    // Inside the loop because a wake-up need not bring a message; anything drawn meanwhile still
    // goes out before the next wait.
    fw::present_drawn();
    if (be().take_message(m)) break;
    be().wait_message();
  }
  if (msg) *msg = to_msg(m);
  // WM_QUIT is copied to msg like any other message, but the FALSE ends the usual message loop.
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  // Characters are for edit controls: without the controls part there is nothing to make.
  if (platform::Controls* controls = be().controls())
    controls->translate_message(platform::Message{msg->hwnd, msg->message, msg->wParam, msg->lParam});
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  const platform::Message m{msg->hwnd, msg->message, msg->wParam, msg->lParam};
  std::intptr_t result = 0;
  // The backend is asked first and may call deliver_to_window itself. Direct delivery follows only
  // when it declines, so its result must not be ignored.
  if (be().dispatch_message(m, &deliver_to_window, result)) return result;
  return deliver_to_window(m);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  be().post_message(platform::Message{hwnd, message, wParam, lParam});
  return TRUE;
}

// The type is ignored. Without controls nobody can be asked, so the text is printed and the answer
// is IDOK.
int AfxMessageBox(const char* text, UINT /*type*/) {
  CWinApp* app = AfxGetApp();
  const std::string caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  if (platform::Controls* controls = be().controls()) return controls->message_box(text ? text : "", caption);
  // A backend without dialogs: the text goes where a user or a host's log can read it.
  std::fprintf(stderr, "%s: %s\n", caption.empty() ? "veltrane" : caption.c_str(), text ? text : "");
  return IDOK;
}

void afx_exit(int status) {
  be().exit_process(status);
  std::abort();  // a backend's exit_process never returns
}
