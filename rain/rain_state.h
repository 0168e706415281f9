// The column table and the per-frame occupancy map of the rain.
#pragma once

#include <cstdint>

struct GlyphCell {
  std::int32_t col;
  std::int32_t row;
  std::int32_t bold;
};

inline constexpr int kColumnSlots = 400;
inline constexpr int kCellSlots = 1200;

struct RainColumn {
  std::int32_t length;
  std::int32_t rotation;
  GlyphCell cells[kCellSlots];
  double speed;
  double head_y;
  double grid_y;
  double row_y;
  double x;
};

inline constexpr int kMapColumns = 600;
inline constexpr int kMapRows = 1000;

extern RainColumn rain_columns[kColumnSlots];
// Flag of screen cell (cx, cy) at index cy + 1000 * cx.
extern std::uint8_t occupancy_map[kMapColumns * kMapRows];
