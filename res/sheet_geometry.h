// The layout of a glyph sheet, which the glyph strips and the frame step share: 15 x 10
// glyph cells on a 20-pixel grid whose first cell starts at (18, 18), in 340 x 250 pixels.
#pragma once

namespace sheet {
inline constexpr int kWidth = 340;
inline constexpr int kHeight = 250;
inline constexpr int kOrigin = 18;  // x and y of the first cell's corner
inline constexpr int kPitch = 20;   // from one cell to the next, across and down
inline constexpr int kColumns = 15;
inline constexpr int kRows = 10;
}  // namespace sheet
