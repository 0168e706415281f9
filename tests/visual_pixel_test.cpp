// Surface pixels in the pixel formats of TrueColor displays other than 24-bit RGB: what a
// plain put on such a window sends.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/x11/pixel_format.h"

namespace {

using platform::x11::ColourMasks;

constexpr ColourMasks kRgb565{0xF800, 0x07E0, 0x001F};
constexpr ColourMasks kRgb555{0x7C00, 0x03E0, 0x001F};
constexpr ColourMasks kRgb101010{0x3FF00000, 0x000FFC00, 0x000003FF};
constexpr ColourMasks kBgr888{0x0000FF, 0x00FF00, 0xFF0000};

TEST(VisualPixel, EachChannelIsRoundedToItsMaskAndPutInItsPlace) {
  const struct {
    const char* name;
    ColourMasks masks;
    std::uint32_t rgb;
    unsigned long expected;  // worked out by hand: round(c * (2^bits - 1) / 255) at the mask's shift
  } cases[] = {
      {"565 white", kRgb565, 0xFFFFFF, 0xFFFF},
      {"565 black", kRgb565, 0x000000, 0x0000},
      {"565 head shade 216,255,231 -> 26,63,28", kRgb565, 0xD8FFE7, 0xD7FC},
      {"565 grey 128 -> 16,32,16", kRgb565, 0x808080, 0x8410},
      {"555 red", kRgb555, 0xFF0000, 0x7C00},
      {"555 green", kRgb555, 0x00FF00, 0x03E0},
      {"10-bit magenta", kRgb101010, 0xFF00FF, 0x3FF003FF},
      {"10-bit 1,2,3 -> 4,8,12", kRgb101010, 0x010203, 0x0040200C},
      {"blue first", kBgr888, 0x123456, 0x563412},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::x11::visual_pixel(c.rgb, c.masks), c.expected) << c.name;
}

TEST(VisualPixel, OnlyTheSurfaceLayoutGoesOutUnconverted) {
  EXPECT_TRUE(platform::x11::is_surface_layout(ColourMasks{0xFF0000, 0x00FF00, 0x0000FF}));
  for (const ColourMasks& m : {kRgb565, kRgb555, kRgb101010, kBgr888})
    EXPECT_FALSE(platform::x11::is_surface_layout(m)) << m.red;
}

TEST(VisualPixel, MasksMustBeUnbrokenRunsOfBits) {
  for (const ColourMasks& m : {kRgb565, kRgb555, kRgb101010, kBgr888}) EXPECT_TRUE(platform::x11::usable(m)) << m.red;
  const ColourMasks broken[] = {
      {0, 0, 0},            // a palette visual has none
      {0xF800, 0x07E0, 0},  // one channel missing
      {0xF0F0, 0x0F00, 0x000F},
      {0xF800, 0x07E0, 0x0015},
  };
  for (const ColourMasks& m : broken) EXPECT_FALSE(platform::x11::usable(m)) << m.red << " " << m.blue;
}

}  // namespace
