// The lean backend's process services: start-up and the end, clock, pointer, keyboard,
// cursor, monitors, the instance lock and the store.
#include "platform/xlib/xlib_backend.h"

#include "platform/win32_codes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef CursorShape  // an X request class, and our cursor type
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/end_signals.h"
#include "platform/x11/x_resources.h"
#include "platform/xlib/core_cursors.h"

namespace platform::xlib {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

void end_of_process() { xlib_backend().shut_down(); }

// The server took the windows with the connection and the process takes the lock and its
// files: nothing is left to release, and nothing of the display may be touched again.
[[noreturn]] void end_after_connection_loss() {
  std::fflush(nullptr);
  ::_exit(1);
}

void end_if_connection_lost() {
  if (x11::connection_lost()) end_after_connection_loss();
}
}  // namespace

XlibBackend& xlib_backend() {
  // Never destroyed: global window objects call in during static construction and destruction.
  static auto* backend = new XlibBackend();
  return *backend;
}

XlibBackend::XlibBackend() = default;

void XlibBackend::start(int /*argc*/, char** /*argv*/) {
  if (started_) return;
  if (!x_.open()) {
    const std::string line = open_failure_.empty() ? x11::display_failure(std::getenv("DISPLAY")) : open_failure_;
    std::fprintf(stderr, "veltrane: %s\n", line.c_str());
    std::exit(1);
  }
  started_ = true;
  // The run loop's Sleep(10) paces the rain: wake on time, not up to the default 50 us later.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  Display* d = dpy(display());
  wm_protocols_ = XInternAtom(d, "WM_PROTOCOLS", False);
  wm_delete_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
  presenter_ = std::make_unique<x11::Presenter>(x_);
  pause_.use_presenter(presenter_.get());
  // The root's size and resources, followed by their events; and the monitors' layout.
  XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | PropertyChangeMask);
  if (int error_base = 0; XRRQueryExtension(d, &randr_event_base_, &error_base))
    XRRSelectInput(d, DefaultRootWindow(d),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  else randr_event_base_ = -1;
  x11::end_process_on_connection_loss();
  std::atexit(end_if_connection_lost);  // runs after end_of_process
  std::atexit(end_of_process);          // before the global objects are destroyed
}

void XlibBackend::shut_down() {
  if (shutting_down_) return;
  if (x11::connection_lost()) end_after_connection_loss();
  meter_.write_log(tick_count());
  if (started_) {
    Display* d = dpy(display());
    for (auto& [id, r] : windows_)
      if (r->alive && r->shown) unmap_own(*r);
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    x_.sync();
  }
  shutting_down_ = true;
}

void XlibBackend::exit_process(int status) {
  std::fflush(nullptr);
  std::exit(status);  // the end-of-process hook hides the windows and flushes the display
}

std::uint32_t XlibBackend::tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void XlibBackend::sleep(std::uint32_t ms) {
  // The program sleeps only in its run loop, once in every pass.
  if (meter_.count(tick_count())) take_snapshot();
  set_due_icons();
  if (pause_.rest_after_pass(ms)) exit_process(0);
}

void XlibBackend::wait_message() { idle(1); }

void XlibBackend::idle(std::uint32_t ms) {
  if (pause_.rest(ms)) exit_process(0);
}

bool XlibBackend::wait_for_change(std::uint32_t timeout_ms) {
  if (!started_ || shutting_down_) return false;
  pump();
  if (!queue_.empty()) return true;
  const bool woken = pause_.wait(std::min(timeout_ms, longest_wait()));
  if (posix::end_signal_received()) exit_process(0);
  return woken;
}

std::uint32_t XlibBackend::longest_wait() {
  std::uint32_t longest = kWaitForever;
  // No event says that the display is on again.
  if (!sight_.display_on(tick_count())) longest = x11::Sight::kAskMs;
  for (auto& [id, r] : windows_)  // without the grab the pointer is asked for, and the grab tried again
    if (r->alive && r->covers_screen && r->shown && !r->grabbed) longest = std::min(longest, kPointerRefreshMs);
  for (auto& [id, w] : watched_)
    if (w.ours && w.alive && w.map_asked) longest = std::min(longest, kRemapMs);
  return longest;
}

void XlibBackend::set_due_icons() {
  // After the first frame went out: the icon takes a few milliseconds to make.
  for (auto& [id, r] : windows_)
    if (r->alive && r->icon_due) {
      r->icon_due = false;
      set_icon(id);
    }
}

void XlibBackend::take_snapshot() {
  // The framework presented what was drawn before this sleep: it is on screen once the
  // server has answered.
  if (presenter_) presenter_->wait_idle();
  x_.sync();
  for (auto& [id, r] : windows_)
    if (r->alive && r->direct && r->shown && !r->on_root) {
      meter_.snapshot(*r->surface);
      return;
    }
}

bool XlibBackend::cursor_pos(std::int32_t& x, std::int32_t& y) {
  if (!started_ || shutting_down_) return false;
  bool grabbed = false;
  for (auto& [id, r] : windows_) grabbed = grabbed || (r->alive && r->grabbed);
  const std::uint32_t now = tick_count();
  if (!pointer_ || (!grabbed && now - pointer_since_ > kPointerRefreshMs)) {
    Display* d = dpy(display());
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    pointer_ = std::pair{rx, ry};
    pointer_since_ = now;
  }
  x = pointer_->first;
  y = pointer_->second;
  return true;
}

bool XlibBackend::shift_down() {
  if (!started_) return false;
  Display* d = dpy(display());
  char keys[32] = {};
  XQueryKeymap(d, keys);
  for (KeySym s : {XK_Shift_L, XK_Shift_R}) {
    const KeyCode code = XKeysymToKeycode(d, s);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

int XlibBackend::show_cursor(bool show) {
  cursor_count_ += show ? 1 : -1;
  apply_cursor();
  return cursor_count_;
}

void XlibBackend::apply_cursor() {
  if (!started_ || shutting_down_) return;
  Display* d = dpy(display());
  if (cursor_count_ < 0 && !blank_cursor_) blank_cursor_ = blank_cursor(d);
  // Over a host's window the pointer is the host's: a hack or a preview shows no cursor of its own.
  bool own_window = false;
  for (auto& [id, r] : windows_) own_window = own_window || (r->alive && !r->foreign_parent);
  const bool wait = cursor_shape_ == CursorShape::wait && own_window;
  if (wait && !wait_cursor_) wait_cursor_ = core_font_cursor(d, XC_watch);
  for (auto& [id, r] : windows_) {
    if (!r->alive || r->foreign_parent) continue;
    if (cursor_count_ < 0) XDefineCursor(d, id, blank_cursor_);
    else if (wait) XDefineCursor(d, id, wait_cursor_);
    else XUndefineCursor(d, id);
  }
  update_grabs();
}

CursorShape XlibBackend::set_cursor(CursorShape shape) {
  const CursorShape previous = cursor_shape_;
  cursor_shape_ = shape;
  if (previous != shape) apply_cursor();
  return previous;
}

void XlibBackend::update_grabs() {
  if (!started_ || shutting_down_) return;
  Display* d = dpy(display());
  // While the rain runs with the cursor hidden, the saver window takes every key press and
  // click, whoever has the focus and whether or not a window manager runs.
  for (auto& [id, r] : windows_) {
    if (!r->alive || !r->covers_screen) continue;
    const bool want = cursor_count_ < 0 && r->shown;
    if (want == r->grabbed) continue;
    if (!want) {
      XUngrabKeyboard(d, CurrentTime);
      XUngrabPointer(d, CurrentTime);
      r->grabbed = false;
      continue;
    }
    // A grab fails while the window is being mapped, or while another client holds one:
    // tried again, a few times a second, until it holds.
    const std::uint32_t now = tick_count();
    if (static_cast<std::int32_t>(now - next_grab_try_) < 0) continue;
    next_grab_try_ = now + 100;
    if (XGrabKeyboard(d, id, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) continue;
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    if (XGrabPointer(d, id, False, mask, GrabModeAsync, GrabModeAsync, None, blank_cursor_, CurrentTime) !=
        GrabSuccess) {
      XUngrabKeyboard(d, CurrentTime);
      continue;
    }
    r->grabbed = true;
    pointer_.reset();  // from now on every motion comes as an event: one last look
  }
}

void XlibBackend::load_monitors() {
  if (!monitors_.empty() || !started_) return;
  Display* d = dpy(display());
  const Window root = DefaultRootWindow(d);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; list && i < count; ++i) {
      const XRRMonitorInfo& m = list[i];
      const IRect r{m.x, m.y, m.x + m.width, m.y + m.height};
      if (m.primary) monitors_.insert(monitors_.begin(), r);
      else monitors_.push_back(r);
    }
    if (list) XRRFreeMonitors(list);
  }
  if (monitors_.empty())
    monitors_.push_back(IRect{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))});
}

bool XlibBackend::screen_layout_event(const void* event) {
  XEvent& e = *static_cast<XEvent*>(const_cast<void*>(event));
  const bool root_resized = e.type == ConfigureNotify && e.xconfigure.window == DefaultRootWindow(e.xany.display);
  const bool randr = randr_event_base_ >= 0 &&
                     (e.type == randr_event_base_ + RRScreenChangeNotify || e.type == randr_event_base_ + RRNotify);
  if (!root_resized && !randr) return false;
  XRRUpdateConfiguration(&e);  // Xlib's own idea of the screen's size
  monitors_.clear();           // read again when next asked
  layout_changed_ = true;
  return true;
}

void XlibBackend::tell_screen_layout() {
  if (!layout_changed_) return;
  layout_changed_ = false;
  // As the system tells every top-level window; the program re-lays a full-screen rain.
  const IRect primary = primary_screen();
  for (auto& [id, r] : windows_)
    if (r->alive && r->covers_screen) post_message(display_change_message(id, primary));
}

IRect XlibBackend::primary_screen() {
  load_monitors();
  return monitors_.empty() ? IRect{0, 0, 1024, 768} : monitors_.front();
}

Screens XlibBackend::screens() {
  load_monitors();
  return screens_of(monitors_);
}

int XlibBackend::dots_per_inch(WindowId /*w*/) {
  // X has one setting for every monitor; without it the desktop is at 100 %. Read again
  // when the resources change.
  if (shutting_down_ || !started_) return 96;
  if (!dpi_) {
    const std::optional<double> dpi = x11::xft_dpi(x_.resource_text());
    dpi_ = dpi ? static_cast<int>(std::lround(*dpi)) : 96;
  }
  return *dpi_;
}

Handle XlibBackend::open_named_lock(const std::string& name) { return posix::process_locks().open(name); }
bool XlibBackend::wait_named_lock(Handle lock, std::uint32_t timeout_ms) {
  return posix::process_locks().wait(lock, timeout_ms);
}
bool XlibBackend::release_named_lock(Handle lock) { return posix::process_locks().release(lock); }
void XlibBackend::close_named_lock(Handle lock) { posix::process_locks().close(lock); }

Store& XlibBackend::store() { return store_.get(); }

void XlibBackend::use_settings_overrides(std::string key, std::map<std::string, std::string> values) {
  store_.use_overrides(std::move(key), std::move(values));
}

WindowId XlibBackend::root_window() { return x_.is_open() ? x_.root() : 0; }

}  // namespace platform::xlib
