// What each cell of the rain window last received from the frame step, so that a paint whose
// pixels are already there can be skipped and the window's damage holds only real changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/surface.h"

namespace rain {

// What one cell paint puts into its rectangle; 0 is a paint that is never skipped.
// Bit 31 marks a glyph (strip slot in bits 26..29, source corner in 13 bits each), bit 30 a fill.
using PaintKey = std::uint32_t;

inline PaintKey glyph_key(int slot, int sx, int sy) {
  constexpr int bits = 13;
  if (slot < 0 || slot > 9 || sx < 0 || sy < 0 || sx >= (1 << bits) || sy >= (1 << bits)) return 0;
  return (PaintKey{1} << 31) | (static_cast<PaintKey>(slot) << (2 * bits)) | (static_cast<PaintKey>(sx) << bits) |
         static_cast<PaintKey>(sy);
}

// A fill with a surface pixel (0x00RRGGBB).
inline PaintKey fill_key(std::uint32_t pixel) { return (PaintKey{1} << 30) | (pixel & 0x00FFFFFFu); }

// Every cell paint has the size of the cell pitch. Entries are kept per pitch cell of the window,
// under the cell that holds the paint's top-left corner, with its offset in it. An entry is
// only believed while the window and the source strip still carry the stamps seen when it was
// made, and each paint forgets the entries it overlaps, so a skip never leaves a stale pixel.
class PaintCache {
 public:
  // Whether the w x h rectangle at (x, y) of `window`, in cell (cx, cy) (cx == x / w and
  // cy == y / h wherever x >= 0 and y >= 0), already shows `key`, taken from `source` (nullptr
  // for a fill). Drops everything it knows when anything changed behind its back.
  bool shows_in(const fw::Surface& window, int x, int y, int cx, int cy, int w, int h, PaintKey key,
                const fw::Surface* source, int slot) {
    if (!in_step(window, w, h, source, slot)) return false;
    if (key == 0 || !skipping_ || x < 0 || y < 0) return false;
    return holds(x, y, cx, cy, key);
  }
  // The key of copying the w x h block at (sx, sy) of strip `slot`. A block of one colour
  // throughout, like the strips' background corner that diverted paints take, has the key of a
  // fill with that colour: the pixels are the same, so either paint can stand for the other.
  PaintKey glyph_paint_key(const fw::Surface& source, int slot, int sx, int sy, int w, int h) {
    if (sx == 0 && sy == 0 && slot >= 0 && slot < kSlots) {
      Corner& c = corners_[slot];
      if (c.stamp != source.stamp() || c.w != w || c.h != h) c = corner_of(source, w, h);
      if (c.key != 0) return c.key;
    }
    return glyph_key(slot, sx, sy);
  }
  static constexpr int kSlots = 10;
  // Before a run of paints: brings the entries in step with `window` and every strip (by slot,
  // nullptr where there is none), forgetting them if any changed, as shows_in() would do slot by
  // slot. False when the entries cannot be kept for such a window.
  bool follow(const fw::Surface& window, int w, int h, const fw::Surface* const (&sources)[kSlots]);

 private:
  struct Entry;

 public:
  // The entries of one cell column, for a caller that has followed the window and its strips
  // and paints only through painted() while it looks them up. Empty: every paint is made.
  class Column {
   public:
    Column() = default;
    explicit operator bool() const { return entries_ != nullptr; }
    // Whether cell cy >= 0 of the column shows `key` with its corner at (dx, dy) within the cell.
    bool shows(int cy, int dx, int dy, PaintKey key) const;

   private:
    friend class PaintCache;
    Column(const Entry* entries, int rows) : entries_(entries), rows_(rows) {}
    const Entry* entries_ = nullptr;
    int rows_ = 0;
  };
  // Cell column cx of `window`, when it is the followed one, unchanged since, and skipping is on.
  Column column(const fw::Surface& window, int cx) const {
    if (&window != window_ || window.stamp() != window_stamp_ || !skipping_ || cx < 0 || cx >= columns_) return {};
    return Column(&entries_[index(cx, 0)], rows_);
  }

  // Records the paint just made by the caller (after shows_in() for the same paint).
  void painted(const fw::Surface& window, int x, int y, PaintKey key);
  // Forgets everything (the next paint of every cell is made).
  void forget();
  // Off: every paint is made, as a full repaint (the reference for tests and measurements).
  void set_skipping(bool on) { skipping_ = on; }

 private:
  // Eight bytes: the whole window's entries stay small beside the pixels they save.
  struct Entry {
    PaintKey key = 0;
    std::uint16_t dx = 0;  // the paint's corner within the cell
    std::uint16_t dy = 0;
  };
  static_assert(sizeof(Entry) == sizeof(std::uint64_t));
  static constexpr int kPitchLimit = 65536;  // larger cells are painted every time
  // What the top-left block of a strip was found to hold, for the strip's stamp and block size.
  struct Corner {
    std::uint64_t stamp = 0;
    int w = 0, h = 0;
    PaintKey key = 0;  // a fill key when the block is one colour, else 0
  };
  static Corner corner_of(const fw::Surface& source, int w, int h);

  // Whether the entries still hold for `window` and `source`; if not, they are forgotten.
  bool in_step(const fw::Surface& window, int w, int h, const fw::Surface* source, int slot) {
    if (&window != window_ || window.stamp() != window_stamp_ || w != pitch_w_ || h != pitch_h_ ||
        (source && (slot < 0 || slot >= kSlots || source->stamp() != source_stamps_[slot]))) {
      resync(window, w, h, source, slot);
      return false;
    }
    return true;
  }
  // Whether the entry of cell (cx, cy) is the paint `key` with its corner at (x, y).
  bool holds(int x, int y, int cx, int cy, PaintKey key) const {
    if (cx >= columns_ || cy >= rows_) return false;
    const Entry& e = entries_[index(cx, cy)];
    return e.key == key && e.dx == x - cx * pitch_w_ && e.dy == y - cy * pitch_h_;
  }
  void reshape(const fw::Surface& window, int w, int h);
  // After a change elsewhere: takes the new shape and stamps, forgetting every entry.
  void resync(const fw::Surface& window, int w, int h, const fw::Surface* source, int slot);
  // Column by column, as the rain paints.
  std::size_t index(int cx, int cy) const {
    return static_cast<std::size_t>(cx) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(cy);
  }
  // The entry under the cell (cx, cy), or nullptr outside the window.
  Entry* at(int cx, int cy);
  // The parts of painted(): forgetting the entries a paint at (x, y), corner in cell (cx, cy),
  // overlaps above and below it in its own column, and in the columns on either side.
  void forget_in_column(int cx, int cy, int y);
  void forget_beside(int cx, int cy, int x, int y, bool on_column);

  const fw::Surface* window_ = nullptr;
  std::uint64_t window_stamp_ = 0;
  int width_ = 0, height_ = 0, pitch_w_ = 0, pitch_h_ = 0, columns_ = 0, rows_ = 0;
  std::uint64_t source_stamps_[kSlots] = {};
  Corner corners_[kSlots];
  std::vector<Entry> entries_;
  // Per cell column: whether an entry there may start off the column's left edge. Paints on
  // whole columns overlap only such entries of the neighbouring columns.
  std::vector<std::uint8_t> off_column_;
  bool skipping_ = true;
};

inline bool PaintCache::Column::shows(int cy, int dx, int dy, PaintKey key) const {
  if (key == 0 || cy >= rows_) return false;
  // Corners within a cell are under the pitch limit; the entry is compared as one word.
  const Entry want{key, static_cast<std::uint16_t>(dx), static_cast<std::uint16_t>(dy)};
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, &entries_[cy], sizeof a);
  std::memcpy(&b, &want, sizeof b);
  return a == b;
}

// The frame step's cache of the rain window.
extern PaintCache paint_cache;

}  // namespace rain
