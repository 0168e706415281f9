// The windows' visibility from their events, and the display's power from DPMS.
#include "platform/x11/sight.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace platform::x11 {

namespace {
Display* dpy(const Connection& x) { return static_cast<Display*>(x.native()); }

Bool visibility_event(Display* /*d*/, XEvent* e, XPointer /*arg*/) {
  return e->type == VisibilityNotify ? True : False;
}
}  // namespace

long Sight::event_mask() { return StructureNotifyMask | VisibilityChangeMask; }

void Sight::follow(WindowXid w) {
  if (Display* d = dpy(x_); d && w) XSelectInput(d, w, VisibilityChangeMask);
}

void Sight::note(const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  switch (e.type) {
    case VisibilityNotify:
      windows_[e.xvisibility.window].covered = e.xvisibility.state == VisibilityFullyObscured;
      return;
    case MapNotify: windows_[e.xmap.window].unmapped = false; return;
    case UnmapNotify: windows_[e.xunmap.window].unmapped = true; return;
    case DestroyNotify: windows_.erase(e.xdestroywindow.window); return;
    default: return;
  }
}

void Sight::take_events() {
  Display* d = dpy(x_);
  if (!d) return;
  XEvent e;
  while (XCheckIfEvent(d, &e, visibility_event, nullptr)) note(&e);
}

bool Sight::hidden(WindowXid w) const {
  const auto it = windows_.find(w);
  return it != windows_.end() && (it->second.unmapped || it->second.covered);
}

bool Sight::display_on(std::uint32_t now) {
  Display* d = dpy(x_);
  if (!d) return true;
  if (!dpms_checked_) {
    dpms_checked_ = true;
    int event_base = 0, error_base = 0;
    // Asked by name first: a server without the extension (Xvfb) is then never sent its requests.
    int opcode = 0;
    dpms_ = XQueryExtension(d, "DPMS", &opcode, &event_base, &error_base) && DPMSCapable(d);
    asked_ = now - kAskMs;
  }
  if (!dpms_ || now - asked_ < kAskMs) return display_on_;
  asked_ = now;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  // Standby and suspend are dark too; with DPMS disabled the display stays on.
  display_on_ = !DPMSInfo(d, &level, &enabled) || !enabled || level == DPMSModeOn;
  return display_on_;
}

}  // namespace platform::x11
