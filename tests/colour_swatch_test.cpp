// The two colour swatches of the settings dialog, pixel by pixel: the glyph of the current
// sheet in the five shades beside the plain glyph colour, and the background square.
#include <gtest/gtest.h>

#include "glyphs/colour_ramp.h"
#include "glyphs/colour_swatch.h"
#include "tests/support/dialog_fixture.h"

namespace {

struct Box {
  int left = 1000, top = 1000, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
  bool operator==(const Box&) const = default;
};

class SwatchTest : public DialogTest {
 protected:
  // New colours and sheet, strips prepared for them, both swatches drawn.
  void draw(std::int32_t font, COLORREF color, COLORREF background) {
    saver_settings.lines_font = font;
    saver_settings.lines_color = color;
    saver_settings.lines_background = background;
    prepare_strips();
    draw_color_swatch(&settings_dialog);
    draw_background_swatch(&settings_dialog);
  }
  COLORREF at(int id, int x, int y) { return fw::to_colorref(control(id).surface.pixel(x, y)); }
  // Where square i differs from the background.
  Box glyph_box(int square) {
    Box b;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 20; ++y)
        if (at(dlg::kColorSwatch, 20 * square + x, y) != saver_settings.lines_background) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x);
          b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
};

TEST_F(SwatchTest, ControlsTakeTheirSwatchSizes) {
  open_dialog();
  draw(1, RGB(0, 255, 100), 0);
  const Window& colour = control(dlg::kColorSwatch);
  const Window& back = control(dlg::kBackgroundSwatch);
  EXPECT_EQ((std::array{colour.rect.width(), colour.rect.height()}), (std::array{122, 22}));
  EXPECT_EQ((std::array{colour.surface.width(), colour.surface.height()}), (std::array{120, 20}));
  EXPECT_EQ((std::array{back.rect.width(), back.rect.height()}), (std::array{22, 22}));
  EXPECT_EQ((std::array{back.surface.width(), back.surface.height()}), (std::array{20, 20}));
}

TEST_F(SwatchTest, TheGlyphInItsFiveShadesThenThePlainColour) {
  struct Case {
    const char* name;
    std::int32_t font;
    COLORREF color, background;
    Box box;                  // the figure in each shade square; empty: none
    COLORREF shade0, shade4;  // the glyph's colour in squares 0 and 4
  };
  const Case cases[] = {
      {"defaults, small sheet", 1, RGB(0, 255, 100), 0, {3, 3, 12, 14}, RGB(0, 127, 50), RGB(216, 255, 231)},
      {"large sheet", 0, RGB(0, 255, 100), 0, {2, 1, 16, 18}, RGB(0, 127, 50), RGB(216, 255, 231)},
      {"coloured background",
       1,
       RGB(255, 255, 255),
       RGB(0, 0, 90),
       {3, 3, 12, 14},
       RGB(127, 127, 127),
       RGB(255, 255, 255)},
      // Shade 0 of this colour is the background: plain strip 0 holds no glyph pixel at all.
      {"shade 0 is the background", 1, RGB(1, 1, 1), 0, {}, 0, 0},
  };
  open_dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draw(c.font, c.color, c.background);
    for (int square = 0; square < 5; ++square) {
      SCOPED_TRACE(square);
      EXPECT_EQ(glyph_box(square), c.box);
      const COLORREF shade = scale_color(shade_factors[square], c.color);
      for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
          // The figure's shape is strip 0's, in every square alike.
          const bool glyph = glyph_strips[0].GetPixel(178 + x, 157 + y) != c.background;
          ASSERT_EQ(at(dlg::kColorSwatch, 20 * square + x, y), glyph ? shade : c.background) << x << "," << y;
        }
    }
    if (!c.box.empty()) {
      EXPECT_EQ(at(dlg::kColorSwatch, 8, 7), c.shade0) << "a pixel of the figure's body";
      EXPECT_EQ(at(dlg::kColorSwatch, 80 + 8, 7), c.shade4);
    }
    for (int x = 100; x < 120; ++x)
      for (int y = 0; y < 20; ++y) ASSERT_EQ(at(dlg::kColorSwatch, x, y), c.color) << "square 5 at " << x << "," << y;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 20; ++y) ASSERT_EQ(at(dlg::kBackgroundSwatch, x, y), c.background);
  }
}

}  // namespace
