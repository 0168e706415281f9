// Builds both glyph sheets from the figure's base pattern, at compile time.
#include "res/glyph_sheets.h"

#include "res/sheet_geometry.h"

namespace res {
namespace {

// 5 x 6 base squares of the figure, top row first: head, arms, body, hips, legs, legs.
constexpr const char* kBasePattern[6] = {"..#..", "#####", "..#..", ".###.", ".#.#.", ".#.#."};

struct Placement {
  int square;    // pixels per base square side
  int origin_x;  // cell-relative x of base column 0
  int origin_y;  // cell-relative y of base row 0
};
constexpr Placement kSmall{2, 3, 2};
constexpr Placement kLarge{3, 2, 0};

constexpr bool lit(const Placement& p, int x, int y) {
  using namespace sheet;
  if (x < kOrigin || y < kOrigin || x >= kOrigin + kColumns * kPitch || y >= kOrigin + kRows * kPitch) return false;
  const int cx = (x - kOrigin) % kPitch - p.origin_x;
  const int cy = (y - kOrigin) % kPitch - p.origin_y;
  if (cx < 0 || cy < 0) return false;
  const int bx = cx / p.square, by = cy / p.square;
  if (bx > 4 || by > 5) return false;
  return kBasePattern[by][bx] == '#';
}

constexpr void put32(SheetBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr SheetBytes build(const Placement& p) {
  SheetBytes b{};
  put32(b, 0, 40);            // header size
  put32(b, 4, kSheetWidth);   // width
  put32(b, 8, kSheetHeight);  // height: bottom row stored first
  b[12] = 1;                  // planes
  b[14] = 1;                  // bits per pixel
  put32(b, 16, 0);            // no compression
  put32(b, 20, kSheetStride * kSheetHeight);
  put32(b, 24, 2834);  // 72 dpi
  put32(b, 28, 2834);
  put32(b, 32, 2);  // colours used
  put32(b, 36, 2);  // colours important
  // Colour 0 black (already zero), colour 1 white.
  b[44] = 255;
  b[45] = 255;
  b[46] = 255;
  for (int y = 0; y < kSheetHeight; ++y) {
    const std::size_t row =
        48 + static_cast<std::size_t>(kSheetStride) * static_cast<std::size_t>(kSheetHeight - 1 - y);
    for (int x = 0; x < kSheetWidth; ++x)
      if (lit(p, x, y)) b[row + static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return b;
}

constexpr SheetBytes kSmallBytes = build(kSmall);
constexpr SheetBytes kLargeBytes = build(kLarge);

}  // namespace

const SheetBytes& small_sheet() { return kSmallBytes; }
const SheetBytes& large_sheet() { return kLargeBytes; }

bool sheet_pixel_lit(bool small, int x, int y) { return lit(small ? kSmall : kLarge, x, y); }

}  // namespace res
