// Clipped pixel operations, coalesced damage rectangles and write stamps for Surface.
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Recent rectangles a new one is tried against: a column's cells arrive one after another.
constexpr std::size_t kMergeWindow = 8;

bool inside(const Rect& a, const Rect& b) {
  return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

// Grows `into` to the union of both when that union is itself a rectangle.
bool merge(Rect& into, const Rect& r) {
  // Most often the next cell of the same column, just above or below.
  if (r.x == into.x && r.w == into.w && r.y <= into.y + into.h && into.y <= r.y + r.h) {
    const int y0 = std::min(into.y, r.y), y1 = std::max(into.y + into.h, r.y + r.h);
    into.y = y0;
    into.h = y1 - y0;
    return true;
  }
  if (r.y == into.y && r.h == into.h && r.x <= into.x + into.w && into.x <= r.x + r.w) {
    const int x0 = std::min(into.x, r.x), x1 = std::max(into.x + into.w, r.x + r.w);
    into.x = x0;
    into.w = x1 - x0;
    return true;
  }
  if (inside(r, into)) return true;
  if (inside(into, r)) {
    into = r;
    return true;
  }
  return false;
}

// A row of a glyph cell is a few dozen bytes: fixed 16-byte moves beat a library call per row.
void copy_row(std::uint32_t* to, const std::uint32_t* from, int w) {
  if (w < 4 || w > 64) {
    std::memcpy(to, from, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    return;
  }
  int i = 0;
  for (; i + 4 <= w; i += 4) std::memcpy(to + i, from + i, 16);
  if (i < w) std::memcpy(to + w - 4, from + w - 4, 16);  // the last four, overlapping what is done
}

// The rows of a resized surface: the kept cw x chh corner of the old rows, the fill elsewhere.
void fill_resized(std::uint32_t* to, int width, int height, std::uint32_t fill, const std::uint32_t* from,
                  int from_width, int cw, int chh) {
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = to + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const int kept = y < chh ? cw : 0;
    if (kept > 0)
      std::memcpy(row, from + static_cast<std::size_t>(y) * static_cast<std::size_t>(from_width),
                  static_cast<std::size_t>(kept) * sizeof(std::uint32_t));
    std::fill(row + kept, row + width, fill);
  }
}

}  // namespace

// Surfaces are drawn on the GUI thread only, like their pixels: a plain counter is enough.
std::uint64_t fresh_stamp() {
  static std::uint64_t next = 1;
  return next++;
}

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
  make_held();
  PixelBuffer next = PixelBuffer::make(width_, height_, std::move(source));
  if (pixels_.size() > 0) std::memcpy(next.data(), pixels_.data(), pixels_.size() * sizeof(std::uint32_t));
  pixels_ = std::move(next);
}

void Surface::resize(int width, int height, std::uint32_t fill) {
  make_held();
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width != width_ || height != height_) {
    PixelBuffer next = pixels_.remake(width, height);
    const int cw = std::min(width, width_), chh = std::min(height, height_);
    // One colour throughout when nothing is kept, nothing is added, or both have the fill's.
    const bool adds = width > width_ || height > height_;
    std::optional<std::uint32_t> colour = solid_;
    if (cw == 0 || chh == 0) colour = fill;
    else if (adds && solid_ != fill) colour.reset();
    // Zeros need not be written into memory that came cleared.
    if (!(colour == 0u && next.made_zeroed()))
      fill_resized(next.data(), width, height, fill, pixels_.data(), width_, cw, chh);
    pixels_ = std::move(next);  // the old memory goes only now: the rows above came out of it
    width_ = width;
    height_ = height;
    solid_ = colour;
  }
  damage_all();
}

void Surface::set_pixel(int x, int y, std::uint32_t rgb) {
  if (!contains(x, y)) return;
  make_held();
  pixels_.data()[index(x, y)] = rgb;
  if (solid_ != rgb) solid_.reset();
  mark(Rect{x, y, 1, 1});
}

void Surface::fill_rect(int x, int y, int w, int h, std::uint32_t rgb) {
  if (!clip_rect(x, y, w, h, width_, height_)) return;
  // Where every pixel has the colour already, the fill changes none: only its damage counts.
  if (solid_ != rgb) {
    written_ += static_cast<long long>(w) * h;
    if (held_) {
      held_->add(HeldWrites::Write{&pixels_.data()[index(x, y)], nullptr, 0, rgb, y, w, h});
    } else {
      for (int row = y; row < y + h; ++row) {
        std::uint32_t* p = &pixels_.data()[index(x, row)];
        std::fill(p, p + w, rgb);
      }
    }
    if (x == 0 && y == 0 && w == width_ && h == height_) solid_ = rgb;
    else solid_.reset();
  }
  mark(Rect{x, y, w, h});
}

void Surface::copy_from(int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  // Clip the source block first, shifting the destination with it, then the destination.
  int ox = sx, oy = sy;
  if (!clip_rect(sx, sy, w, h, src.width_, src.height_)) return;
  x += sx - ox;
  y += sy - oy;
  int dx = x, dy = y;
  if (!clip_rect(dx, dy, w, h, width_, height_)) return;
  sx += dx - x;
  sy += dy - y;
  written_ += static_cast<long long>(w) * h;
  if (held_ && &src != this) {
    held_->add(HeldWrites::Write{&pixels_.data()[index(dx, dy)], &src.pixels_.data()[src.index(sx, sy)], src.width_, 0,
                                 dy, w, h});
  } else if (&src == this) {
    make_held();  // the copy reads what the held writes make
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
      copy_row(&pixels_.data()[index(dx, dy + r)], &src.pixels_.data()[src.index(sx, sy + r)], w);
  }
  solid_.reset();
  mark(Rect{dx, dy, w, h});
}

void Surface::hold_writes(HeldWrites* list) {
  held_ = list;
  if (!list) return;
  list->clear();
  list->stride_ = width_;
  list->height_ = height_;
}

void HeldWrites::replay(int y0, int y1) const {
  const auto stride = static_cast<std::size_t>(stride_);
  for (const Write& w : writes_) {
    const int r0 = std::max(w.y, y0), r1 = std::min(w.y + w.h, y1);
    for (int r = r0; r < r1; ++r) {
      const auto i = static_cast<std::size_t>(r - w.y);
      std::uint32_t* to = w.to + i * stride;
      if (w.from) copy_row(to, w.from + i * static_cast<std::size_t>(w.from_stride), w.w);
      else std::fill(to, to + w.w, w.colour);
    }
  }
}

void Surface::mark(Rect r) {
  stamp_ = fresh_stamp();
  if (damaged_all_) return;
  if (r.x == 0 && r.y == 0 && r.w == width_ && r.h == height_) {
    damage_all();
    return;
  }
  if (damage_.capacity() < kDamageLimit + 1) damage_.reserve(kDamageLimit + 1);
  const std::size_t n = damage_.size(), first = n > kMergeWindow ? n - kMergeWindow : 0;
  for (std::size_t i = n; i-- > first;)
    if (merge(damage_[i], r)) return;
  damage_.push_back(r);
  if (damage_.size() <= kDamageLimit) return;
  Rect box = damage_.front();
  for (const Rect& d : damage_) {
    const int x1 = std::max(box.x + box.w, d.x + d.w), y1 = std::max(box.y + box.h, d.y + d.h);
    box.x = std::min(box.x, d.x);
    box.y = std::min(box.y, d.y);
    box.w = x1 - box.x;
    box.h = y1 - box.y;
  }
  damage_.clear();
  damage_.push_back(box);
}

void Surface::mark_damage(int x, int y, int w, int h) {
  if (clip_rect(x, y, w, h, width_, height_)) mark(Rect{x, y, w, h});
}

void Surface::damage_all() {
  stamp_ = fresh_stamp();
  damage_.clear();
  damaged_all_ = !empty();
  if (!damaged_all_) return;
  if (damage_.capacity() < kDamageLimit + 1) damage_.reserve(kDamageLimit + 1);
  damage_.push_back(Rect{0, 0, width_, height_});
}

std::vector<Rect> Surface::take_damage() {
  std::vector<Rect> out;
  take_damage(out);
  return out;
}

void Surface::take_damage(std::vector<Rect>& out) {
  out.assign(damage_.begin(), damage_.end());
  damage_.clear();
  damaged_all_ = false;
}

}  // namespace platform
