// The column table and the per-frame occupancy map of the rain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/saver_settings.h"

// A byte each (col < 15, row < 10, bold 0 or 1): a column's cells are read every frame, and
// packed they take a quarter of the cache lines and pages they took as ints.
struct GlyphCell {
  GlyphCell() = default;
  // Each value must fit a signed byte.
  constexpr GlyphCell(int c, int r, int b)
      : col(static_cast<std::int8_t>(c)), row(static_cast<std::int8_t>(r)), bold(static_cast<std::int8_t>(b)) {}
  std::int8_t col;
  std::int8_t row;
  std::int8_t bold;
};

inline constexpr int kColumnSlots = lines_cnt_max;  // a slot for each column the settings allow
inline constexpr int kCellSlots = 1200;

// What a frame reads of every column comes first: one cache line and page with its first cells.
struct RainColumn {
  std::int32_t length;
  std::int32_t rotation;
  double speed;
  double head_y;
  double grid_y;
  double row_y;
  double x;
  GlyphCell cells[kCellSlots];
};

inline constexpr int kMapColumns = 600;
inline constexpr int kMapRows = 1000;

// The flags of one frame, flag of screen cell (cx, cy) at index cy + 1000 * cx. A flag is set
// when its byte holds the frame's mark, so a new frame clears them all by taking a new mark
// instead of writing 600 000 bytes; the bytes are wiped only when the marks run out. Bytes 0
// and 1, whoever wrote them, read as clear. Reading through begin()/end() gives 0 or 1.
class OccupancyMap {
 public:
  static constexpr std::size_t kSize = static_cast<std::size_t>(kMapColumns) * kMapRows;

  // Clears every flag.
  void clear() {
    if (mark_ == 255) {
      wipe();
      mark_ = 1;
    }
    ++mark_;
  }
  // Whether flag i was set, and sets it; i < kSize.
  bool test_and_set(std::size_t i) {
    const bool was = bytes_[i] == Mark{mark_};
    bytes_[i] = Mark{mark_};
    return was;
  }
  bool test(std::size_t i) const { return bytes_[i] == Mark{mark_}; }

  // The raw bytes, for wiping: zero bytes are clear flags.
  operator std::uint8_t*() { return reinterpret_cast<std::uint8_t*>(bytes_); }

  class Iterator {
   public:
    Iterator(const OccupancyMap* map, std::size_t i) : map_(map), i_(i) {}
    std::uint8_t operator*() const { return map_->test(i_) ? 1 : 0; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    const OccupancyMap* map_;
    std::size_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, kSize); }

 private:
  // A byte of its own type: the frame step's flag writes then cannot alias, for the compiler,
  // every other value of the step, as writes of plain bytes could.
  enum class Mark : std::uint8_t {};
  // Zeroes the bytes that hold a mark. Only blocks with one are written: the pages no frame
  // reached (most of the map on a screen of large cells) stay unwritten, and not resident.
  void wipe() {
    constexpr std::size_t kBlock = 64;
    static_assert(kSize % kBlock == 0);
    for (std::size_t at = 0; at < kSize; at += kBlock) {
      std::uint64_t words[kBlock / 8];
      std::memcpy(words, bytes_ + at, kBlock);
      std::uint64_t any = 0;
      for (const std::uint64_t w : words) any |= w;
      if (any != 0) std::memset(bytes_ + at, 0, kBlock);
    }
  }
  inline static std::uint8_t mark_ = 2;  // kept outside the bytes: sizeof is the flag count
  Mark bytes_[kSize];
};
static_assert(sizeof(OccupancyMap) == OccupancyMap::kSize);

extern RainColumn rain_columns[kColumnSlots];
extern OccupancyMap occupancy_map;

// Back to the state at process start: every column slot and the occupancy zero, the random
// sequence from seed 0. Tests start each case from here.
void reset_rain_state();
