// The two glyph sheets: 15 x 10 copies of one stick figure on a 20-pixel grid, as 1-bit bitmaps.
#pragma once

#include <array>
#include <cstdint>

#include "res/sheet_geometry.h"

namespace res {

inline constexpr int kSheetWidth = sheet::kWidth;
inline constexpr int kSheetHeight = sheet::kHeight;
inline constexpr int kSheetStride = 44;                                           // bytes per stored row
inline constexpr std::size_t kSheetBytes = 40 + 8 + kSheetStride * kSheetHeight;  // 11048

using SheetBytes = std::array<std::uint8_t, kSheetBytes>;

const SheetBytes& small_sheet();  // resource 125: 10 x 12 figures
const SheetBytes& large_sheet();  // resource 128: 15 x 18 figures

// Whether sheet pixel (x, y) is lit, from the base pattern and the placement rules.
bool sheet_pixel_lit(bool small, int x, int y);

}  // namespace res
