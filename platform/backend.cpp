// The one backend the executable chose at start.
#include "platform/backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/win32_codes.h"

namespace platform {

namespace {
// Not owned: the object given to set_backend must outlive every later backend() call.
Backend* chosen_backend = nullptr;
}  // namespace

void set_backend(Backend& chosen) { chosen_backend = &chosen; }

bool backend_chosen() { return chosen_backend != nullptr; }

IRect bounding_rect(const std::vector<IRect>& rects) {
  if (rects.empty()) return {};
  // Seeded from the first rectangle, not from zeros, which would pull the origin into the box:
  // {100, 100, 200, 200} alone must keep left at 100.
  IRect u = rects.front();
  for (const IRect& r : rects) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  return u;
}

Screens screens_of(const std::vector<IRect>& monitors) {
  if (monitors.empty()) return {1, IRect{0, 0, 1024, 768}, IRect{0, 0, 1024, 768}};
  return {static_cast<int>(monitors.size()), monitors.front(), bounding_rect(monitors)};
}

// As Win32 defines it, wparam carries the bits per pixel and lparam the width in its low word, the
// height in its high word: 1920 x 1080 gives 0x04380780.
Message display_change_message(WindowId w, const IRect& primary) {
  return Message{w, WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(static_cast<unsigned>(primary.width()), static_cast<unsigned>(primary.height()))};
}

Backend& backend() {
  if (!chosen_backend) {
    std::fputs("veltrane: no platform backend was chosen before its first use\n", stderr);
    std::abort();
  }
  return *chosen_backend;
}

}  // namespace platform
