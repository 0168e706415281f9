// A width x height array of 0x00RRGGBB pixels with clipped drawing, damage tracking and a
// write stamp. Every drawing target (sheet, strips, swatches, window contents) is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pixel_buffer.h"

namespace platform {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// A value never handed out before, for Surface::stamp().
std::uint64_t fresh_stamp();

// The pixel writes of a surface's copy_from and fill_rect, held back while the surface holds
// them (Surface::hold_writes) and made later by replay(), band of rows by band: writes on
// disjoint bands touch disjoint pixels, so several threads may replay one list at once.
class HeldWrites {
 public:
  // Makes the held writes' rows y0 .. y1 - 1, in the order they were held.
  void replay(int y0, int y1) const;
  void replay_all() const { replay(0, height_); }
  void clear() {
    writes_.clear();
    pixels_ = 0;
  }
  // Room for n writes: a list that keeps its room allocates nothing while it holds them.
  void reserve(std::size_t n) { writes_.reserve(n); }
  std::size_t size() const { return writes_.size(); }
  long long pixels() const { return pixels_; }  // written by the held writes
  int height() const { return height_; }        // the rows of the surface that held them

 private:
  friend class Surface;
  // A clipped block: from == nullptr is a fill with `colour`.
  struct Write {
    std::uint32_t* to;
    const std::uint32_t* from;
    int from_stride;
    std::uint32_t colour;
    int y, w, h;
  };
  void add(const Write& w) {
    writes_.push_back(w);
    pixels_ += static_cast<long long>(w.w) * w.h;
  }
  std::vector<Write> writes_;
  int stride_ = 0, height_ = 0;
  long long pixels_ = 0;
};

class Surface {
 public:
  // Damage rectangles kept before they are merged into their bounding box, so that a
  // surface whose damage nobody takes stays bounded. Room for them is made at the first paint.
  static constexpr std::size_t kDamageLimit = 1024;

  Surface() = default;
  Surface(int width, int height, std::uint32_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // From now on the pixels live in memory from `source` (at once, keeping them, and after
  // every resize); an empty source gives them back to the surface itself.
  void use_memory(PixelMemorySource source);
  PixelMemory* memory() const { return pixels_.memory(); }  // nullptr: the surface's own

  // Resizes, keeping the overlapping pixels; new pixels get `fill`. Damages everything.
  void resize(int width, int height, std::uint32_t fill = 0);

  std::uint32_t pixel(int x, int y) const { return pixels_.data()[index(x, y)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void set_pixel(int x, int y, std::uint32_t rgb);  // ignored outside

  void fill_rect(int x, int y, int w, int h, std::uint32_t rgb);
  // Copies the w x h block at (sx, sy) of src to (x, y), clipped against both surfaces.
  void copy_from(int x, int y, int w, int h, const Surface& src, int sx, int sy);

  const std::uint32_t* data() const { return pixels_.data(); }
  // Whoever writes pixels through this pointer calls damage_all() (or marks the damage) afterwards.
  std::uint32_t* data() {
    make_held();
    solid_.reset();  // the caller may write anything
    return pixels_.data();
  }

  // While `list` is given, copy_from and fill_rect clip, mark their damage and change the stamp
  // as always, but put their pixel writes into `list` (emptied here) instead of making them;
  // nullptr ends it. The pixels read as before the held writes until the list is replayed.
  // Other writes (set_pixel, data(), resize, use_memory, a copy within the surface) first make
  // the held writes and empty the list. `list` outlives the holding, and the surfaces copied from
  // stay unchanged until it is replayed.
  void hold_writes(HeldWrites* list);
  // Pixels written by copy_from and fill_rect (held ones included) since the surface was made.
  long long written() const { return written_; }

  // The one colour of every pixel, when that is known without reading them: after a fill of
  // the whole surface, or a resize that only added the fill colour. A fill with that colour
  // then writes nothing (a fresh window's memory need not be touched), and a presenter can
  // send the server a fill instead of pixels.
  std::optional<std::uint32_t> solid() const { return solid_; }
  // A copy: the pixels may live in a backend's memory.
  std::vector<std::uint32_t> pixels() const { return {pixels_.data(), pixels_.data() + pixels_.size()}; }

  // Damage since the last take: the rectangles painted, clipped to the surface and merged where
  // two of them form a rectangle; a rectangle inside a recent one adds nothing. Every changed
  // pixel lies in one of them. Beyond kDamageLimit rectangles they become their bounding box.
  // (No longer whole 64-pixel tiles: a presenter gets exact, possibly many small rectangles.)
  bool has_damage() const { return !damage_.empty(); }
  std::vector<Rect> take_damage();
  // The same into `out`, which allocates nothing once `out` has room for kDamageLimit rectangles.
  void take_damage(std::vector<Rect>& out);
  // Counts as a change of every pixel (stamp()): the rain then repaints its next frame whole.
  void damage_all();
  // Records damage for pixels written through data(); clipped here.
  void mark_damage(int x, int y, int w, int h);

  // Changes whenever pixels may have changed (any paint, resize, damage_all); never repeats,
  // not even across surfaces, so an equal stamp means unchanged content of the same surface.
  std::uint64_t stamp() const { return stamp_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  void mark(Rect r);  // rectangle already clipped and non-empty
  void make_held() {
    if (held_) {
      held_->replay_all();
      held_->clear();
    }
  }

  int width_ = 0;
  int height_ = 0;
  PixelBuffer pixels_;
  std::vector<Rect> damage_;
  bool damaged_all_ = false;
  std::optional<std::uint32_t> solid_ = 0;  // no pixels: any colour holds
  std::uint64_t stamp_ = fresh_stamp();
  HeldWrites* held_ = nullptr;
  long long written_ = 0;
};

// Intersects the rectangle (x, y, w, h) with (0, 0, width, height); false when nothing is left.
bool clip_rect(int& x, int& y, int& w, int& h, int width, int height);

}  // namespace platform
