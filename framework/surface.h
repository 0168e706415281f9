// A width x height array of 0x00RRGGBB pixels with clipped drawing and damage tracking.
// Every drawing target (sheet, strips, swatches, window contents) is one of these.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/pixel_buffer.h"

namespace fw {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

class Surface {
 public:
  // Damage is kept per tile of this many pixels square: marking is O(1) per paint.
  static constexpr int kTile = 64;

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
  std::uint32_t* data() { return pixels_.data(); }
  std::vector<std::uint32_t> pixels() const { return {pixels_.data(), pixels_.data() + pixels_.size()}; }

  // Damage since the last take_damage(): rectangles made of whole tiles, clipped to the surface.
  bool has_damage() const { return damaged_; }
  std::vector<Rect> take_damage();
  void damage_all();

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  void mark(int x, int y, int w, int h);  // rectangle already clipped and non-empty

  int width_ = 0;
  int height_ = 0;
  PixelBuffer pixels_;
  int tiles_x_ = 0;
  int tiles_y_ = 0;
  std::vector<std::uint8_t> tiles_;
  bool damaged_ = false;
};

// Intersects the rectangle (x, y, w, h) with (0, 0, width, height); false when nothing is left.
bool clip_rect(int& x, int& y, int& w, int& h, int width, int height);

}  // namespace fw
