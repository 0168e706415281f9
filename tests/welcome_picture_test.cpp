// The installer's welcome picture: a 164 x 314 24-bit BMP as the installer tool reads it, whose
// pixels are the rain's own colours, in every shade, mostly background.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "settings/saver_settings.h"
#include "tests/support/strip_palette.h"
#include "tools/welcome_picture.h"

namespace {

// Builds the value from its highest byte down, so the byte at `at` ends up lowest: bytes 3A 01
// give 0x013A, which is 314. The caller must keep at + bytes within b.
std::uint32_t little(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

TEST(WelcomePicture, IsATwentyFourBitBitmapOfThePagesSize) {
  const auto file = tools::welcome_bitmap_file();
  // 164 pixels of 3 bytes make 492 bytes a row, already a multiple of 4: no padding.
  const std::size_t expected_size = 14 + 40 + 492 * 314;
  // An assertion, not an expectation: the header reads below index the file unchecked, so a wrong
  // size has to end the test here.
  ASSERT_EQ(file.size(), expected_size);
  struct Field {
    const char* what;
    std::size_t at;
    int bytes;
    std::uint32_t value;
  };
  // In the signature the shift binds before the or, giving 0x4D42, the value little() makes of the
  // bytes B, M.
  const Field fields[] = {
      {"signature", 0, 2, 'B' | 'M' << 8},
      {"file size", 2, 4, expected_size},
      {"pixel offset", 10, 4, 54},
      {"header size", 14, 4, 40},
      {"width", 18, 4, 164},
      {"height, bottom-up", 22, 4, 314},
      {"planes", 26, 2, 1},
      {"bits per pixel", 28, 2, 24},
      {"uncompressed", 30, 4, 0},
      {"image size", 34, 4, 492 * 314},
  };
  for (const Field& f : fields) EXPECT_EQ(little(file, f.at, f.bytes), f.value) << f.what;
}

TEST(WelcomePicture, RowsRunFromTheBottomInBlueGreenRed) {
  const auto file = tools::welcome_bitmap_file();
  const auto pixels = tools::welcome_picture();
  ASSERT_EQ(pixels.size(), 164u * 314u);
  const struct { int x, y; } points[] = {{0, 0}, {163, 0}, {0, 313}, {163, 313}, {80, 150}};
  for (const auto& p : points) {
    // The picture's rows run from the top, the file's from the bottom: y = 313 starts at byte 54,
    // right after the headers, and y = 0 at 54 + 313 * 492 = 154050.
    const std::size_t at = 54 + static_cast<std::size_t>(313 - p.y) * 492 + static_cast<std::size_t>(p.x) * 3;
    const std::uint32_t rgb = file[at + 2] << 16 | file[at + 1] << 8 | file[at];
    EXPECT_EQ(rgb, pixels[static_cast<std::size_t>(p.y) * 164 + static_cast<std::size_t>(p.x)]) << p.x << "," << p.y;
  }
  // Every lit pixel went into the file where it belongs.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::size_t x = i % 164, y = i / 164, at = 54 + (313 - y) * 492 + x * 3;
    // Stops at the first mismatch, as a shifted row would otherwise report thousands.
    ASSERT_EQ(static_cast<std::uint32_t>(file[at + 2] << 16 | file[at + 1] << 8 | file[at]), pixels[i]) << i;
  }
}

TEST(WelcomePicture, HoldsOnlyTheRainsColoursAndAllFiveShades) {
  saver_settings.lines_color = 0x0064FF00;  // the default glyph colour: green 255, blue 100
  const auto palette = strip_palette(0);
  std::set<std::uint32_t> shades;
  for (double f : {0.5, 0.65, 0.8, 1.0, 1.85}) shades.insert(fw::to_pixel(scale_color(f, saver_settings.lines_color)));
  std::set<std::uint32_t> used;
  long background = 0;
  const auto pixels = tools::welcome_picture();
  for (std::uint32_t p : pixels) {
    // Checks that no foreign colour appears; the loop over shades below checks the converse, that
    // none is missing.
    ASSERT_TRUE(palette.count(p)) << std::hex << p;
    used.insert(p);
    // Background is pixel value 0, and the comparison adds 1 for each.
    background += p == 0;
  }
  for (std::uint32_t s : shades) EXPECT_TRUE(used.count(s)) << std::hex << s;
  // Strictly more than 25748 of the 51496 pixels; an empty picture fails here too, as 0 is not
  // above 0.
  EXPECT_GT(background, static_cast<long>(pixels.size()) / 2);
  EXPECT_LT(background, static_cast<long>(pixels.size()));
}

}  // namespace
