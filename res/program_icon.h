// The program icon: the glyph sheet's stick figure in the head shade with a glow, on black,
// at 32 x 32 and 16 x 16 pixels. res/veltrane.ico holds these bytes for the resource compiler.
#pragma once

#include <cstdint>
#include <vector>

namespace res {

inline constexpr int kIconSizes[] = {32, 16};

// The .ico file: the directory, then one 32-bit image (colour and mask) per size.
std::vector<std::uint8_t> program_icon_file();

// The colour (0x00RRGGBB) of icon pixel (x, y), top row first, at the given size.
std::uint32_t program_icon_pixel(int size, int x, int y);

}  // namespace res
