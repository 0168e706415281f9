// The pieces of one strip rendering: the scan of the sheet into its lit pixels and the
// offsets by which the glow rings spread around each lit pixel.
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
// Pixels in a sheet (and in a strip).
inline constexpr std::size_t kPaintGridSize = std::size_t{kStripWidth} * kStripHeight;

// Belongs to one rendering call only.
struct StripScratch {
  std::vector<SheetPoint> lit_points;
};

// Lists the sheet's lit pixels, column by column. Once the list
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
