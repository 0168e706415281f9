// The two glyph sheets as stored: the bitmap header, the palette, and the pixels read
// straight from the stored rows, checked against the figure's base pattern and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/afx.h"
#include "platform/headless/headless_backend.h"
#include "res/glyph_sheets.h"
#include "res/resources.h"

namespace {

struct SheetCase {
  const char* name;
  const res::SheetBytes& bytes;
  int resource_id;
  int square;                          // pixels per base square
  int origin_x, origin_y;              // cell-relative position of base square (0, 0)
  int box_x0, box_x1, box_y0, box_y1;  // figure box within a cell
  int lit_per_cell;
  int lit_per_sheet;
  int area_x0, area_x1, area_y0, area_y1;  // lit area of the sheet
};

const SheetCase kSheets[] = {
    {"small", res::small_sheet(), 125, 2, 3, 2, 3, 12, 2, 13, 56, 8400, 21, 310, 20, 211},
    {"large", res::large_sheet(), 128, 3, 2, 0, 2, 16, 0, 17, 126, 18900, 20, 314, 18, 215},
};

// Head, arms, body, hips and two rows of legs.
const char* const kBasePattern[6] = {"..#..", "#####", "..#..", ".###.", ".#.#.", ".#.#."};

std::uint32_t le32(const res::SheetBytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const res::SheetBytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Pixel (x, y) of the stored image, top row y = 0; the rows are stored bottom row first.
bool stored_lit(const res::SheetBytes& b, int x, int y) {
  const std::size_t row = 48 + 44 * static_cast<std::size_t>(249 - y);
  return (b[row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1u;
}

// What the base pattern puts at cell-relative pixel (cx, cy).
bool pattern_lit(const SheetCase& s, int cx, int cy) {
  const int px = cx - s.origin_x, py = cy - s.origin_y;
  if (px < 0 || py < 0 || px >= 5 * s.square || py >= 6 * s.square) return false;
  return kBasePattern[py / s.square][px / s.square] == '#';
}

TEST(GlyphSheets, HeaderAndPaletteAreTheStoredFormat) {
  for (const SheetCase& s : kSheets) {
    SCOPED_TRACE(s.name);
    const res::SheetBytes& b = s.bytes;
    ASSERT_EQ(b.size(), 11048u);
    const struct {
      std::size_t at;
      std::uint32_t value;
      int size;
    } fields[] = {{0, 40, 4},     {4, 340, 4},   {8, 250, 4},   {12, 1, 2}, {14, 1, 2}, {16, 0, 4},
                  {20, 11000, 4}, {24, 2834, 4}, {28, 2834, 4}, {32, 2, 4}, {36, 2, 4}};
    for (const auto& f : fields)
      EXPECT_EQ(f.size == 4 ? le32(b, f.at) : le16(b, f.at), f.value) << "field at offset " << f.at;
    const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(b.data() + 40, palette, 8), 0);
  }
}

TEST(GlyphSheets, PaddingBitsAfterTheLastPixelAreZero) {
  for (const SheetCase& s : kSheets) {
    SCOPED_TRACE(s.name);
    for (int y = 0; y < 250; ++y) {
      const std::size_t row = 48 + 44 * static_cast<std::size_t>(y);
      EXPECT_EQ(s.bytes[row + 42] & 0x0F, 0) << "stored row " << y;  // bits of x 340..343
      EXPECT_EQ(s.bytes[row + 43], 0) << "stored row " << y;
    }
  }
}

// Outside the 15 x 10 cells (the margins) nothing may be lit.
TEST(GlyphSheets, EveryCellHoldsTheFigureAndNothingElseIsLit) {
  for (const SheetCase& s : kSheets) {
    SCOPED_TRACE(s.name);
    int lit = 0;
    int x0 = 340, x1 = -1, y0 = 250, y1 = -1;
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 340; ++x) {
        const bool in_grid = x >= 18 && x < 318 && y >= 18 && y < 218;
        const bool expected = in_grid && pattern_lit(s, (x - 18) % 20, (y - 18) % 20);
        ASSERT_EQ(stored_lit(s.bytes, x, y), expected) << "pixel " << x << "," << y;
        if (!expected) continue;
        ++lit;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    EXPECT_EQ(lit, s.lit_per_sheet);
    EXPECT_EQ(x0, s.area_x0);
    EXPECT_EQ(x1, s.area_x1);
    EXPECT_EQ(y0, s.area_y0);
    EXPECT_EQ(y1, s.area_y1);
  }
}

TEST(GlyphSheets, CellsAreIdenticalAndTheFigureFillsItsBox) {
  for (const SheetCase& s : kSheets) {
    SCOPED_TRACE(s.name);
    int lit = 0;
    int x0 = 20, x1 = -1, y0 = 20, y1 = -1;
    for (int cy = 0; cy < 20; ++cy)
      for (int cx = 0; cx < 20; ++cx) {
        const bool first = stored_lit(s.bytes, 18 + cx, 18 + cy);
        for (int row = 0; row < 10; ++row)
          for (int col = 0; col < 15; ++col)
            ASSERT_EQ(stored_lit(s.bytes, 18 + 20 * col + cx, 18 + 20 * row + cy), first)
                << "cell " << col << "," << row << " at " << cx << "," << cy;
        if (!first) continue;
        ++lit;
        x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
      }
    EXPECT_EQ(lit, s.lit_per_cell);
    EXPECT_EQ(x0, s.box_x0);
    EXPECT_EQ(x1, s.box_x1);
    EXPECT_EQ(y0, s.box_y0);
    EXPECT_EQ(y1, s.box_y1);
  }
}

// The small figure of one cell, drawn out: the figure as the saver shows it.
TEST(GlyphSheets, SmallFigureLooksLikeTheStickFigure) {
  const char* const picture[12] = {
      "....##....", "....##....", "##########", "##########", "....##....", "....##....",
      "..######..", "..######..", "..##..##..", "..##..##..", "..##..##..", "..##..##..",
  };
  for (int y = 0; y < 12; ++y) {
    std::string row;
    for (int x = 0; x < 10; ++x) row += stored_lit(res::small_sheet(), 18 + 3 + x, 18 + 2 + y) ? '#' : '.';
    EXPECT_EQ(row, picture[y]) << "row " << y;
  }
}

TEST(GlyphSheets, LoadedThroughTheFrameworkTheyReadBackPixelForPixel) {
  // As the program does at start.
  fw::register_resources(res::program_resources());
  for (const SheetCase& s : kSheets) {
    SCOPED_TRACE(s.name);
    platform::headless().reset();
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(static_cast<UINT>(s.resource_id)));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    ASSERT_EQ(bitmap.surface().width(), 340);
    ASSERT_EQ(bitmap.surface().height(), 250);
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 340; ++x) {
        const COLORREF c = dc.GetPixel(x, y);
        ASSERT_EQ(c, stored_lit(s.bytes, x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
      }
  }
  platform::headless().reset();
}

}  // namespace
