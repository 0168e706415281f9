/*
 * Keeps, for each buffer slot, the rectangles painted since it was last attached and whether it is
 * held. Damage goes to every slot, attached() clears it for one, and released() lets acquire()
 * pick that slot again.
 */
#include "platform/wayland/buffer_ring.h"

namespace platform::wayland {

void BufferRing::damage(const std::vector<Rect>& rects) {
  for (Slot& s : slots_) {
    if (s.whole_stale) continue;
    // Past the limit the flag replaces the list, so a slot that stays held cannot grow without
    // bound.
    if (s.stale.size() + rects.size() > kStaleLimit) {
      s.whole_stale = true;
      s.stale.clear();
      continue;
    }
    s.stale.insert(s.stale.end(), rects.begin(), rects.end());
  }
}

void BufferRing::damage_all() {
  for (Slot& s : slots_) {
    s.whole_stale = true;
    s.stale.clear();
  }
}

int BufferRing::acquire(bool& made) {
  made = false;
  // The slot found is not marked held here: until attached(), another call returns the same one.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].held) return static_cast<int>(i);
  // Two buffers to start with: the one the compositor shows and the one being written.
  if (slots_.size() >= kMaxBuffers) return -1;
  slots_.emplace_back();
  made = true;
  return static_cast<int>(slots_.size() - 1);
}

void BufferRing::attached(int slot) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.held = true;
  s.whole_stale = false;
  s.stale.clear();
}

void BufferRing::released(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < slots_.size()) slots_[static_cast<std::size_t>(slot)].held = false;
}

}  // namespace platform::wayland
