// The lean program's choice of desktop backend. Dialogs are never chosen here: the front
// end hands those runs to the program with dialogs. The saver and the window of our own run
// natively on Wayland when a compositor answers at WAYLAND_DISPLAY, on X otherwise; inside a
// host's window (an X window id) it is always X.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/xlib/xlib_backend.h"

namespace platform {

namespace {
Desktop* chosen = nullptr;

const char* variable(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// With neither display there, one line that names both.
std::string no_display_line(const char* wayland_display) {
  const char* x_display = variable("DISPLAY");
  const std::string wayland = wayland_display
                                  ? "cannot connect to the Wayland display \"" + std::string(wayland_display) + "\""
                                  : "WAYLAND_DISPLAY is not set";
  const std::string x =
      x_display ? "cannot open the X display \"" + std::string(x_display) + "\"" : "DISPLAY is not set";
  return "no display: " + wayland + ", and " + x;
}

Desktop& own_window_desktop() {
  const char* wayland_display = variable("WAYLAND_DISPLAY");
  if (wayland_display) {
    std::string why;
    if (wayland::wayland_backend().connect(why)) return wayland::wayland_backend();
  }
  if (!variable("DISPLAY")) {
    std::fprintf(stderr, "veltrane: %s\n", no_display_line(wayland_display).c_str());
    std::exit(1);
  }
  xlib::xlib_backend().use_open_failure(no_display_line(wayland_display));
  return xlib::xlib_backend();
}
}  // namespace

Desktop& desktop(DesktopUse use) {
  if (!chosen) {
    chosen = use == DesktopUse::own_window ? &own_window_desktop() : &xlib::xlib_backend();
    set_backend(chosen->backend());
  }
  return *chosen;
}

}  // namespace platform
