// Draws the icon from the small glyph sheet's figure and lays it out as an .ico file.
#include "res/program_icon.h"

#include <algorithm>
#include <iterator>

#include "res/glyph_sheets.h"
#include "res/sheet_geometry.h"

namespace res {
namespace {

constexpr std::uint32_t kFigure = 0xD8FFE7;  // the head shade of the default glyph colour
constexpr std::uint32_t kGlow = 0x005E25;    // its outer glow ring
constexpr std::uint32_t kBackground = 0x000000;

// The figure is 5 x 6 squares; the small sheet draws one square as 2 x 2 pixels from the
// cell's (3, 2), the first cell starting at (18, 18).
bool figure_square(int bx, int by) {
  if (bx < 0 || by < 0 || bx > 4 || by > 5) return false;
  return sheet_pixel_lit(true, sheet::kOrigin + 3 + 2 * bx, sheet::kOrigin + 2 + 2 * by);
}

bool figure_pixel(int size, int x, int y) {
  const int square = size / 8;  // 4 pixels at 32, 2 at 16
  const int left = (size - 5 * square) / 2, top = (size - 6 * square) / 2;
  if (x < left || y < top) return false;
  return figure_square((x - left) / square, (y - top) / square);
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFFu);
  put16(b, v >> 16);
}

std::uint32_t image_bytes(int size) {
  const auto n = static_cast<std::uint32_t>(size);
  const std::uint32_t mask_stride = (n + 31) / 32 * 4;
  return 40 + n * n * 4 + mask_stride * n;
}

void put_image(std::vector<std::uint8_t>& b, int size) {
  const auto n = static_cast<std::uint32_t>(size);
  put32(b, 40);
  put32(b, n);
  put32(b, 2 * n);  // colour and mask, stacked
  put16(b, 1);
  put16(b, 32);
  put32(b, 0);
  put32(b, image_bytes(size) - 40);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  for (int y = size - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < size; ++x) {
      const std::uint32_t rgb = program_icon_pixel(size, x, y);
      b.push_back(static_cast<std::uint8_t>(rgb));        // blue
      b.push_back(static_cast<std::uint8_t>(rgb >> 8));   // green
      b.push_back(static_cast<std::uint8_t>(rgb >> 16));  // red
      b.push_back(0xFF);                                  // opaque
    }
  }
  const std::size_t mask_stride = (std::size_t{n} + 31) / 32 * 4;
  b.insert(b.end(), mask_stride * n, 0);  // every pixel shows its colour
}

}  // namespace

std::uint32_t program_icon_pixel(int size, int x, int y) {
  if (figure_pixel(size, x, y)) return kFigure;
  // One pixel of glow up to 32 x 32; wider on the large theme icons, where one would vanish.
  const int glow = std::max(1, size / 32);
  for (int dy = -glow; dy <= glow; ++dy)
    for (int dx = -glow; dx <= glow; ++dx)
      if (figure_pixel(size, x + dx, y + dy)) return kGlow;
  return kBackground;
}

std::vector<std::uint8_t> program_icon_file() {
  std::vector<std::uint8_t> b;
  constexpr auto count = static_cast<std::uint32_t>(std::size(kIconSizes));
  put16(b, 0);
  put16(b, 1);  // an icon
  put16(b, count);
  std::uint32_t offset = 6 + 16 * count;
  for (const int size : kIconSizes) {
    b.push_back(static_cast<std::uint8_t>(size));
    b.push_back(static_cast<std::uint8_t>(size));
    b.push_back(0);  // no palette
    b.push_back(0);
    put16(b, 1);   // planes
    put16(b, 32);  // bits per pixel
    put32(b, image_bytes(size));
    put32(b, offset);
    offset += image_bytes(size);
  }
  for (const int size : kIconSizes) put_image(b, size);
  return b;
}

}  // namespace res
