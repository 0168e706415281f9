// The glyph scale: the rules that choose the factor, the cell size that follows it, the
// strips enlarged by pixel replication, and a rain at factor k whose every cell is a cell
// of the factor-1 strips with each pixel made a k x k block.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "glyphs/strip_scaling.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "settings/glyph_scale.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/started_rain.h"

namespace {

// Halves round up, so 143 dpi (1.49) stays at 1 while 144 dpi (exactly 1.5) becomes 2, and
// likewise 239 and 240, 335 and 336. The ends are held to the range: 0 dpi gives 1 and 960 dpi
// gives 4, not 10. The last row is the largest UINT: adding 48 to it in 32 bits to round would
// wrap to 47 and end at factor 1 instead of 4.
TEST(ScaleRules, TheDesktopScaleIsItsDotsPerInchOver96RoundedToNearestFromOneToFour) {
  const struct {
    UINT dpi;
    int scale;
  } cases[] = {{0, 1},   {48, 1},  {96, 1},  {120, 1}, {143, 1}, {144, 2}, {168, 2}, {192, 2},        {239, 2},
               {240, 3}, {288, 3}, {335, 3}, {336, 4}, {384, 4}, {480, 4}, {960, 4}, {4294967295u, 4}};
  for (const auto& c : cases) EXPECT_EQ(scale_from_dpi(c.dpi), c.scale) << c.dpi << " dpi";
}

// The preview is decided first, then a stored factor of 1 to 4, then the desktop. The desktop's
// scale is itself held to 1 to 4 when it decides, as the rows with desktop 0 and 9 require.
TEST(ScaleRules, AStoredFactorWinsOverTheDesktopAndThePreviewAlwaysKeepsFactorOne) {
  const struct {
    int lines_scale, desktop;
    bool preview;
    int factor;
  } cases[] = {
      {0, 1, false, 1},
      {0, 2, false, 2},
      {0, 4, false, 4},
      {1, 3, false, 1},
      {2, 1, false, 2},
      {4, 1, false, 4},
      {3, 3, false, 3},
      {0, 3, true, 1},
      {4, 1, true, 1},
      {2, 2, true, 1},
      // Out-of-range values (never loaded, only set by hand) count as automatic.
      {5, 2, false, 2},
      {-1, 3, false, 3},
      {0, 0, false, 1},
      {0, 9, false, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_glyph_scale(c.lines_scale, c.desktop, c.preview), c.factor)
        << "lines_scale " << c.lines_scale << ", desktop " << c.desktop << (c.preview ? ", preview" : "");
}

class GlyphScaleTest : public ProgramTest {};

// The cell is the font's pitch, 17 for lines_font 0 and 14 otherwise, times the factor: 192 dpi
// with the large font gives 17 * 2 = 34, and 9600 dpi stops at factor 4, so 14 * 4 = 56.
TEST_F(GlyphScaleTest, TheCellSizeFollowsTheFactorAtEveryLoad) {
  const struct {
    int dpi, lines_scale, lines_font, cell;
  } cases[] = {
      {96, 0, 1, 14},  {120, 0, 1, 14}, {144, 0, 1, 28}, {192, 0, 1, 28}, {192, 0, 0, 34},  {288, 0, 1, 42},
      {384, 0, 0, 68}, {192, 1, 1, 14}, {96, 3, 1, 42},  {96, 4, 0, 68},  {9600, 0, 1, 56},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, lines_scale " << c.lines_scale << ", font " << c.lines_font);
    // The density and the stored values must be in place before load_settings, because the cell
    // size is expected to be right as soon as it returns.
    reset_program_state();
    backend().set_dots_per_inch(c.dpi);
    backend().memory_store().write_value(settings_key, "lines_scale", std::to_string(c.lines_scale));
    backend().memory_store().write_value(settings_key, "lines_font", std::to_string(c.lines_font));
    load_settings();
    EXPECT_EQ(cell_width, c.cell);
    EXPECT_EQ(cell_height, c.cell);
  }
}

TEST_F(GlyphScaleTest, ThePreviewKeepsFactorOneWhateverTheSettingAndTheDesktop) {
  // Both sources ask for more than 1 here: 288 dpi alone would give factor 3, and the stored value
  // 4.
  backend().set_dots_per_inch(288);
  backend().memory_store().write_value(settings_key, "lines_scale", "4");
  const platform::WindowId host = backend().create_host_window(platform::IRect{0, 0, 152, 112});
  load_settings();
  open_preview_window(host);
  update_geometry();
  prepare_surface();
  rain_init();
  EXPECT_EQ(cell_width, 14);
  EXPECT_EQ(shown_strip_scale(), 1);
  EXPECT_EQ(&shown_strip(8), &glyph_strips[8]) << "the preview copies from the prepared strips themselves";
}

TEST_F(GlyphScaleTest, ScaledStripsRepeatEveryPreparedPixelAsABlock) {
  backend().set_monitors({platform::IRect{0, 0, 320, 240}});
  saver_settings.lines_background = RGB(10, 20, 30);
  open_saver_window();
  update_geometry();
  prepare_surface();
  // This test does not go through start_saver_rain, so it gives each strip a device context itself
  // before prepare_strips fills them.
  for (CDC& strip : glyph_strips) strip.CreateCompatibleDC(window_dc);
  prepare_strips();
  ASSERT_EQ(shown_strip_scale(), 1);
  // The factors run one after another on the same prepared strips, so each scaling must start from
  // those and not from the previous result: 3 after 2 has to give width * 3, not width * 6.
  for (int k : {2, 3, 4}) {
    SCOPED_TRACE(k);
    scale_strips(k);
    ASSERT_EQ(shown_strip_scale(), k);
    for (int s = 0; s < kStripCount; ++s) {
      const fw::Surface& from = *glyph_strips[s].surface();
      const fw::Surface* to = shown_strip(s).surface();
      ASSERT_NE(to, nullptr);
      ASSERT_EQ(to->width(), kStripWidth * k);
      ASSERT_EQ(to->height(), kStripHeight * k);
      int wrong = 0;
      // Integer division maps a whole block to its source pixel: with k = 3, x = 3, 4 and 5 all
      // read source x = 1.
      for (int y = 0; y < to->height(); ++y)
        for (int x = 0; x < to->width(); ++x) wrong += to->pixel(x, y) != from.pixel(x / k, y / k);
      EXPECT_EQ(wrong, 0) << "strip " << s;
    }
  }
  // Going back to 1 must drop the enlarged strips, so that shown_strip refers to the prepared ones
  // again.
  scale_strips(1);
  EXPECT_EQ(shown_strip_scale(), 1);
  for (int s = 0; s < kStripCount; ++s) EXPECT_EQ(&shown_strip(s), &glyph_strips[s]);
}

// ---- a rain at factor k against the factor-1 strips ----

struct ScaledCase {
  int factor;
  int lines_font;
  int grid;
};

// Found by googletest through the argument's namespace, so it must stay in the same one as
// ScaledCase; failures then show these words instead of raw bytes.
void PrintTo(const ScaledCase& c, std::ostream* os) {
  *os << "factor " << c.factor << (c.lines_font ? ", small" : ", large") << " glyphs, grid " << c.grid;
}

class ScaledRainTest : public ProgramTest, public testing::WithParamInterface<ScaledCase> {
 protected:
  // The run loop's start on a w x h monitor, then a steady rain.
  void run_rain(int w, int h, int frames) {
    backend().set_monitors({platform::IRect{0, 0, w, h}});
    start_saver_rain();
    // Set after the start and raised before each step, so the first rain_step sees 601.
    frame_counter = 600;
    for (int f = 0; f < frames; ++f) {
      ++frame_counter;
      rain_step();
    }
  }

  // Every pitch x pitch square of the factor-1 strips that the frame step can copy: the
  // glyph cells (the two just past the grid included) and the background-only corner.
  static std::set<std::vector<std::uint32_t>> factor_one_cells(int pitch) {
    // Pixels are listed row by row, the same order in which the test lists a shrunken screen cell;
    // the two must agree for the lookup to find a match.
    std::set<std::vector<std::uint32_t>> cells;
    for (int s = 0; s < kStripCount; ++s) {
      const fw::Surface& strip = *glyph_strips[s].surface();
      auto add = [&](int ox, int oy) {
        std::vector<std::uint32_t> cell;
        for (int y = 0; y < pitch; ++y)
          for (int x = 0; x < pitch; ++x) cell.push_back(strip.pixel(ox + x, oy + y));
        cells.insert(cell);
      };
      // The figures start at 18, so a square of 14 or 17 pixels at the corner holds background
      // alone.
      add(0, 0);
      for (int col = 0; col <= 15; ++col)
        for (int row = 0; row <= 10; ++row)
          if (18 + 20 * col + pitch <= kStripWidth && 18 + 20 * row + pitch <= kStripHeight)
            add(18 + 20 * col, 18 + 20 * row);
    }
    return cells;
  }
};

TEST_P(ScaledRainTest, EveryCellIsAFactorOneCellWithEachPixelMadeABlock) {
  const ScaledCase c = GetParam();
  const int pitch = c.lines_font != 0 ? 14 : 17;
  const int cell = pitch * c.factor;
  // Whole cells across and down, so that every paint of a gridded rain fills one square.
  const int w = cell * 23, h = cell * 17;

  // The factor-1 strips of these settings, prepared on their own.
  saver_settings.lines_font = c.lines_font;
  saver_settings.lines_scale = 1;
  // One frame is enough, since only the prepared strips of this run are used, not its screen.
  run_rain(w, h, 1);
  ASSERT_EQ(cell_width, pitch);
  const auto expected_cells = factor_one_cells(pitch);
  const std::vector<std::uint32_t> background(static_cast<std::size_t>(pitch) * pitch,
                                              fw::to_pixel(saver_settings.lines_background));

  // The expected cells and the background are copies of pixel values, so they outlive the strips
  // they were read from.
  reset_program_state();
  saver_settings.lines_font = c.lines_font;
  saver_settings.lines_grid = c.grid;
  saver_settings.lines_scale = c.factor;
  run_rain(w, h, 200);
  ASSERT_EQ(cell_width, cell);
  ASSERT_EQ(screen_width, w) << "the drawing area is the monitor in device pixels";

  const fw::Surface& screen = *window_dc->surface();
  int glyph_cells = 0, foreign = 0, blurred = 0;
  std::set<std::uint32_t> colours;
  for (int top = 0; top < h; top += cell)
    for (int left = 0; left < w; left += cell) {
      std::vector<std::uint32_t> shrunk;
      for (int y = 0; y < pitch; ++y)
        for (int x = 0; x < pitch; ++x) {
          const std::uint32_t p = screen.pixel(left + x * c.factor, top + y * c.factor);
          // Only a block's first pixel goes into the shrunken cell, so a smoothed enlargement
          // could still match a factor-1 cell. Comparing the whole block catches that: at factor
          // 3, pixel 1 of a cell covers offsets 3 to 5.
          for (int dy = 0; dy < c.factor; ++dy)
            for (int dx = 0; dx < c.factor; ++dx)
              blurred += screen.pixel(left + x * c.factor + dx, top + y * c.factor + dy) != p;
          shrunk.push_back(p);
          colours.insert(p);
        }
      foreign += expected_cells.count(shrunk) == 0;
      glyph_cells += shrunk != background;
    }
  EXPECT_EQ(blurred, 0) << "pixels that differ from their block's first";
  EXPECT_EQ(foreign, 0) << "cells that no factor-1 strip holds";
  // An empty screen would pass both checks above, so more than 40 of the 23 * 17 = 391 cells must
  // differ from plain background.
  EXPECT_GT(glyph_cells, 40) << "the rain painted glyphs";
  // The head's whitish shade, the dimmest shade and the glow rings are all there.
  EXPECT_GT(colours.size(), 10u);
}

// Factor 1 is absent because it is the reference. Grid 0 is left out too, since the test cuts the
// screen into whole cells.
INSTANTIATE_TEST_SUITE_P(Factors, ScaledRainTest,
                         testing::Values(ScaledCase{2, 1, 1}, ScaledCase{2, 0, 2}, ScaledCase{3, 1, 1},
                                         ScaledCase{4, 0, 1}),
                         [](const testing::TestParamInfo<ScaledCase>& p) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, as in factor2_large_grid2.
                           return "factor" + std::to_string(p.param.factor) +
                                  (p.param.lines_font ? "_small" : "_large") + "_grid" + std::to_string(p.param.grid);
                         });

TEST_F(GlyphScaleTest, AnExplicitFactorOneOnAScaledDesktopDrawsExactlyTheUnscaledRain) {
  // The lambda returns the pixels by value, so the first picture survives the later resets. The
  // pictures can only be equal if reset_program_state brings the rain back to the same starting
  // point each time.
  auto render = [this](int dpi, int lines_scale) {
    reset_program_state();
    backend().set_dots_per_inch(dpi);
    saver_settings.lines_scale = lines_scale;
    backend().set_monitors({platform::IRect{0, 0, 400, 300}});
    start_saver_rain();
    for (int f = 0; f < 700; ++f) {
      ++frame_counter;
      rain_step();
    }
    return window_dc->surface()->pixels();
  };
  const auto unscaled = render(96, 0);
  EXPECT_EQ(render(192, 1), unscaled);
  // Shows that the comparison can fail: the same desktop without the stored factor must give
  // another picture.
  EXPECT_NE(render(192, 0), unscaled) << "automatic on that desktop is factor 2";
}

}  // namespace
