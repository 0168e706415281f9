// What each cell of the rain window last received from the frame step, so that a paint whose
// pixels are already there can be skipped and the window's damage holds only real changes.
#pragma once

#include <cstdint>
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
  // Whether the w x h rectangle at (x, y) of `window` already shows `key`, taken from `source`
  // (nullptr for a fill). Drops everything it knows when anything changed behind its back.
  bool shows(const fw::Surface& window, int x, int y, int w, int h, PaintKey key, const fw::Surface* source, int slot) {
    if (&window != window_ || window.stamp() != window_stamp_ || w != pitch_w_ || h != pitch_h_ ||
        (source && (slot < 0 || slot >= kSlots || source->stamp() != source_stamps_[slot]))) {
      resync(window, w, h, source, slot);
      return false;  // everything was forgotten
    }
    if (key == 0 || !skipping_ || x < 0 || y < 0) return false;
    const int cx = x / w, cy = y / h;
    if (cx >= columns_ || cy >= rows_) return false;
    const Entry& e = entries_[index(cx, cy)];
    return e.key == key && e.dx == x - cx * w && e.dy == y - cy * h;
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
  // Records the paint just made by the caller (after shows() for the same paint).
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
  static constexpr int kPitchLimit = 65536;  // larger cells are painted every time
  static constexpr int kSlots = 10;
  // What the top-left block of a strip was found to hold, for the strip's stamp and block size.
  struct Corner {
    std::uint64_t stamp = 0;
    int w = 0, h = 0;
    PaintKey key = 0;  // a fill key when the block is one colour, else 0
  };
  static Corner corner_of(const fw::Surface& source, int w, int h);

  void reshape(const fw::Surface& window, int w, int h);
  // After a change elsewhere: takes the new shape and stamps, forgetting every entry.
  void resync(const fw::Surface& window, int w, int h, const fw::Surface* source, int slot);
  // Column by column, as the rain paints.
  std::size_t index(int cx, int cy) const {
    return static_cast<std::size_t>(cx) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(cy);
  }
  // The entry under the cell (cx, cy), or nullptr outside the window.
  Entry* at(int cx, int cy);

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

// The frame step's cache of the rain window.
extern PaintCache paint_cache;

}  // namespace rain
