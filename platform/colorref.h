// The Win32 colour, COLORREF (0x00BBGGRR), and the surfaces' pixels (0x00RRGGBB): the same
// three bytes with red and blue trading places, so one swap converts either way.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint32_t colorref_to_pixel(std::uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr std::uint32_t pixel_to_colorref(std::uint32_t p) { return colorref_to_pixel(p); }

}  // namespace platform
