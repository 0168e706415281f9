// Windows and messages of the Windows backend: dialogs made from the program's templates,
// their contents presented from Surfaces, and the real message queue with the routing of
// messages the system sends past the program's pump.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "platform/win32/dialog_template.h"
#include "platform/win32/display_power.h"
#include "platform/win32/native_handles.h"
#include "platform/win32/win32_backend.h"

namespace platform::win32 {
namespace {

bool same(const Message& a, const Message& b) {
  return a.window == b.window && a.message == b.message && a.wparam == b.wparam && a.lparam == b.lparam;
}

INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return static_cast<INT_PTR>(win32().window_procedure(id_of(hwnd), message, static_cast<std::uintptr_t>(wparam),
                                                       static_cast<std::intptr_t>(lparam)));
}

// Copies one rectangle of a surface (0x00RRGGBB, the layout of a 32-bit DIB) to the device.
void blit(HDC dc, const platform::Surface& s, int x, int y, int w, int h) {
  if (!platform::clip_rect(x, y, w, h, s.width(), s.height())) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = s.width();
  info.bmiHeader.biHeight = -h;  // top-down: the rows from y on, as they lie in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* rows = s.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), x, 0, 0, static_cast<UINT>(h), rows, &info,
                    DIB_RGB_COLORS);
}

}  // namespace

Win32Backend::Window* Win32Backend::find(WindowId w) {
  auto it = windows_.find(w);
  return it == windows_.end() ? nullptr : it->second.get();
}

Win32Backend::Window& Win32Backend::adopt(WindowId w, const DialogTemplate* made_from) {
  auto& slot = windows_[w];
  if (slot) retired_.push_back(std::move(slot));  // a handle value the system has reused
  slot = std::make_unique<Window>();
  slot->id = w;
  slot->template_id = made_from ? made_from->id : 0;
  slot->layout = made_from;
  slot->role = made_from && is_dialog(*made_from) ? WindowRole::dialog : WindowRole::rain;
  slot->shows_surface = slot->role == WindowRole::rain;
  resize_surface(*slot);
  if (slot->role == WindowRole::rain && made_from) {
    // Tells when the display goes dark and comes back (and once at once, with its state now).
    GUID setting{};
    std::memcpy(&setting, console_display_state_guid().data(), sizeof setting);
    RegisterPowerSettingNotification(native(w), &setting, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
  return *slot;
}

void Win32Backend::note_power_broadcast(std::uintptr_t wparam, std::intptr_t lparam) {
  if (wparam != kPowerSettingChange || lparam == 0) return;
  const auto* block = reinterpret_cast<const std::uint8_t*>(lparam);
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
  const std::size_t size = kPowerSettingHeaderBytes + setting->DataLength;
  if (const std::optional<bool> on = display_on_after(wparam, std::span(block, size))) display_on_ = *on;
}

void Win32Backend::resize_surface(Window& w) {
  RECT r{};
  if (!GetClientRect(native(w.id), &r)) return;
  const int width = std::max<int>(r.right - r.left, 0), height = std::max<int>(r.bottom - r.top, 0);
  if (width != w.surface.width() || height != w.surface.height()) w.surface.resize(width, height, 0);
}

WindowId Win32Backend::create_window(const WindowRequest& request) {
  if (!request.dialog) return 0;
  const HWND parent = native(request.parent);
  // A preview handle that is not a window: no window, and the program ends quietly.
  if (parent && !IsWindow(parent)) return 0;
  const std::vector<std::uint16_t> words = build_dialog_template(*request.dialog);
  // A DWORD-aligned copy: dialog items are aligned relative to the template's start.
  std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
  std::copy(words.begin(), words.end(), reinterpret_cast<std::uint16_t*>(aligned.data()));
  const HWND hwnd =
      CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(aligned.data()), parent,
                                 dialog_proc, reinterpret_cast<LPARAM>(request.dialog));
  if (!hwnd) return 0;
  if (!find(id_of(hwnd))) adopt(id_of(hwnd), request.dialog);
  adopt_pictures(id_of(hwnd), *request.dialog);
  return id_of(hwnd);
}

bool Win32Backend::is_window(WindowId w) { return w && IsWindow(native(w)); }
bool Win32Backend::is_visible(WindowId w) { return w && IsWindowVisible(native(w)); }

bool Win32Backend::can_be_seen(WindowId w) { return display_on_ && is_visible(w) && !IsIconic(native(w)); }

bool Win32Backend::wait_for_change(std::uint32_t timeout_ms) {
  MSG queued{};
  if (PeekMessageA(&queued, nullptr, 0, 0, PM_NOREMOVE)) return true;
  // No message tells of the pointer moved over another program's window, or of a preview's
  // area hidden by its host's process: the run asks for both, so it is woken that often.
  constexpr DWORD kAskedStateMs = 250;
  const DWORD timeout = std::min<DWORD>(timeout_ms, kAskedStateMs);
  return MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

void Win32Backend::show_window(WindowId w, int show_command) {
  ShowWindow(native(w), show_command);
  Window* rec = find(w);
  if (!rec || rec->role != WindowRole::rain || GetParent(native(w))) return;
  rec->covers_monitor = show_command == SW_SHOWMAXIMIZED;
  rec->cover_moves = 0;
  cover_monitor(*rec);
}

// A maximise request goes to the window manager when there is one (Wine under X11), which
// may answer it by restoring the window to its template size: the window is then sized to
// its monitor's rectangle, here and whenever its size changes.
void Win32Backend::cover_monitor(Window& w) {
  constexpr int kMostMoves = 8;
  const HWND hwnd = native(w.id);
  if (!w.covers_monitor || !w.alive || w.cover_moves >= kMostMoves || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT r{};
  if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor) || !GetWindowRect(hwnd, &r)) return;
  const RECT& m = monitor.rcMonitor;
  if (r.left == m.left && r.top == m.top && r.right == m.right && r.bottom == m.bottom) return;
  ++w.cover_moves;
  SetWindowPos(hwnd, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::set_window_pos(WindowId w, int x, int y, int width, int height, std::uint32_t flags) {
  SetWindowPos(native(w), HWND_TOP, x, y, width, height, flags);
}

std::optional<IRect> Win32Backend::window_rect(WindowId w) {
  RECT r{};
  if (!w || !GetWindowRect(native(w), &r)) return std::nullopt;
  return IRect{r.left, r.top, r.right, r.bottom};
}

void Win32Backend::set_title(WindowId w, const std::string& title) {
  const ProgramChange change(program_change_);  // an edit control's own EN_CHANGE
  SetWindowTextA(native(w), title.c_str());
}
void Win32Backend::minimize(WindowId w) { CloseWindow(native(w)); }
void Win32Backend::destroy_window(WindowId w) { DestroyWindow(native(w)); }

platform::Surface* Win32Backend::window_surface(WindowId w) {
  Window* rec = find(w);
  if (!rec && w && IsWindow(native(w))) {
    // Any other control of one of our dialogs: a surface nobody sees, as a context needs one.
    Window* owner = find(id_of(GetParent(native(w))));
    if (!owner) return nullptr;
    rec = &adopt(w, nullptr);
    rec->role = owner->role;
    rec->shows_surface = false;
  }
  if (!rec || !rec->alive) return nullptr;
  resize_surface(*rec);
  return &rec->surface;
}

WindowId Win32Backend::find_top_level(const std::string& title) { return id_of(FindWindowA(nullptr, title.c_str())); }
void Win32Backend::bring_to_top(WindowId w) { BringWindowToTop(native(w)); }

// ---- presenting ----

void Win32Backend::present(WindowId id, std::span<const Rect> damage) {
  Window* w = find(id);
  if (!w || !w->alive || !w->shows_surface) return;
  const HWND hwnd = native(id);
  if (HDC dc = GetDC(hwnd)) {
    for (const platform::Rect& r : damage) blit(dc, w->surface, r.x, r.y, r.w, r.h);
    ReleaseDC(hwnd, dc);
  }
}

void Win32Backend::paint(Window& w) {
  PAINTSTRUCT ps{};
  const HWND hwnd = native(w.id);
  if (HDC dc = BeginPaint(hwnd, &ps)) {
    const RECT& r = ps.rcPaint;
    blit(dc, w.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    EndPaint(hwnd, &ps);
  }
}

// ---- messages ----

bool Win32Backend::peek_message(Message& out) {
  MSG msg{};
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return false;
  out = from_native(msg);
  return true;
}

bool Win32Backend::take_message(Message& out) {
  MSG msg{};
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  out = from_native(msg);
  return true;
}

void Win32Backend::post_message(const Message& m) {
  PostMessageA(native(m.window), m.message, static_cast<WPARAM>(m.wparam), static_cast<LPARAM>(m.lparam));
}

void Win32Backend::translate_message(const Message& m) {
  const MSG msg = to_native(m);
  TranslateMessage(&msg);
}

bool Win32Backend::dispatch_message(const Message& m, ProgramDelivery program, std::intptr_t& result) {
  program_ = program;
  take_reposted(m);
  const Message* outer = dispatching_;
  dispatching_ = &m;
  const MSG msg = to_native(m);
  result = static_cast<std::intptr_t>(DispatchMessageA(&msg));
  dispatching_ = outer;
  return true;
}

bool Win32Backend::take_reposted(const Message& m) {
  auto it = std::find_if(reposted_.begin(), reposted_.end(), [&](const Message& r) { return same(r, m); });
  if (it == reposted_.end()) return false;
  reposted_.erase(it);
  return true;
}

std::intptr_t Win32Backend::window_procedure(WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                             std::intptr_t lparam) {
  if (message == WM_INITDIALOG) {
    if (!find(w)) adopt(w, reinterpret_cast<const DialogTemplate*>(lparam));
    return TRUE;  // the system sets the focus
  }
  Window* rec = find(w);
  if (!rec) return FALSE;
  const Message m{w, message, wparam, lparam};
  switch (message) {
    case WM_SIZE:
      resize_surface(*rec);
      cover_monitor(*rec);
      break;
    case WM_NCDESTROY:
      rec->alive = false;
      release_font(*rec);
      return FALSE;
    case WM_DPICHANGED:
      if (!dpi_changed(*rec, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam))) return FALSE;
      SetWindowLongPtrA(native(w), DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_POWERBROADCAST: note_power_broadcast(wparam, lparam); break;
    case WM_ERASEBKGND:
      if (rec->role == WindowRole::rain) {
        // The content covers the whole window: erasing first would only flicker.
        SetWindowLongPtrA(native(w), DWLP_MSGRESULT, 1);
        return TRUE;
      }
      break;
    default: break;
  }
  if (message == WM_COMMAND && program_change_ > 0 && rec->role == WindowRole::dialog) return TRUE;
  const bool from_pump = (dispatching_ && same(*dispatching_, m)) || take_reposted(m);
  switch (route_message(rec->role, message, from_pump)) {
    case Delivery::post:
      reposted_.push_back(m);
      post_message(m);
      return TRUE;
    case Delivery::program:
      // The dialog's default handling follows the program's handler, whatever it answers.
      if (program_) program_(m);
      break;
    case Delivery::system: break;
  }
  if (message == WM_PAINT && rec->role == WindowRole::rain && rec->alive) {
    paint(*rec);
    return TRUE;
  }
  return FALSE;
}

}  // namespace platform::win32
