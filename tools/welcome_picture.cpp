// Draws the installer's picture from the glyph sheet and the rain's colour ramp: a fixed
// scatter of columns, each a head in the brightest shade over a trail that fades to the darkest.
#include "tools/welcome_picture.h"

#include "framework/cdc.h"
#include "glyphs/colour_ramp.h"
#include "res/glyph_sheets.h"
#include "res/sheet_geometry.h"
#include "settings/settings_table.h"

namespace tools {
namespace {

constexpr int kCell = 14;  // the small glyphs' cell
constexpr int kColumns = kWelcomeWidth / kCell;
constexpr int kRows = kWelcomeHeight / kCell + 1;
constexpr int kLeft = (kWelcomeWidth - kColumns * kCell) / 2;

// Where each column's head is and how long its trail, from a fixed little generator: the
// picture is the same in every build.
struct Column {
  int head;
  int length;
};

std::vector<Column> columns() {
  std::uint32_t state = 20261224u;
  auto next = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(n));
  };
  std::vector<Column> c;
  c.reserve(kColumns);
  for (int i = 0; i < kColumns; ++i) c.push_back({2 + next(kRows + 4), 4 + next(14)});
  return c;
}

// The shade of a glyph `behind` cells above its column's head: 4 at the head, then 3 to 0.
int shade_behind(int behind, int length) {
  if (behind == 0) return 4;
  return 3 - 4 * behind / (length + 1);
}

}  // namespace

std::vector<std::uint32_t> welcome_picture() {
  const COLORREF glyph_colour = static_cast<COLORREF>(find_setting("lines_color")->default_value);
  std::uint32_t shades[5];
  for (int k = 0; k < 5; ++k) shades[k] = fw::to_pixel(scale_color(shade_factors[k], glyph_colour));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWelcomeWidth) * kWelcomeHeight, 0);
  const auto list = columns();
  for (int c = 0; c < kColumns; ++c) {
    for (int behind = 0; behind < list[c].length; ++behind) {
      const int row = list[c].head - behind;
      if (row < 0 || row >= kRows) continue;
      const std::uint32_t colour = shades[shade_behind(behind, list[c].length)];
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
          const int px = kLeft + c * kCell + x, py = row * kCell + y;
          if (py >= kWelcomeHeight || !res::sheet_pixel_lit(true, sheet::kOrigin + x, sheet::kOrigin + y)) continue;
          pixels[static_cast<std::size_t>(py) * kWelcomeWidth + static_cast<std::size_t>(px)] = colour;
        }
    }
  }
  return pixels;
}

std::vector<std::uint8_t> welcome_bitmap_file() {
  const std::uint32_t stride = (kWelcomeWidth * 3 + 3) / 4 * 4;
  const std::uint32_t image = stride * kWelcomeHeight, offset = 14 + 40;
  std::vector<std::uint8_t> b;
  auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put('B' | ('M' << 8), 2);
  put(offset + image, 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(kWelcomeWidth, 4);
  put(kWelcomeHeight, 4);  // positive: the bottom row first
  put(1, 2);
  put(24, 2);
  put(0, 4);  // BI_RGB
  put(image, 4);
  put(2835, 4);  // 72 dots per inch
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  const auto pixels = welcome_picture();
  for (int y = kWelcomeHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWelcomeWidth; ++x) put(pixels[static_cast<std::size_t>(y) * kWelcomeWidth + x], 3);
    for (std::uint32_t pad = kWelcomeWidth * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace tools
