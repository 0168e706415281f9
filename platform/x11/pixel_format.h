// A surface pixel (0x00RRGGBB) in the pixel format of a TrueColor visual whose colour masks
// are not the surface's own (a 16-bit or 30-bit display): each channel scaled to its mask.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace platform::x11 {

struct ColourMasks {
  unsigned long red, green, blue;
};

// Whether the masks are the surface's own layout: the pixels go out as they are.
constexpr bool is_surface_layout(const ColourMasks& m) {
  return m.red == 0xFF0000 && m.green == 0xFF00 && m.blue == 0xFF;
}

// Whether every mask is one unbroken run of bits, as a TrueColor visual has them.
constexpr bool usable(const ColourMasks& m) {
  for (const unsigned long mask : {m.red, m.green, m.blue}) {
    if (mask == 0) return false;
    const unsigned long low = mask & (~mask + 1);  // the lowest bit set
    if (((mask + low) & mask) != 0) return false;  // a gap in the run
  }
  return true;
}

// An 8-bit channel in the mask: rounded to the mask's width, put at its place.
constexpr unsigned long scale_channel(unsigned channel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;  // all ones, the width of the mask
  return ((channel * top + 127) / 255) << shift;
}

constexpr unsigned long visual_pixel(std::uint32_t rgb, const ColourMasks& m) {
  return scale_channel((rgb >> 16) & 0xFFu, m.red) | scale_channel((rgb >> 8) & 0xFFu, m.green) |
         scale_channel(rgb & 0xFFu, m.blue);
}

}  // namespace platform::x11
