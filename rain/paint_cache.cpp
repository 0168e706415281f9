// The frame step's memory of what each window cell shows: lookups, forgetting overlapped
// entries, and dropping everything when the window or a strip changed elsewhere.
#include "rain/paint_cache.h"

#include <algorithm>

namespace rain {

PaintCache paint_cache;

namespace {

bool overlap(int ax, int ay, int bx, int by, int w, int h) {
  const long long dx = static_cast<long long>(ax) - bx, dy = static_cast<long long>(ay) - by;
  return dx < w && -dx < w && dy < h && -dy < h;
}

}  // namespace

PaintCache::Corner PaintCache::corner_of(const fw::Surface& source, int w, int h) {
  Corner c{source.stamp(), w, h, 0};
  // A block reaching past the strip is clipped by it, unlike a fill: no such stand-in then.
  if (w < 1 || h < 1 || w > source.width() || h > source.height()) return c;
  const std::uint32_t first = source.pixel(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (source.pixel(x, y) != first) return c;
  c.key = fill_key(first);
  return c;
}

void PaintCache::forget() {
  std::fill(entries_.begin(), entries_.end(), Entry{});
  std::fill(off_column_.begin(), off_column_.end(), std::uint8_t{0});
}

void PaintCache::reshape(const fw::Surface& window, int w, int h) {
  window_ = &window;
  width_ = window.width();
  height_ = window.height();
  pitch_w_ = w;
  pitch_h_ = h;
  columns_ = (width_ + w - 1) / w;
  rows_ = (height_ + h - 1) / h;
  entries_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Entry{});
  off_column_.assign(static_cast<std::size_t>(columns_), 0);
}

PaintCache::Entry* PaintCache::at(int cx, int cy) {
  if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return nullptr;
  return &entries_[index(cx, cy)];
}

void PaintCache::resync(const fw::Surface& window, int w, int h, const fw::Surface* source, int slot) {
  if (w < 1 || h < 1) return;
  if (&window != window_ || window.width() != width_ || window.height() != height_ || w != pitch_w_ || h != pitch_h_)
    reshape(window, w, h);
  else forget();
  window_stamp_ = window.stamp();
  if (source && slot >= 0 && slot < kSlots) source_stamps_[slot] = source->stamp();
}

bool PaintCache::follow(const fw::Surface& window, int w, int h, const fw::Surface* const (&sources)[kSlots]) {
  if (w < 1 || h < 1) return false;
  bool same = &window == window_ && window.stamp() == window_stamp_ && w == pitch_w_ && h == pitch_h_;
  for (int s = 0; s < kSlots; ++s) same = same && (!sources[s] || sources[s]->stamp() == source_stamps_[s]);
  if (same) return true;
  resync(window, w, h, nullptr, 0);
  for (int s = 0; s < kSlots; ++s)
    if (sources[s]) source_stamps_[s] = sources[s]->stamp();
  return true;
}

inline void PaintCache::forget_in_column(int cx, int cy, int y) {
  const int h = pitch_h_;
  Entry* column = &entries_[index(cx, 0)];
  if (cy >= 1) {
    Entry& e = column[cy - 1];
    if (e.key != 0 && y - ((cy - 1) * h + e.dy) < h) e.key = 0;
  }
  if (cy + 1 < rows_) {
    Entry& e = column[cy + 1];
    if (e.key != 0 && (cy + 1) * h + e.dy - y < h) e.key = 0;
  }
}

inline void PaintCache::forget_beside(int cx, int cy, int x, int y, bool on_column) {
  const int w = pitch_w_, h = pitch_h_;
  for (const int nx : {cx - 1, cx + 1}) {
    if (nx < 0 || nx >= columns_ || (on_column && !off_column_[static_cast<std::size_t>(nx)])) continue;
    for (int ny = cy - 1; ny <= cy + 1; ++ny) {
      Entry* e = at(nx, ny);
      if (e && e->key != 0 && overlap(nx * w + e->dx, ny * h + e->dy, x, y, w, h)) e->key = 0;
    }
  }
}

void PaintCache::painted(const fw::Surface& window, int x, int y, PaintKey key) {
  if (&window != window_) return;
  window_stamp_ = window.stamp();
  const int w = pitch_w_, h = pitch_h_;
  // A paint wholly outside the window changed nothing (and keeps the cell arithmetic in range).
  const long long lx = x, ly = y;
  if (lx + w <= 0 || ly + h <= 0 || lx >= width_ || ly >= height_) return;
  // Here x > -w and y > -h, so a negative corner lies in cell -1.
  const int cx = x >= 0 ? x / w : -1, cy = y >= 0 ? y / h : -1;
  const bool on_column = x == cx * w;
  // Entries whose rectangle this paint overlaps have their corner in the 3 x 3 cells around it.
  // In its own column only the height can keep them apart; the entry under (cx, cy) is replaced.
  if (cx >= 0) forget_in_column(cx, cy, y);
  forget_beside(cx, cy, x, y, on_column);
  if (Entry* e = at(cx, cy)) {
    const bool fits = w < kPitchLimit && h < kPitchLimit;
    *e = Entry{fits ? key : 0, static_cast<std::uint16_t>(fits ? x - cx * w : 0),
               static_cast<std::uint16_t>(fits ? y - cy * h : 0)};
    if (!on_column) off_column_[static_cast<std::size_t>(cx)] = 1;
  }
}

}  // namespace rain
