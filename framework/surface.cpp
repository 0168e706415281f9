// Clipped pixel operations and tile-based damage for Surface.
#include "framework/surface.h"

#include <algorithm>
#include <cstring>

namespace fw {

// Draws into a pixel buffer and records which square tiles changed, so that the changed areas can
// be fetched as rectangles. Drawing calls clip first, then write pixels, then call mark, which
// relies on that clipping for its tile indices. The buffer, the size and the tile grid change
// together in resize; take_damage turns the tile flags into rectangles and clears them. clip_rect
// changes its arguments only when something is left: x = -3, w = 10 in a width of 5 becomes x = 0,
// w = 5.
bool clip_rect(int& x, int& y, int& w, int& h, int width, int height) {
  // 64-bit arithmetic so extreme coordinates cannot overflow.
  long long x0 = x, y0 = y, x1 = static_cast<long long>(x) + w, y1 = static_cast<long long>(y) + h;
  x0 = std::max(x0, 0LL);
  y0 = std::max(y0, 0LL);
  x1 = std::min(x1, static_cast<long long>(width));
  y1 = std::min(y1, static_cast<long long>(height));
  if (x1 <= x0 || y1 <= y0) return false;
  x = static_cast<int>(x0);
  y = static_cast<int>(y0);
  w = static_cast<int>(x1 - x0);
  h = static_cast<int>(y1 - y0);
  return true;
}

Surface::Surface(int width, int height, std::uint32_t fill) { resize(width, height, fill); }

void Surface::use_memory(PixelMemorySource source) {
  PixelBuffer next = PixelBuffer::make(width_, height_, std::move(source));
  // The size is unchanged, so the pixels carry over as one block and no damage is marked. The copy
  // must come before the old buffer is replaced.
  if (pixels_.size() > 0) std::memcpy(next.data(), pixels_.data(), pixels_.size() * sizeof(std::uint32_t));
  pixels_ = std::move(next);
}

// Keeps the top left part that both sizes share and fills the rest. From 4x3 to 6x2, each of the
// two rows keeps 4 pixels and gets 2 of the fill.
void Surface::resize(int width, int height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width != width_ || height != height_) {
    PixelBuffer next = pixels_.remake(width, height);
    const int cw = std::min(width, width_), chh = std::min(height, height_);
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = next.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      const int kept = y < chh ? cw : 0;
      // index() addresses the old buffer here, so width_ must keep its old value until this loop
      // is done.
      if (kept > 0) std::memcpy(row, &pixels_.data()[index(0, y)], static_cast<std::size_t>(kept) * sizeof(std::uint32_t));
      std::fill(row + kept, row + width, fill);
    }
    pixels_ = std::move(next);  // the old memory goes only now: the rows above came out of it
    width_ = width;
    height_ = height;
    // Rounded up, so a partly covered tile at the right or bottom edge has a flag too.
    tiles_x_ = (width + kTile - 1) / kTile;
    tiles_y_ = (height + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(tiles_x_) * static_cast<std::size_t>(tiles_y_), 0);
  }
  // Runs even when the size is unchanged; the pixels then stay as they are and fill is not used.
  damage_all();
}

void Surface::set_pixel(int x, int y, std::uint32_t rgb) {
  if (!contains(x, y)) return;
  pixels_.data()[index(x, y)] = rgb;
  mark(x, y, 1, 1);
}

void Surface::fill_rect(int x, int y, int w, int h, std::uint32_t rgb) {
  if (!clip_rect(x, y, w, h, width_, height_)) return;
  for (int row = y; row < y + h; ++row) {
    std::uint32_t* p = &pixels_.data()[index(x, row)];
    std::fill(p, p + w, rgb);
  }
  mark(x, y, w, h);
}

void Surface::copy_from(int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  // Clip the source block first, shifting the destination with it, then the destination.
  int ox = sx, oy = sy;
  if (!clip_rect(sx, sy, w, h, src.width_, src.height_)) return;
  // A cut at the source's left or top moves the target by as much: sx = -2, x = 10, w = 5 becomes
  // sx = 0, x = 12, w = 3.
  x += sx - ox;
  y += sy - oy;
  int dx = x, dy = y;
  if (!clip_rect(dx, dy, w, h, width_, height_)) return;
  // The same in the other direction: what the target lost at its left or top is skipped in the
  // source.
  sx += dx - x;
  sy += dy - y;
  if (&src == this) {
    // Overlapping self-copy: go through a temporary block.
    std::vector<std::uint32_t> tmp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r)
      std::memcpy(&tmp[static_cast<std::size_t>(r) * static_cast<std::size_t>(w)], &pixels_.data()[index(sx, sy + r)],
                  static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    for (int r = 0; r < h; ++r)
      std::memcpy(&pixels_.data()[index(dx, dy + r)], &tmp[static_cast<std::size_t>(r) * static_cast<std::size_t>(w)],
                  static_cast<std::size_t>(w) * sizeof(std::uint32_t));
  } else {
    for (int r = 0; r < h; ++r)
      std::memcpy(&pixels_.data()[index(dx, dy + r)], &src.pixels_.data()[src.index(sx, sy + r)],
                  static_cast<std::size_t>(w) * sizeof(std::uint32_t));
  }
  mark(dx, dy, w, h);
}

// Needs a clipped rectangle that is not empty, since the tile indices are not checked here.
void Surface::mark(int x, int y, int w, int h) {
  const int tx0 = x / kTile, ty0 = y / kTile;
  // The last pixel decides, hence the -1: a rectangle that ends exactly on a tile border leaves
  // the next tile alone.
  const int tx1 = (x + w - 1) / kTile, ty1 = (y + h - 1) / kTile;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) tiles_[static_cast<std::size_t>(ty * tiles_x_ + tx)] = 1;
  damaged_ = true;
}

void Surface::damage_all() {
  std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{1});
  // A surface without tiles has nothing to report and stays undamaged.
  damaged_ = !tiles_.empty();
}

// Hands out the damage once: the flags are cleared at the end, so a second call without drawing in
// between returns nothing.
std::vector<Rect> Surface::take_damage() {
  std::vector<Rect> out;
  if (!damaged_) return out;
  // One rectangle per run of damaged tiles in a tile row; rows with identical runs merge downwards.
  for (int ty = 0; ty < tiles_y_; ++ty) {
    int tx = 0;
    while (tx < tiles_x_) {
      if (!tiles_[static_cast<std::size_t>(ty * tiles_x_ + tx)]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < tiles_x_ && tiles_[static_cast<std::size_t>(ty * tiles_x_ + end)]) ++end;
      Rect r{tx * kTile, ty * kTile, (end - tx) * kTile, kTile};
      // Tiles at the right and bottom edges can reach past the surface, so their rectangles are
      // cut to it.
      clip_rect(r.x, r.y, r.w, r.h, width_, height_);
      bool merged = false;
      for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (it->y + it->h < r.y) break;
        // Same columns and touching from above: tiles 1 and 2 damaged in rows 0 and 1 give one
        // rectangle two tiles high.
        if (it->x == r.x && it->w == r.w && it->y + it->h == r.y) {
          it->h += r.h;
          merged = true;
          break;
        }
      }
      if (!merged) out.push_back(r);
      tx = end;
    }
  }
  std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{0});
  damaged_ = false;
  return out;
}

}  // namespace fw
