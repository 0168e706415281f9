// The program icon: the committed .ico is what the drawing code makes, the file follows the
// icon format and holds the drawing at each size, and each image shows the glyph figure with
// an unbroken glow on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "res/glyph_sheets.h"
#include "res/program_icon.h"
#include "tests/support/expected_facts.h"

namespace {

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

constexpr std::uint32_t kFigure = expected::default_head_pixel, kGlow = 0x005E25, kBlack = 0;

TEST(ProgramIcon, CommittedFileIsWhatTheCodeDraws) {
  std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/res/veltrane.ico", std::ios::binary);
  ASSERT_TRUE(in) << "res/veltrane.ico is missing";
  const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(committed, res::program_icon_file()) << "regenerate it: veltrane-write-icon res/veltrane.ico";
}

// The .ico file format: a directory (reserved 0, type 1, a count), 16-byte entries (width and
// height, 0 meaning 256; colour count 0 for true colour; reserved 0; planes; bits a pixel; the
// image's length and offset), each image a DIB: a 40-byte info header of twice the height
// (colour rows, then the 1-bit mask rows), no colour table at 32 bits, rows of four-byte
// multiples stored bottom row first, blue, green, red, alpha.
struct IconEntry {
  int width, height, bits;
  std::size_t length, offset;
};

std::vector<IconEntry> read_directory(const std::vector<std::uint8_t>& b) {
  std::vector<IconEntry> entries;
  EXPECT_GE(b.size(), 6u);
  if (b.size() < 6) return entries;
  EXPECT_EQ(le16(b, 0), 0u) << "reserved";
  EXPECT_EQ(le16(b, 2), 1u) << "an icon, not a cursor";
  const std::size_t count = le16(b, 4);
  EXPECT_GE(count, 1u);
  EXPECT_GE(b.size(), 6 + 16 * count);
  if (b.size() < 6 + 16 * count) return entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    SCOPED_TRACE(i);
    EXPECT_EQ(b[e + 2], 0) << "no palette at true colour";
    EXPECT_EQ(b[e + 3], 0) << "reserved";
    EXPECT_LE(le16(b, e + 4), 1u) << "planes";
    entries.push_back(IconEntry{b[e] == 0 ? 256 : b[e], b[e + 1] == 0 ? 256 : b[e + 1],
                                static_cast<int>(le16(b, e + 6)), le32(b, e + 8), le32(b, e + 12)});
  }
  return entries;
}

TEST(ProgramIcon, FileFollowsTheIconFormatAndHoldsTheDrawing) {
  const auto b = res::program_icon_file();
  const std::vector<IconEntry> entries = read_directory(b);
  ASSERT_FALSE(entries.empty());
  std::set<int> sizes;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // where each image lies
  for (const IconEntry& e : entries) {
    SCOPED_TRACE(e.width);
    EXPECT_EQ(e.width, e.height) << "square";
    EXPECT_TRUE(sizes.insert(e.width).second) << "one image a size";
    EXPECT_EQ(e.bits, 32);
    ASSERT_GE(e.offset, 6 + 16 * entries.size()) << "after the directory";
    ASSERT_LE(e.offset + e.length, b.size()) << "inside the file";
    for (const auto& [from, to] : spans) EXPECT_TRUE(e.offset >= to || e.offset + e.length <= from) << "overlaps";
    spans.emplace_back(e.offset, e.offset + e.length);

    // The image where the entry points, described by its own header.
    const std::size_t at = e.offset;
    ASSERT_GE(e.length, 40u);
    EXPECT_EQ(le32(b, at), 40u);
    EXPECT_EQ(le32(b, at + 4), static_cast<std::uint32_t>(e.width));
    EXPECT_EQ(le32(b, at + 8), static_cast<std::uint32_t>(2 * e.height)) << "colour and mask";
    EXPECT_EQ(le16(b, at + 12), 1u) << "planes";
    EXPECT_EQ(le16(b, at + 14), static_cast<std::uint32_t>(e.bits));
    EXPECT_EQ(le32(b, at + 16), 0u) << "uncompressed";
    const std::size_t colour_row = static_cast<std::size_t>(e.width) * 4;
    const std::size_t mask_row = (static_cast<std::size_t>(e.width) + 31) / 32 * 4;
    ASSERT_EQ(e.length, 40 + (colour_row + mask_row) * static_cast<std::size_t>(e.height)) << "the length it needs";

    // Every pixel as the drawing has it, opaque, with a mask that hides nothing.
    int wrong = 0;
    for (int row = 0; row < e.height; ++row) {
      const int y = e.height - 1 - row;  // bottom row first
      for (int x = 0; x < e.width; ++x) {
        const std::size_t p = at + 40 + static_cast<std::size_t>(row) * colour_row + static_cast<std::size_t>(x) * 4;
        const std::uint32_t rgb = (b[p + 2] << 16) | (b[p + 1] << 8) | b[p];
        wrong += rgb != res::program_icon_pixel(e.width, x, y) || b[p + 3] != 0xFF;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the drawing";
    const std::size_t mask = at + 40 + colour_row * static_cast<std::size_t>(e.height);
    EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(mask),
                            b.begin() + static_cast<std::ptrdiff_t>(e.offset + e.length),
                            [](std::uint8_t v) { return v == 0; }))
        << "the mask hides a pixel";
  }
  // What Windows shows of a screen saver: the large and the small icon.
  EXPECT_EQ(sizes, (std::set<int>{16, 32}));
}

TEST(ProgramIcon, EachSizeShowsTheFigureWithAClosedGlow) {
  // The figure's squares, counted from the glyph sheet: every lit 2 x 2 block of a cell.
  int squares = 0;
  for (int by = 0; by < 6; ++by)
    for (int bx = 0; bx < 5; ++bx) squares += res::sheet_pixel_lit(true, 18 + 3 + 2 * bx, 18 + 2 + 2 * by) ? 1 : 0;
  ASSERT_GT(squares, 0);
  std::vector<int> sizes(std::begin(res::kIconSizes), std::end(res::kIconSizes));
  sizes.insert(sizes.end(), std::begin(res::kThemeIconSizes), std::end(res::kThemeIconSizes));
  for (const int size : sizes) {
    SCOPED_TRACE(size);
    const int square = size / 8;
    int figure = 0;
    int min_x = size, max_x = -1;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint32_t p = res::program_icon_pixel(size, x, y);
        ASSERT_TRUE(p == kFigure || p == kGlow || p == kBlack) << x << "," << y << " " << std::hex << p;
        if (p != kFigure) continue;
        ++figure;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        // No figure pixel touches the background: the glow closes around it.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            ASSERT_TRUE(x + dx >= 0 && y + dy >= 0 && x + dx < size && y + dy < size) << "figure at the edge";
            EXPECT_NE(res::program_icon_pixel(size, x + dx, y + dy), kBlack) << x + dx << "," << y + dy;
          }
      }
    }
    EXPECT_EQ(figure, squares * square * square);
    // Centred across, to the pixel when the margin left and right can be split evenly.
    const int uneven = (size - 5 * square) % 2;
    EXPECT_LE(std::abs(min_x + max_x + 1 - size), uneven) << "centred across";
  }
}

}  // namespace
