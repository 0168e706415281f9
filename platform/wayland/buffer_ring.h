// Which buffer of an output's surface the next picture goes into. The compositor reads a
// buffer from its commit until it releases it, so that one is never written; the ring keeps
// two buffers, makes a third only when both are held, and past that skips the picture (the
// pass goes on; the damage waits for the next one). Each buffer remembers the rectangles it
// has missed since it was last written, so bringing it up to date copies only those.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/surface.h"

namespace platform::wayland {

class BufferRing {
 public:
  static constexpr std::size_t kMaxBuffers = 3;
  // Beyond this many missed rectangles a buffer is brought up to date whole.
  static constexpr std::size_t kStaleLimit = 2048;

  struct Slot {
    bool held = false;        // attached and not yet released
    bool whole_stale = true;  // a fresh buffer has none of the picture
    std::vector<Rect> stale;  // what it misses, when not whole_stale
  };

  // The picture changed in these rectangles (buffer pixels): every buffer misses them.
  void damage(const std::vector<Rect>& rects);
  // The whole picture changed (a new size, a first configure): every buffer is stale.
  void damage_all();

  // A buffer to write the next picture into: a released one, else a new one while there are
  // fewer than kMaxBuffers (`made` is then true: the caller creates it), else -1.
  int acquire(bool& made);
  // The buffer was brought up to date and attached: it is held until released.
  void attached(int slot);
  void released(int slot);
  // Forget every buffer (they are destroyed on a resize).
  void clear() { slots_.clear(); }

  const Slot& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  std::size_t size() const { return slots_.size(); }

 private:
  std::vector<Slot> slots_;
};

}  // namespace platform::wayland
