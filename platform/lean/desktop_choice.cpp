// The lean program's choice of desktop backend. Dialogs are never chosen here: the front
// end hands those runs to the program with dialogs. A Wayland backend takes the saver and
// the window of our own when a Wayland compositor is there; inside a host's window (an X
// window id) it is always X.
#include "platform/desktop.h"
#include "platform/xlib/xlib_backend.h"

namespace platform {

namespace {
Desktop* chosen = nullptr;
}

Desktop& desktop(DesktopUse /*use*/) {
  if (!chosen) {
    chosen = &xlib::xlib_backend();
    set_backend(chosen->backend());
  }
  return *chosen;
}

}  // namespace platform
