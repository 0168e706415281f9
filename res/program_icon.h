// The program icon: the glyph sheet's stick figure in the head shade with a glow, on black,
// at 32 x 32 and 16 x 16 pixels. res/veltrane.ico holds these bytes for the resource compiler;
// the Linux desktop icons are the same drawing at the icon theme's sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace res {

inline constexpr int kIconSizes[] = {32, 16};
// The sizes installed into the hicolor icon theme on Linux.
inline constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The .ico file: the directory, then one 32-bit image (colour and mask) per size.
std::vector<std::uint8_t> program_icon_file();

// The colour (0x00RRGGBB) of icon pixel (x, y), top row first, at any size from 16 up.
std::uint32_t program_icon_pixel(int size, int x, int y);

}  // namespace res
