// The Wayland backend's process services, windows and presenting.
#include "platform/wayland/wayland_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/dialog_units.h"
#include "platform/posix/end_signals.h"
#include "platform/win32_codes.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

struct WaylandBackend::Output {
  WaylandBackend* owner = nullptr;
  std::uint32_t name = 0;  // the registry's
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  OutputGeometry geometry;
  bool announced = false;  // wl_output.done seen once
};

struct WaylandBackend::Buffer {
  WaylandBackend* owner = nullptr;
  View* view = nullptr;  // null once the view has moved on (resized, destroyed): freed on release
  int slot = -1;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  bool fresh = true;  // nothing written yet: every pixel is 0, black
};

struct WaylandBackend::View {
  WaylandBackend* owner = nullptr;
  WindowId window = 0;
  Output* output = nullptr;  // the output it covers; null for a --window host
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  bool configured = false;
  bool needs_all = true;  // the next commit carries the whole picture
  std::int32_t logical_width = 0, logical_height = 0;
  IRect area;  // the frame's pixels this view shows
  BufferRing ring;
  std::vector<std::unique_ptr<Buffer>> buffers;  // by ring slot
  std::vector<Rect> uncommitted;                 // changed since the last commit, in buffer pixels
};

struct WaylandBackend::Window {
  WindowId id = 0;
  std::uint32_t style = 0;
  WindowId parent = 0;
  bool child = false;
  bool alive = true;
  bool visible = false;
  bool covers_screen = false;  // the saver window: one full-screen view per output
  bool host = false;           // a --window host: one decorated view
  IRect rect;                  // screen pixels; parent-relative for a child
  std::string title;
  std::unique_ptr<platform::Surface> surface;  // kept after destruction: a device context may still point here
  std::vector<std::unique_ptr<View>> views;
};

namespace {

template <class T>
T* bind(wl_registry* r, std::uint32_t name, const wl_interface* iface, std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(r, name, iface, std::min(offered, wanted)));
}

// ---- listeners: each hands its event to the backend ----

void registry_global(void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t version) {
  static_cast<WaylandBackend*>(data)->add_global(r, name, iface, version);
}
void registry_remove(void* data, wl_registry*, std::uint32_t name) {
  static_cast<WaylandBackend*>(data)->remove_global(name);
}
const wl_registry_listener registry_listener{registry_global, registry_remove};

void wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener{wm_ping};

using Output = WaylandBackend::Output;
void output_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t transform) {
  auto* o = static_cast<Output*>(data);
  // Without xdg-output the position comes from here.
  if (!o->xdg) {
    o->geometry.logical_x = x;
    o->geometry.logical_y = y;
  }
  o->geometry.rotated = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
                        transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<Output*>(data);
  o->geometry.mode_width = width;
  o->geometry.mode_height = height;
}
void output_done(void* data, wl_output*) {
  auto* o = static_cast<Output*>(data);
  if (!o->xdg) {
    const int s = std::max(o->geometry.integer_scale, 1);
    const bool r = o->geometry.rotated;
    o->geometry.logical_width = (r ? o->geometry.mode_height : o->geometry.mode_width) / s;
    o->geometry.logical_height = (r ? o->geometry.mode_width : o->geometry.mode_height) / s;
  }
  o->announced = true;
  o->owner->output_changed(*o);
}
void output_scale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->geometry.integer_scale = factor;
}
void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}
const wl_output_listener output_listener{output_geometry, output_mode, output_done,
                                         output_scale,    output_name, output_description};

void xdg_output_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->geometry.logical_x = x;
  o->geometry.logical_y = y;
}
void xdg_output_size(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
  auto* o = static_cast<Output*>(data);
  o->geometry.logical_width = w;
  o->geometry.logical_height = h;
}
void xdg_output_done(void*, zxdg_output_v1*) {}  // from version 3 on, wl_output.done covers it
void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdg_output_listener{xdg_output_position, xdg_output_size, xdg_output_done,
                                                  xdg_output_name, xdg_output_description};

using View = WaylandBackend::View;
void surface_configure(void* data, xdg_surface*, std::uint32_t serial) {
  auto* v = static_cast<View*>(data);
  v->owner->configured(*v, serial);
}
const xdg_surface_listener surface_listener{surface_configure};

void toplevel_configure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
  auto* v = static_cast<View*>(data);
  v->owner->toplevel_size(*v, w, h);
}
void toplevel_close(void* data, xdg_toplevel*) {
  auto* v = static_cast<View*>(data);
  v->owner->toplevel_closed(*v);
}
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevel_listener{toplevel_configure, toplevel_close, toplevel_bounds,
                                              toplevel_capabilities};

void preferred_scale(void*, wp_fractional_scale_v1*, std::uint32_t) {
  // The frame's scale comes from the outputs' modes over their logical sizes, which is the
  // same number for a surface on one output; the object tells the compositor that the
  // viewport, not a buffer scale, maps the buffer.
}
const wp_fractional_scale_v1_listener fractional_listener{preferred_scale};

using Buffer = WaylandBackend::Buffer;
void buffer_release(void* data, wl_buffer*) {
  auto* b = static_cast<Buffer*>(data);
  b->owner->buffer_released(*b);
}
const wl_buffer_listener buffer_listener{buffer_release};

WaylandBackend* seat_owner(void* data) { return static_cast<WaylandBackend*>(data); }
void seat_caps(void* data, wl_seat*, std::uint32_t caps) { seat_owner(data)->seat_capabilities(caps); }
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener{seat_caps, seat_name};

void pointer_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
  seat_owner(data)->pointer_entered(s, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointer_leave(void* data, wl_pointer*, std::uint32_t, wl_surface* s) { seat_owner(data)->pointer_left(s); }
void pointer_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  seat_owner(data)->pointer_moved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointer_button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
  seat_owner(data)->pointer_button(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
void pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointer_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener pointer_listener{
    pointer_enter, pointer_leave,       pointer_motion,    pointer_button,        pointer_axis,
    pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete, pointer_axis_value120};

void keyboard_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); }
void keyboard_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* s, wl_array*) {
  seat_owner(data)->keyboard_entered(s);
}
void keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyboard_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  seat_owner(data)->key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void keyboard_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboard_listener{keyboard_keymap, keyboard_enter,     keyboard_leave,
                                             keyboard_key,    keyboard_modifiers, keyboard_repeat};

std::uint32_t steady_ms() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool within(const Rect& r, int width, int height) {
  return r.w > 0 && r.h > 0 && r.x + r.w <= width && r.y + r.h <= height;
}

}  // namespace

WaylandBackend& wayland_backend() {
  // Never destroyed: global window objects call in during static destruction.
  static auto* backend = new WaylandBackend();
  return *backend;
}

WaylandBackend::WaylandBackend() {
  if (const char* after = std::getenv("VELTRANE_WAYLAND_STOP_AFTER")) stop_after_ = std::strtoull(after, nullptr, 10);
  if (const char* log = std::getenv("VELTRANE_FIRST_GLYPH_LOG")) first_glyph_log_ = log;
  if (const char* clock = std::getenv("VELTRANE_WAYLAND_CLOCK")) {
    virtual_clock_ = true;
    virtual_tick_ = static_cast<std::uint32_t>(std::strtoul(clock, nullptr, 10));
  }
}

WaylandBackend::~WaylandBackend() = default;

bool WaylandBackend::connect(std::string& why) {
  if (display_) return true;
  // A display name is a socket in the runtime folder: without one there is nothing to reach
  // (and libwayland would say so on its own line).
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name && name[0] != '/' && (!runtime || !*runtime)) {
    why = std::string("cannot connect to the Wayland display \"") + name + "\" (XDG_RUNTIME_DIR is not set)";
    return false;
  }
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    why = std::string("cannot connect to the Wayland display \"") + (name ? name : "") + "\"";
    return false;
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &registry_listener, this);
  // The globals, then what the outputs and the seat say about themselves.
  wl_display_roundtrip(display_);
  wl_display_roundtrip(display_);
  if (!compositor_ || !shm_ || !wm_base_) {
    why = "the Wayland compositor offers no xdg-shell";
    wl_display_disconnect(display_);
    display_ = nullptr;
    return false;
  }
  return true;
}

void WaylandBackend::start(int /*argc*/, char** /*argv*/) {
  std::string why;
  if (!connect(why)) {
    std::fprintf(stderr, "veltrane: %s\n", why.c_str());
    std::exit(1);
  }
  // The run loop's Sleep(10) paces the rain: wake on time.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void WaylandBackend::add_global(wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t version) {
  const std::string i = iface;
  if (i == wl_compositor_interface.name) {
    compositor_ = bind<wl_compositor>(r, name, &wl_compositor_interface, version, 4);  // 4: damage_buffer
  } else if (i == wl_shm_interface.name) {
    shm_ = bind<wl_shm>(r, name, &wl_shm_interface, version, 1);
  } else if (i == xdg_wm_base_interface.name) {
    wm_base_ = bind<xdg_wm_base>(r, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(wm_base_, &wm_base_listener, this);
  } else if (i == zxdg_output_manager_v1_interface.name) {
    output_manager_ = bind<zxdg_output_manager_v1>(r, name, &zxdg_output_manager_v1_interface, version, 3);
    for (auto& o : outputs_)
      if (!o->xdg) {
        o->xdg = zxdg_output_manager_v1_get_xdg_output(output_manager_, o->output);
        zxdg_output_v1_add_listener(o->xdg, &xdg_output_listener, o.get());
      }
  } else if (i == wp_viewporter_interface.name) {
    viewporter_ = bind<wp_viewporter>(r, name, &wp_viewporter_interface, version, 1);
  } else if (i == wp_fractional_scale_manager_v1_interface.name) {
    fractional_manager_ =
        bind<wp_fractional_scale_manager_v1>(r, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (i == wl_seat_interface.name && !seat_) {
    seat_ = bind<wl_seat>(r, name, &wl_seat_interface, version, 5);
    seat_name_ = name;
    wl_seat_add_listener(seat_, &seat_listener, this);
  } else if (i == wl_output_interface.name && version >= 2) {
    auto o = std::make_unique<Output>();
    o->owner = this;
    o->name = name;
    o->output = bind<wl_output>(r, name, &wl_output_interface, version, 4);
    wl_output_add_listener(o->output, &output_listener, o.get());
    if (output_manager_) {
      o->xdg = zxdg_output_manager_v1_get_xdg_output(output_manager_, o->output);
      zxdg_output_v1_add_listener(o->xdg, &xdg_output_listener, o.get());
    }
    outputs_.push_back(std::move(o));
  }
}

void WaylandBackend::remove_global(std::uint32_t name) {
  const auto gone = std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& o) { return o->name == name; });
  if (gone == outputs_.end()) return;
  Output* o = gone->get();
  // Its views go with it; the frame stays as it was laid out.
  for (auto& [id, w] : windows_) {
    auto& views = w->views;
    for (auto& v : views)
      if (v->output == o) destroy_view(*v);
    std::erase_if(views, [o](const auto& v) { return v->output == o; });
  }
  if (o->xdg) zxdg_output_v1_destroy(o->xdg);
  wl_output_release(o->output);
  outputs_.erase(gone);
  relayout_views();
}

void WaylandBackend::output_changed(Output& o) {
  // A new output gets its view of the saver's frame; a moved or rescaled one shows its new part.
  for (auto& [id, w] : windows_) {
    if (!w->alive || !w->visible || !w->covers_screen) continue;
    const bool has_view =
        std::any_of(w->views.begin(), w->views.end(), [&o](const auto& v) { return v->output == &o; });
    if (!has_view) add_output_view(*w, o);
  }
  relayout_views();
}

std::vector<Output*> WaylandBackend::ready_outputs() {
  std::vector<Output*> ready;
  for (auto& o : outputs_)
    if (o->announced && o->geometry.logical_width > 0 && o->geometry.logical_height > 0) ready.push_back(o.get());
  return ready;
}

double WaylandBackend::scale() {
  std::vector<OutputGeometry> g;
  for (Output* o : ready_outputs()) g.push_back(o->geometry);
  return desktop_scale(g, viewporter_ != nullptr);
}

// ---- process ----

void WaylandBackend::exit_process(int status) {
  pass_meter_.write_log(steady_ms());
  if (display_) wl_display_flush(display_);
  std::fflush(nullptr);
  std::exit(status);
}

std::uint32_t WaylandBackend::tick_count() { return virtual_clock_ ? virtual_tick_ : steady_ms(); }

void WaylandBackend::sleep(std::uint32_t ms) {
  count_pass();
  submit_pending();  // the framework presented the pass: what waited for a buffer goes now
  // The compositor's events are handled as they come; the pass sleeps its time all the same.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    pump(std::chrono::duration_cast<std::chrono::nanoseconds>(end - now));
  if (virtual_clock_) virtual_tick_ += ms;
  if (posix::end_signal_received()) exit_process(0);
}

void WaylandBackend::wait_message() {
  submit_pending();
  pump(std::chrono::milliseconds(1));
  if (posix::end_signal_received()) exit_process(0);
}

bool WaylandBackend::wait_for_change(std::uint32_t timeout_ms) {
  submit_pending();
  if (!queue_.empty()) return true;
  pump(std::chrono::milliseconds(std::min<std::uint32_t>(timeout_ms, kLongestWaitMs)));
  if (posix::end_signal_received()) exit_process(0);
  return !queue_.empty();
}

void WaylandBackend::pump(std::chrono::nanoseconds timeout) {
  if (!display_) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  // A full socket is no reason to wait: what is left goes out at the next pump.
  wl_display_flush(display_);
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  // ppoll waits to the nanosecond: poll's milliseconds would wake early and spin the rest.
  const timespec wait{static_cast<time_t>(timeout.count() / 1000000000),
                      static_cast<long>(timeout.count() % 1000000000)};
  const int n = ::ppoll(&p, 1, &wait, nullptr);
  if (n > 0 && (p.revents & POLLIN)) {
    if (wl_display_read_events(display_) != 0) {
      std::fprintf(stderr, "veltrane: the Wayland connection is lost\n");
      std::fflush(nullptr);
      ::_exit(1);
    }
  } else {
    wl_display_cancel_read(display_);
    if (n > 0 && (p.revents & (POLLERR | POLLHUP))) {
      std::fprintf(stderr, "veltrane: the Wayland connection is lost\n");
      std::fflush(nullptr);
      ::_exit(1);
    }
  }
  if (wl_display_dispatch_pending(display_) < 0) {
    std::fprintf(stderr, "veltrane: the Wayland connection failed (%s)\n",
                 std::strerror(wl_display_get_error(display_)));
    std::fflush(nullptr);
    ::_exit(1);
  }
}

void WaylandBackend::count_pass() {
  pass_meter_.count(steady_ms());
  if (stop_after_ != 0 && ++passes_ == stop_after_) stop_for_snapshot();
}

void WaylandBackend::stop_for_snapshot() {
  // Everything drawn so far reaches the compositor (waiting for released buffers if need be),
  // then the process stops itself, so a test can take its screenshots at leisure.
  for (int tries = 0; tries < 500 && display_; ++tries) {
    submit_pending();
    wl_display_roundtrip(display_);
    bool all_out = true;
    for (auto& [id, w] : windows_)
      for (auto& v : w->views) all_out = all_out && v->configured && v->uncommitted.empty() && !v->needs_all;
    if (all_out) break;
  }
  if (display_) wl_display_roundtrip(display_);
  ::raise(SIGSTOP);
}

void WaylandBackend::note_first_glyph() {
  if (first_glyph_log_.empty()) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  std::ofstream(first_glyph_log_) << text;
  first_glyph_log_.clear();
}

// ---- pointer, keyboard, cursor ----

bool WaylandBackend::cursor_pos(std::int32_t& x, std::int32_t& y) {
  const Point p = input_.position();
  x = p.x;
  y = p.y;
  return display_ != nullptr;
}

int WaylandBackend::show_cursor(bool show) {
  cursor_count_ += show ? 1 : -1;
  apply_cursor();
  return cursor_count_;
}

void WaylandBackend::apply_cursor() {
  // Over the rain's surfaces a hidden cursor is no image at all; a shown one is the
  // compositor's, as it was before the pointer came over us.
  if (pointer_ && pointer_view_ && cursor_count_ < 0) wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
}

CursorShape WaylandBackend::set_cursor(CursorShape shape) {
  const CursorShape previous = cursor_shape_;
  cursor_shape_ = shape;
  return previous;
}

void WaylandBackend::seat_capabilities(std::uint32_t caps) {
  // A device that goes takes its object with it (the compositor makes it inert); one that
  // comes (a keyboard plugged in, a virtual one) gets a new object.
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &pointer_listener, this);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
    wl_pointer_release(pointer_);
    pointer_ = nullptr;
    pointer_view_ = nullptr;
  }
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &keyboard_listener, this);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
    wl_keyboard_release(keyboard_);
    keyboard_ = nullptr;
    keyboard_view_ = nullptr;
  }
  // Requests made in a listener go out at the next pump; these must reach the compositor
  // before the new device's first events do.
  wl_display_flush(display_);
}

void WaylandBackend::pointer_entered(wl_surface* surface, std::uint32_t serial, double x, double y) {
  pointer_view_ = nullptr;
  for (auto& [id, w] : windows_)
    for (auto& v : w->views)
      if (v->surface == surface) pointer_view_ = v.get();
  pointer_serial_ = serial;
  apply_cursor();
  pointer_moved(x, y);
}

void WaylandBackend::pointer_left(wl_surface* surface) {
  if (pointer_view_ && pointer_view_->surface == surface) pointer_view_ = nullptr;
}

void WaylandBackend::pointer_moved(double x, double y) {
  if (!pointer_view_) return;
  const View& v = *pointer_view_;
  const double per_logical = v.logical_width > 0 ? static_cast<double>(v.area.width()) / v.logical_width : 1;
  post_message(input_.pointer_at(v.window, to_frame(v.area, per_logical, x, y)));
}

void WaylandBackend::pointer_button(std::uint32_t button, bool pressed) {
  const WindowId w = pointer_view_ ? pointer_view_->window : 0;
  if (const auto m = input_.button(w, button, pressed)) post_message(*m);
}

void WaylandBackend::keyboard_entered(wl_surface* surface) {
  keyboard_view_ = nullptr;
  for (auto& [id, w] : windows_)
    for (auto& v : w->views)
      if (v->surface == surface) keyboard_view_ = v.get();
}

void WaylandBackend::key(std::uint32_t key, bool pressed) {
  for (const Message& m : input_.key(keyboard_view_ ? keyboard_view_->window : 0, key, pressed)) post_message(m);
}

// ---- monitors ----

IRect WaylandBackend::primary_screen() { return screens().primary; }

Screens WaylandBackend::screens() {
  const double s = scale();
  const auto ready = ready_outputs();
  std::vector<IRect> rects;
  rects.reserve(ready.size());
  for (Output* o : ready) rects.push_back(device_rect(o->geometry, s));
  return screens_of(rects);
}

int WaylandBackend::dots_per_inch(WindowId /*w*/) { return platform::wayland::dots_per_inch(scale()); }

// ---- windows ----

WaylandBackend::Window* WaylandBackend::live(WindowId id) {
  const auto it = windows_.find(id);
  return it != windows_.end() && it->second->alive ? it->second.get() : nullptr;
}

WindowId WaylandBackend::create_window(const WindowRequest& request) {
  // The rain's windows only: a captioned dialog needs a backend with controls, and the
  // controls of a rain window's template are not made.
  if (!request.dialog || (request.dialog->style & WS_CAPTION)) return 0;
  const DialogTemplate& t = *request.dialog;
  auto w = std::make_unique<Window>();
  w->style = t.style;
  w->child = (t.style & WS_CHILD) != 0;
  w->parent = request.parent;
  if (request.parent && !live(request.parent)) return 0;
  if (w->child && !request.parent) return 0;
  w->covers_screen = !w->child && (t.style & WS_POPUP) && (t.style & DS_SYSMODAL) && !(t.style & WS_CAPTION);
  w->rect = DialogUnits{}.rect(t.x, t.y, t.w, t.h);
  if (t.caption) w->title = t.caption;
  w->surface = std::make_unique<platform::Surface>(std::max(w->rect.width(), 0), std::max(w->rect.height(), 0), 0);
  w->id = next_window_++;
  const WindowId id = w->id;
  windows_[id] = std::move(w);
  if (t.style & WS_VISIBLE) show_window(id, SW_SHOW);
  return id;
}

WindowId WaylandBackend::make_host_window(int width, int height, const std::string& title) {
  if (!display_) return 0;
  auto w = std::make_unique<Window>();
  w->host = true;
  w->rect = IRect{0, 0, width, height};
  w->title = title;
  w->surface = std::make_unique<platform::Surface>(0, 0, 0);
  w->id = next_window_++;
  const WindowId id = w->id;
  Window& host = *w;
  windows_[id] = std::move(w);
  host.visible = true;
  host.views.push_back(make_view(host, nullptr));
  // Until the compositor has configured it the window has the size asked for.
  wl_display_roundtrip(display_);
  return id;
}

bool WaylandBackend::is_window(WindowId id) { return live(id) != nullptr; }

bool WaylandBackend::is_visible(WindowId id) {
  Window* w = live(id);
  if (!w || !w->visible) return false;
  return !w->child || is_visible(w->parent);
}

void WaylandBackend::show_window(WindowId id, int show_command) {
  Window* w = live(id);
  if (!w) return;
  if (show_command == SW_HIDE) {
    w->visible = false;
    hide_views(*w);
    return;
  }
  if (show_command == SW_SHOWMAXIMIZED) {
    // The parent's client area for a child, the primary output otherwise.
    IRect r = primary_screen();
    if (w->child) {
      if (Window* p = live(w->parent)) r = IRect{0, 0, p->rect.width(), p->rect.height()};
    }
    set_window_pos(id, r.left, r.top, r.width(), r.height(), SWP_NOZORDER);
  }
  w->visible = true;
  show_views(*w);
}

void WaylandBackend::set_window_pos(WindowId id, int x, int y, int width, int height, std::uint32_t flags) {
  Window* w = live(id);
  if (!w) return;
  IRect now = w->rect;
  if (!(flags & SWP_NOMOVE)) now = IRect{x, y, x + now.width(), y + now.height()};
  if (!(flags & SWP_NOSIZE))
    now = IRect{now.left, now.top, now.left + std::max(width, 0), now.top + std::max(height, 0)};
  const bool resized = now.width() != w->rect.width() || now.height() != w->rect.height();
  w->rect = now;
  if (resized) w->surface->resize(now.width(), now.height(), 0);
  relayout_views();
  if (flags & SWP_SHOWWINDOW) show_window(id, SW_SHOW);
}

std::optional<IRect> WaylandBackend::window_rect(WindowId id) {
  Window* w = live(id);
  if (!w) return std::nullopt;
  if (!w->child) return w->rect;
  const auto parent = window_rect(w->parent);
  if (!parent) return std::nullopt;
  return in_parent(w->rect, *parent);
}

void WaylandBackend::set_title(WindowId id, const std::string& title) {
  Window* w = live(id);
  if (!w) return;
  w->title = title;
  for (auto& v : w->views)
    if (v->toplevel) xdg_toplevel_set_title(v->toplevel, title.c_str());
}

void WaylandBackend::destroy_window(WindowId id) {
  Window* w = live(id);
  if (!w) return;
  for (auto& [other_id, other] : windows_)
    if (other->alive && other->parent == id) destroy_window(other_id);
  w->alive = false;
  w->visible = false;
  hide_views(*w);
  relayout_views();  // a host shows black where its child was
}

platform::Surface* WaylandBackend::window_surface(WindowId id) {
  const auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second->surface.get();
}

WindowId WaylandBackend::find_top_level(const std::string& title) {
  // Other programs' windows are not a Wayland client's to see: only our own are found.
  for (auto& [id, w] : windows_)
    if (w->alive && !w->child && w->title == title) return id;
  return 0;
}

WindowId WaylandBackend::parent_window(WindowId id) {
  Window* w = live(id);
  return w ? w->parent : 0;
}

// ---- messages ----

// The compositor's events are read only while the program sleeps or waits: the input of a
// pass is then queued before the run loop looks at its first message, never in the middle of
// the drain that follows, which would take it unseen.
bool WaylandBackend::peek_message(Message& out) { return queue_.peek(out); }
bool WaylandBackend::take_message(Message& out) { return queue_.take(out); }

Store& WaylandBackend::store() { return store_.get(); }

void WaylandBackend::use_settings_overrides(std::string key, std::map<std::string, std::string> values) {
  store_.use_overrides(std::move(key), std::move(values));
}

// ---- views: the toplevels that show a window ----

void WaylandBackend::show_views(Window& w) {
  if (!display_ || w.child) {
    // A child shows in its host's view.
    if (w.child) relayout_views();
    return;
  }
  if (!w.covers_screen || !w.views.empty()) return;
  for (Output* o : ready_outputs()) add_output_view(w, *o);
  wl_display_flush(display_);
}

void WaylandBackend::hide_views(Window& w) {
  for (auto& v : w.views) destroy_view(*v);
  w.views.clear();
  if (w.child) relayout_views();
  if (display_) wl_display_flush(display_);
}

void WaylandBackend::add_output_view(Window& w, Output& o) {
  if (!o.announced || o.geometry.logical_width <= 0) return;
  w.views.push_back(make_view(w, &o));
}

std::unique_ptr<WaylandBackend::View> WaylandBackend::make_view(Window& w, Output* o) {
  auto v = std::make_unique<View>();
  v->owner = this;
  v->window = w.id;
  v->output = o;
  v->surface = wl_compositor_create_surface(compositor_);
  if (viewporter_) v->viewport = wp_viewporter_get_viewport(viewporter_, v->surface);
  if (viewporter_ && fractional_manager_) {
    v->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager_, v->surface);
    wp_fractional_scale_v1_add_listener(v->fractional, &fractional_listener, v.get());
  }
  v->xdg = xdg_wm_base_get_xdg_surface(wm_base_, v->surface);
  xdg_surface_add_listener(v->xdg, &surface_listener, v.get());
  v->toplevel = xdg_surface_get_toplevel(v->xdg);
  xdg_toplevel_add_listener(v->toplevel, &toplevel_listener, v.get());
  xdg_toplevel_set_app_id(v->toplevel, "veltrane");
  if (!w.title.empty()) xdg_toplevel_set_title(v->toplevel, w.title.c_str());
  if (o) xdg_toplevel_set_fullscreen(v->toplevel, o->output);
  place_view(*v);
  wl_surface_commit(v->surface);  // the first commit, without a buffer, asks for a configure
  return v;
}

void WaylandBackend::destroy_view(View& v) {
  if (pointer_view_ == &v) pointer_view_ = nullptr;
  if (keyboard_view_ == &v) keyboard_view_ = nullptr;
  drop_buffers(v);
  if (v.fractional) wp_fractional_scale_v1_destroy(v.fractional);
  if (v.viewport) wp_viewport_destroy(v.viewport);
  xdg_toplevel_destroy(v.toplevel);
  xdg_surface_destroy(v.xdg);
  wl_surface_destroy(v.surface);
}

void WaylandBackend::drop_buffers(View& v) {
  for (auto& b : v.buffers) {
    if (!b) continue;
    // A held buffer is the compositor's until it lets go: freed on its release.
    if (v.ring.slot(b->slot).held) {
      b->view = nullptr;
      [[maybe_unused]] Buffer* const freed_on_release = b.release();
    } else {
      wl_buffer_destroy(b->buffer);
      ::munmap(b->pixels, b->bytes);
    }
  }
  v.buffers.clear();
  v.ring.clear();
}

void WaylandBackend::place_view(View& v) {
  IRect area;
  std::int32_t lw = 0, lh = 0;
  if (v.output) {
    area = device_rect(v.output->geometry, scale());
    lw = v.output->geometry.logical_width;
    lh = v.output->geometry.logical_height;
  } else if (Window* host = live(v.window)) {
    area = host->rect;
    const double s = scale();
    lw = static_cast<std::int32_t>(area.width() / s);
    lh = static_cast<std::int32_t>(area.height() / s);
  }
  const bool changed = area != v.area || lw != v.logical_width || lh != v.logical_height;
  v.area = area;
  v.logical_width = lw;
  v.logical_height = lh;
  if (!changed) return;
  // A new size takes new buffers: the old ones go now, or when the compositor releases them.
  if (v.buffers.size() > 0 && (v.buffers.front() == nullptr || v.buffers.front()->width != area.width() ||
                               v.buffers.front()->height != area.height())) {
    drop_buffers(v);
  }
  v.ring.damage_all();
  v.needs_all = true;
  v.uncommitted.clear();
  if (v.viewport && lw > 0 && lh > 0) wp_viewport_set_destination(v.viewport, lw, lh);
  else if (!v.viewport) wl_surface_set_buffer_scale(v.surface, static_cast<std::int32_t>(scale()));
}

void WaylandBackend::relayout_views() {
  for (auto& [id, w] : windows_)
    for (auto& v : w->views) place_view(*v);
}

void WaylandBackend::configured(View& v, std::uint32_t serial) {
  xdg_surface_ack_configure(v.xdg, serial);
  if (!v.configured) {
    v.configured = true;
    v.needs_all = true;
  }
  submit(v);
}

void WaylandBackend::toplevel_size(View& v, std::int32_t width, std::int32_t height) {
  if (v.output || width <= 0 || height <= 0) return;
  // The host's new size, in frame pixels; its child follows when the program looks.
  Window* host = live(v.window);
  if (!host) return;
  const double s = scale();
  const IRect r{0, 0, static_cast<std::int32_t>(width * s), static_cast<std::int32_t>(height * s)};
  if (r == host->rect) return;
  host->rect = r;
  place_view(v);
}

void WaylandBackend::toplevel_closed(View& v) {
  Window* w = live(v.window);
  if (!w) return;
  // A closed host takes the rain's window with it; a closed saver view hides the saver, which ends it.
  if (w->host) destroy_window(w->id);
  else show_window(w->id, SW_HIDE);
}

void WaylandBackend::buffer_released(Buffer& b) {
  if (!b.view) {
    wl_buffer_destroy(b.buffer);
    ::munmap(b.pixels, b.bytes);
    delete &b;
    return;
  }
  b.view->ring.released(b.slot);
}

// ---- presenting ----

WaylandBackend::Window* WaylandBackend::content_of(View& v, IRect& content) {
  Window* w = live(v.window);
  if (!w) return nullptr;
  if (!w->host) {
    content = w->rect;
    return w->visible ? w : nullptr;
  }
  // A host shows its visible child.
  for (auto& [id, c] : windows_)
    if (c->alive && c->visible && c->child && c->parent == w->id) {
      content = in_parent(c->rect, w->rect);
      return c.get();
    }
  return nullptr;
}

void WaylandBackend::present(WindowId id, std::span<const Rect> damage) {
  Window* w = display_ ? live(id) : nullptr;
  if (!w || !w->visible) return;
  // The views that show this window, in their buffer pixels: its own, or its host's.
  Window* top = w->child ? live(w->parent) : w;
  if (!top) return;
  for (auto& v : top->views) {
    IRect content;
    if (content_of(*v, content) != w) continue;
    view_damage_.clear();
    for (const Rect& d : damage) {
      const IRect on_screen{content.left + d.x, content.top + d.y, content.left + d.x + d.w, content.top + d.y + d.h};
      const IRect in_view = intersect(on_screen, v->area);
      if (in_view.width() <= 0 || in_view.height() <= 0) continue;
      view_damage_.push_back(
          Rect{in_view.left - v->area.left, in_view.top - v->area.top, in_view.width(), in_view.height()});
    }
    if (view_damage_.empty()) continue;
    v->ring.damage(view_damage_);
    if (v->uncommitted.size() + view_damage_.size() > BufferRing::kStaleLimit) v->needs_all = true;
    if (!v->needs_all) v->uncommitted.insert(v->uncommitted.end(), view_damage_.begin(), view_damage_.end());
    submit(*v);
  }
}

void WaylandBackend::submit_pending() {
  if (!display_) return;
  for (auto& [id, w] : windows_)
    for (auto& v : w->views) submit(*v);
}

void WaylandBackend::submit(View& v) {
  if (!v.configured || (!v.needs_all && v.uncommitted.empty())) return;
  const int width = v.area.width(), height = v.area.height();
  if (width <= 0 || height <= 0) return;
  bool made = false;
  const int slot = v.ring.acquire(made);
  if (slot < 0) return;  // every buffer is the compositor's: this picture waits for the next pass
  if (v.buffers.size() <= static_cast<std::size_t>(slot)) v.buffers.resize(static_cast<std::size_t>(slot) + 1);
  // A buffer that could not be made (memory is short) is made again for the next picture,
  // which still holds all that this one had to show.
  if ((made || !v.buffers[static_cast<std::size_t>(slot)]) && !make_buffer(v, slot)) return;
  Buffer& b = *v.buffers[static_cast<std::size_t>(slot)];
  const BufferRing::Slot& s = v.ring.slot(slot);
  if (s.whole_stale) copy_into(b, v, Rect{0, 0, width, height});
  else
    for (const Rect& r : s.stale) copy_into(b, v, r);
  wl_surface_attach(v.surface, b.buffer, 0, 0);
  if (v.needs_all) wl_surface_damage_buffer(v.surface, 0, 0, width, height);
  else
    for (const Rect& r : v.uncommitted) wl_surface_damage_buffer(v.surface, r.x, r.y, r.w, r.h);
  wl_surface_commit(v.surface);
  v.ring.attached(slot);
  v.uncommitted.clear();
  v.needs_all = false;
  IRect content;
  if (Window* c = content_of(v, content); c && !c->surface->solid()) note_first_glyph();
}

WaylandBackend::Buffer* WaylandBackend::no_buffer(int width, int height) {
  // Said once: the run goes on, trying again with every picture, and ends as it would.
  if (!said_no_buffer_)
    std::fprintf(stderr, "veltrane: no memory for a %dx%d frame buffer (%s); trying again\n", width, height,
                 std::strerror(errno));
  said_no_buffer_ = true;
  return nullptr;
}

WaylandBackend::Buffer* WaylandBackend::make_buffer(View& v, int slot) {
  const int width = v.area.width(), height = v.area.height();
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = ::memfd_create("veltrane-frame", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    if (fd >= 0) ::close(fd);
    return no_buffer(width, height);
  }
  void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    ::close(fd);
    return no_buffer(width, height);
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
  auto b = std::make_unique<Buffer>();
  b->owner = this;
  b->view = &v;
  b->slot = slot;
  // 0x00RRGGBB words in the host's byte order are XRGB8888 as they stand.
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  ::close(fd);
  b->pixels = static_cast<std::uint32_t*>(pixels);
  b->bytes = bytes;
  b->width = width;
  b->height = height;
  wl_buffer_add_listener(b->buffer, &buffer_listener, b.get());
  v.buffers[static_cast<std::size_t>(slot)] = std::move(b);
  return v.buffers[static_cast<std::size_t>(slot)].get();
}

void WaylandBackend::copy_into(Buffer& b, const View& v, const Rect& r) {
  if (!within(r, b.width, b.height)) return;
  IRect content;
  const Window* w = content_of(const_cast<View&>(v), content);
  const platform::Surface* s = w ? w->surface.get() : nullptr;
  // A fresh buffer is black already (every pixel 0): a black picture need not touch its
  // pages, and of any other only the pixels that are not black are written.
  const bool black = !s || (s->solid() && *s->solid() == 0 && intersect(content, v.area) == v.area);
  if (b.fresh && black) return;
  const bool into_zeros = b.fresh;
  b.fresh = false;
  const auto fill_black = [into_zeros](std::uint32_t* from, std::uint32_t* to) {
    if (!into_zeros) std::fill(from, to, 0u);
  };
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::uint32_t* row = b.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width);
    const int sy = v.area.top + y - content.top;
    const int from = r.x, to = r.x + r.w;
    if (!s || sy < 0 || sy >= s->height()) {
      fill_black(row + from, row + to);
      continue;
    }
    // Frame pixels inside the window come from its surface, the rest is black.
    const int left = std::clamp(content.left - v.area.left, from, to);
    const int right = std::clamp(content.left - v.area.left + s->width(), left, to);
    fill_black(row + from, row + left);
    const std::uint32_t* src = s->data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(s->width()) +
                               (v.area.left + left - content.left);
    const std::uint32_t* end = src + (right - left);
    if (!into_zeros) {
      std::copy(src, end, row + left);
    } else {
      const auto is_lit = [](std::uint32_t p) { return p != 0; };
      for (const std::uint32_t* at = std::find_if(src, end, is_lit); at != end;) {
        const std::uint32_t* stop = std::find(at, end, 0u);
        std::copy(at, stop, row + left + (at - src));
        at = std::find_if(stop, end, is_lit);
      }
    }
    fill_black(row + right, row + to);
  }
}

}  // namespace platform::wayland
