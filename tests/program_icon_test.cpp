// The program icon: the committed .ico is what the drawing code makes, its directory agrees
// with its images, and each image shows the glyph figure with an unbroken glow on black.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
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

TEST(ProgramIcon, DirectoryDescribesEachImage) {
  const auto b = res::program_icon_file();
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(le16(b, 0), 0u);
  EXPECT_EQ(le16(b, 2), 1u) << "an icon, not a cursor";
  const std::uint32_t count = le16(b, 4);
  ASSERT_EQ(count, std::size(res::kIconSizes));
  std::size_t expected_offset = 6 + 16 * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    const int size = res::kIconSizes[i];
    SCOPED_TRACE(size);
    EXPECT_EQ(b[e], size);
    EXPECT_EQ(b[e + 1], size);
    EXPECT_EQ(le16(b, e + 6), 32u);
    const std::uint32_t bytes = le32(b, e + 8), offset = le32(b, e + 12);
    EXPECT_EQ(offset, expected_offset) << "images follow each other without gaps";
    ASSERT_LE(offset + bytes, b.size());
    // The image: an info header of twice the height (colour and mask), 32-bit, then the pixels
    // and a 1-bit mask with rows padded to four bytes.
    EXPECT_EQ(le32(b, offset), 40u);
    EXPECT_EQ(le32(b, offset + 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(le32(b, offset + 8), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(le16(b, offset + 14), 32u);
    const std::uint32_t mask_stride = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
    EXPECT_EQ(bytes,
              40u + 4u * static_cast<std::uint32_t>(size * size) + mask_stride * static_cast<std::uint32_t>(size));
    // Stored bottom row first: the first stored pixel is the bottom-left one.
    const std::size_t first = offset + 40;
    const std::uint32_t stored = b[first] | (b[first + 1] << 8) | (b[first + 2] << 16);
    EXPECT_EQ(stored, res::program_icon_pixel(size, 0, size - 1));
    EXPECT_EQ(b[first + 3], 0xFF) << "opaque";
    expected_offset = offset + bytes;
  }
  EXPECT_EQ(expected_offset, b.size());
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
