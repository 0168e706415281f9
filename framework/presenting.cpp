// The damage the program drew, handed to the backend: every window whose surface the program
// drew on is remembered with that surface, and before the queue is looked at and before a
// sleep its damage goes to present(window, rectangles), exactly as drawn.
#include <algorithm>
#include <vector>

#include "framework/window_map.h"
#include "platform/backend.h"

namespace fw {

namespace {
struct Drawn {
  HWND window;
  platform::Surface* surface;
};

// Never destroyed: global windows are drawn and ended while the process ends.
std::vector<Drawn>& drawn() {
  static auto* list = new std::vector<Drawn>();
  return *list;
}

// Kept at the surface's damage limit, so presenting allocates nothing once it has run.
std::vector<platform::Rect>& damage_buffer() {
  static auto* buffer = [] {
    auto* b = new std::vector<platform::Rect>();
    b->reserve(platform::Surface::kDamageLimit + 1);
    return b;
  }();
  return *buffer;
}
}  // namespace

void note_drawn(HWND window, platform::Surface* surface) {
  if (!window || !surface) return;
  auto& list = drawn();
  const auto it = std::find_if(list.begin(), list.end(), [&](const Drawn& d) { return d.window == window; });
  if (it != list.end()) it->surface = surface;
  else list.push_back({window, surface});
}

void forget_gone_windows() {
  auto& list = drawn();
  std::erase_if(list, [](const Drawn& d) { return !platform::backend().is_window(d.window); });
}

void present_drawn() {
  if (!platform::backend_chosen()) return;
  auto& backend = platform::backend();
  std::vector<platform::Rect>& damage = damage_buffer();
  for (const Drawn& d : drawn()) {
    if (!d.surface->has_damage()) continue;
    d.surface->take_damage(damage);
    backend.present(d.window, damage);
  }
}

}  // namespace fw
