// The pieces of one strip rendering: the scan of the sheet into its lit pixels, the paint
// grid, and the offsets by which the glow rings spread around each lit pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/afx.h"
#include "glyphs/strip_preparation.h"

struct SheetPoint {
  std::int16_t x;
  std::int16_t y;
};

// Room in the lit-pixel list; reaching it ends the program.
inline constexpr std::size_t kLitPointCapacity = 108000;
inline constexpr std::size_t kPaintGridSize = std::size_t{kStripWidth} * kStripHeight;
// No colour has bits 24..31 set, so this never clashes with one.
inline constexpr std::uint32_t kNothingPainted = 0xFFFFFFFFu;

constexpr std::size_t paint_grid_index(int x, int y) {
  return static_cast<std::size_t>(kStripHeight) * static_cast<std::size_t>(x) + static_cast<std::size_t>(y);
}

// Belongs to one rendering call only.
struct StripScratch {
  std::vector<SheetPoint> lit_points;
  std::vector<std::uint32_t> paint_grid;  // colours by paint_grid_index, or kNothingPainted
};

// Clears the paint grid and lists the sheet's lit pixels, column by column. Once the list
// holds `capacity` points it shows "Critical table size error" and ends the process (status 1).
void scan_sheet(const CDC& sheet, StripScratch& scratch, std::size_t capacity);

struct SpreadOffset {
  int dx;
  int dy;
  bool operator==(const SpreadOffset&) const = default;
};

struct RingOffsets {
  int count = 0;  // 1 for ring 0, else 12
  std::array<SpreadOffset, 12> at{};
};

// Ring k of the glow: 12 directions at n * 30 degrees from +x toward +y (down), each offset
// rounded down; ring 0 is the lit pixel itself.
RingOffsets spread_offsets(double k);
