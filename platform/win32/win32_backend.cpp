// The process-wide services of the Windows backend: process, clock, input state, cursor,
// message box, monitors and the named instance lock.
#include "platform/win32/win32_backend.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace win32 {

Win32Backend& win32() {
  // Never destroyed: global window objects call in during static construction and destruction.
  static auto* backend = new Win32Backend();
  return *backend;
}

void Win32Backend::start(int /*argc*/, char** /*argv*/) {
  // DPI awareness comes from the manifest (res/veltrane.manifest): the rain is drawn in device
  // pixels on every monitor, never scaled up as a blurred bitmap.
}

void Win32Backend::exit_process(int status) {
  // As the program's own exit: the global objects are destroyed on the way out.
  std::exit(status);
}

std::uint32_t Win32Backend::tick_count() { return GetTickCount(); }
void Win32Backend::sleep(std::uint32_t ms) { Sleep(ms); }

bool Win32Backend::cursor_pos(std::int32_t& x, std::int32_t& y) {
  POINT p{};
  if (!GetCursorPos(&p)) return false;
  x = p.x;
  y = p.y;
  return true;
}

bool Win32Backend::shift_down() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

int Win32Backend::show_cursor(bool show) { return ShowCursor(show ? TRUE : FALSE); }

// Cursor handles travel as shapes: arrow and wait by name, any other native cursor by a
// number of its own, so that a cursor saved with GetCursor is the one SetCursor restores.
CursorShape Win32Backend::current_cursor() {
  const HCURSOR c = GetCursor();
  if (!c) return CursorShape::none;
  if (c == LoadCursor(nullptr, IDC_ARROW)) return CursorShape::arrow;
  if (c == LoadCursor(nullptr, IDC_WAIT)) return CursorShape::wait;
  const auto native = reinterpret_cast<std::uintptr_t>(c);
  auto it = std::find(cursors_.begin(), cursors_.end(), native);
  if (it == cursors_.end()) it = cursors_.insert(cursors_.end(), native);
  return static_cast<CursorShape>(16 + static_cast<Handle>(it - cursors_.begin()));
}

CursorShape Win32Backend::set_cursor(CursorShape shape) {
  const CursorShape previous = current_cursor();
  HCURSOR native = nullptr;
  switch (shape) {
    case CursorShape::none: break;
    case CursorShape::arrow: native = LoadCursor(nullptr, IDC_ARROW); break;
    case CursorShape::wait: native = LoadCursor(nullptr, IDC_WAIT); break;
    default: {
      const Handle index = static_cast<Handle>(shape) - 16;
      if (index < cursors_.size()) native = reinterpret_cast<HCURSOR>(cursors_[index]);
      else native = LoadCursor(nullptr, IDC_ARROW);
    }
  }
  SetCursor(native);
  return previous;
}

int Win32Backend::message_box(const std::string& text, const std::string& caption) {
  // No owner window: topmost, so that it is not hidden behind the topmost saver window.
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

Screens Win32Backend::screens() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {GetSystemMetrics(SM_CMONITORS), IRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
          IRect{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)}};
}

// The newest query the system has, found by name so that older systems still run: the
// window's own (Windows 10), the monitor's (8.1), else the desktop's one setting.
int Win32Backend::dots_per_inch(WindowId w) {
  const HWND hwnd = reinterpret_cast<HWND>(w);
  if (hwnd && IsWindow(hwnd)) {
    if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
      using ForWindow = UINT(WINAPI*)(HWND);
      if (auto for_window =
              reinterpret_cast<ForWindow>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))) {
        if (const UINT dpi = for_window(hwnd)) return static_cast<int>(dpi);
      }
    }
  }
  const HMONITOR monitor = hwnd ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY)
                                : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (HMODULE shcore = LoadLibraryA("shcore.dll")) {
    using ForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    auto for_monitor =
        reinterpret_cast<ForMonitor>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    const bool got = for_monitor && for_monitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK && y > 0;
    FreeLibrary(shcore);
    if (got) return static_cast<int>(y);
  }
  int dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : 96;
}

// The instance lock is a named mutex: system-wide, recursive for its owner, released by the
// system when the owning process ends.
Handle Win32Backend::open_named_lock(const std::string& name) {
  return reinterpret_cast<Handle>(CreateMutexA(nullptr, FALSE, name.c_str()));
}

bool Win32Backend::wait_named_lock(Handle lock, std::uint32_t timeout_ms) {
  return lock && WaitForSingleObject(reinterpret_cast<HANDLE>(lock), timeout_ms) == WAIT_OBJECT_0;
}

bool Win32Backend::release_named_lock(Handle lock) {
  return lock && ReleaseMutex(reinterpret_cast<HANDLE>(lock)) != FALSE;
}

void Win32Backend::close_named_lock(Handle lock) {
  if (lock) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

}  // namespace win32
}  // namespace platform
