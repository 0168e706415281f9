// The picture of the Windows installer's welcome and finish pages: columns of the small glyph
// sheet's figure in the rain's five shades of the default glyph colour, on black, at the
// 164 x 314 pixels those pages show.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

inline constexpr int kWelcomeWidth = 164;
inline constexpr int kWelcomeHeight = 314;

// The pixels (0x00RRGGBB), row by row from the top.
std::vector<std::uint32_t> welcome_picture();

// The same as a 24-bit Windows bitmap file (BITMAPFILEHEADER, BITMAPINFOHEADER, rows from the
// bottom), the form the installer tool takes.
std::vector<std::uint8_t> welcome_bitmap_file();

}  // namespace tools
