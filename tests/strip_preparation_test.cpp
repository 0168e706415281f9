// The ten glyph strips as the frame step sees them, the sheet scan with its capacity, the
// glow's spread, the wait cursor, the message handling during a preparation, the fatal
// paths and the ownership of the strip images.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell.h"
#include "glyphs/colour_ramp.h"
#include "glyphs/strip_preparation.h"
#include "glyphs/strip_rendering.h"
#include "res/resources.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"

namespace {

using platform::CursorShape;

// A COLORREF keeps red in its lowest byte, so the hexadecimal values in failure messages read
// blue, green, red: this colour prints as 64ff00.
constexpr COLORREF kDefaultGlyph = RGB(0, 255, 100);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr UINT kHookMessage = 0x0400;  // the first private message number

// The glow's offsets as a table: ring 1, 2, 3 for the directions n = 0..11.
const SpreadOffset kOffsetTable[12][3] = {
    {{1, 0}, {2, 0}, {3, 0}},    {{0, 0}, {1, 1}, {2, 1}},       {{0, 0}, {1, 1}, {1, 2}},
    {{0, 1}, {0, 2}, {0, 3}},    {{-1, 0}, {-1, 1}, {-2, 2}},    {{-1, 0}, {-2, 1}, {-3, 1}},
    {{-1, 0}, {-2, 0}, {-3, 0}}, {{-1, -1}, {-2, -1}, {-3, -2}}, {{-1, -1}, {-1, -2}, {-2, -3}},
    {{0, -1}, {0, -2}, {0, -3}}, {{0, -1}, {1, -2}, {1, -3}},    {{0, -1}, {1, -1}, {2, -2}},
};

// A sheet (or strip) position in the lists below, column by column.
constexpr std::size_t sheet_index(int x, int y) {
  // One column after another, 250 positions each: (2, 5) is 505. The factors are widened before
  // the multiplication, and callers must pass a position on the sheet, since a negative one would
  // turn into a huge index.
  return static_cast<std::size_t>(kStripHeight) * static_cast<std::size_t>(x) + static_cast<std::size_t>(y);
}

// A strip pixel as a COLORREF.
COLORREF strip_pixel(int strip, int x, int y) { return glyph_strips[strip].GetPixel(x, y); }

// Lit pixels of a sheet as the resource holds them.
std::vector<bool> sheet_lit(UINT id) {
  // Loads a copy of its own from the resource, so the model does not depend on the program's scan.
  // Any value other than 0 counts as lit.
  CBitmap b;
  EXPECT_TRUE(b.LoadBitmap(id));
  std::vector<bool> lit(kPaintGridSize, false);
  for (int x = 0; x < kStripWidth; ++x)
    for (int y = 0; y < kStripHeight; ++y) lit[sheet_index(x, y)] = b.surface().pixel(x, y) != 0;
  return lit;
}

// For every position, the innermost ring (0..3) that reaches it from a lit pixel, or -1.
std::vector<int> innermost_rings(const std::vector<bool>& lit, int radius) {
  // The reference model for the tests that compare pixel by pixel. With radius 0 it marks the
  // figure alone, as on a plain strip; with radius 3 it adds the glow of a bold one. -1 means that
  // nothing reaches the position.
  std::vector<int> ring(kPaintGridSize, -1);
  for (int x = 0; x < kStripWidth; ++x)
    for (int y = 0; y < kStripHeight; ++y) {
      if (!lit[sheet_index(x, y)]) continue;
      auto reach = [&](int px, int py, int k) {
        // Must come before the index is formed: (0, 250) would give 250, which is the position of
        // (1, 0), and glow below the sheet would appear at the top of the next column.
        if (px < 0 || py < 0 || px >= kStripWidth || py >= kStripHeight) return;
        int& r = ring[sheet_index(px, py)];
        // The smallest ring wins whatever the order of the visits: a position reached first as
        // ring 3 of one pixel and then as ring 1 of another ends as 1.
        if (r < 0 || k < r) r = k;
      };
      // A lit pixel marks itself as 0, which nothing can lower, so the figure stays on top of the
      // glow. It also makes the {0, 0} entries of the table harmless.
      reach(x, y, 0);
      for (int k = 1; k <= radius; ++k)
        for (const auto& dir : kOffsetTable) reach(x + dir[k - 1].dx, y + dir[k - 1].dy, k);
    }
  return ring;
}

// What every pixel of strip 2 * shade + bold must hold for the current settings.
COLORREF expected_colour(int ring, int shade, COLORREF background) {
  // The glyph colour is read from saver_settings at the time of the call, so the settings must
  // still be those that the strips were painted with.
  if (ring < 0) return background;
  if (ring == 0) return scale_color(shade_factors[shade], saver_settings.lines_color);
  return ring_color(3.0, ring, shade, split_color(background));
}

// Collects the messages of one window, running a hook for each.
class HookWindow : public CDialog {
 public:
  // May be left empty; it is tested before the call because calling an empty std::function throws.
  std::function<void()> hook;
  int handled = 0;
  // Answers 0 to all messages and passes none on to CDialog, so the window does nothing but count
  // and run its hook.
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    if (message == kHookMessage) {
      ++handled;
      if (hook) hook();
    }
    return 0;
  }
  // Posting only queues the message. The hook runs later, when a preparation handles waiting
  // messages, and that is how the tests get code to run in the middle of one.
  void post() { PostMessageA(GetSafeHwnd(), kHookMessage, 0, 0); }
};

// The program's resources with one bitmap taken out, registered while it lives.
class WithoutBitmap {
 public:
  explicit WithoutBitmap(int id) : previous_(fw::registered_resources()) {
    // All other bitmaps and all dialogs stay available, so a failure can be put down to the one
    // that was taken out.
    for (const fw::BitmapResource& b : res::program_resources().bitmaps)
      if (b.id != id) bitmaps_.push_back(b);
    table_ = fw::ResourceTable{res::program_resources().dialogs, bitmaps_};
    fw::register_resources(table_);
  }
  ~WithoutBitmap() {
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so later
    // cases find the full table again.
    if (previous_) fw::register_resources(*previous_);
  }
  // A copy would put the former table back a second time when it is destroyed, perhaps while the
  // original is still meant to hide its bitmap.
  WithoutBitmap(const WithoutBitmap&) = delete;
  WithoutBitmap& operator=(const WithoutBitmap&) = delete;

 private:
  // Null if no table was registered before.
  const fw::ResourceTable* previous_;
  std::vector<fw::BitmapResource> bitmaps_;
  fw::ResourceTable table_;
};

// A preparation selects its new images into glyph_strips, so the contexts are created in SetUp,
// after the base class has set up the program. Tests that call reset_program_state() make them
// again themselves.
class StripTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    make_strip_contexts();
  }
  // As the rain makes them, once per run, before the first preparation.
  static void make_strip_contexts() {
    for (CDC& strip : glyph_strips) strip.CreateCompatibleDC(window_dc);
  }
  // Sets all three settings that the strips depend on, so no case inherits a colour from the one
  // before it.
  static void prepare(int font, COLORREF glyph = kDefaultGlyph, COLORREF background = 0) {
    saver_settings.lines_font = font;
    saver_settings.lines_color = glyph;
    saver_settings.lines_background = background;
    prepare_strips();
  }
  // The counts add up to 85000, the 340 x 250 pixels of a strip, so comparing whole maps also
  // shows that no further colour occurs.
  static std::map<COLORREF, int> colour_counts(int strip) {
    std::map<COLORREF, int> counts;
    for (int x = 0; x < kStripWidth; ++x)
      for (int y = 0; y < kStripHeight; ++y) ++counts[strip_pixel(strip, x, y)];
    return counts;
  }
  // Compares every pixel of all ten strips with the ring model of the given sheet.
  static void expect_strips_follow_the_model(const std::vector<bool>& lit) {
    // Plain strips have even numbers and bold ones odd: shade 4 is held by strips 8 and 9. The
    // ring maps are the same for all shades, so two of them serve ten strips.
    const std::vector<int> plain = innermost_rings(lit, 0), bold = innermost_rings(lit, 3);
    const COLORREF bg = saver_settings.lines_background;
    for (int shade = 0; shade < 5; ++shade)
      for (int b = 0; b < 2; ++b) {
        const std::vector<int>& rings = b ? bold : plain;
        for (int x = 0; x < kStripWidth; ++x)
          for (int y = 0; y < kStripHeight; ++y)
            ASSERT_EQ(strip_pixel(2 * shade + b, x, y), expected_colour(rings[sheet_index(x, y)], shade, bg))
                << "strip " << 2 * shade + b << " at " << x << "," << y;
      }
  }
};

TEST(SpreadOffsets, FollowTheTwelveDirectionsRoundedDown) {
  const RingOffsets glyph = spread_offsets(0.0);
  // Radius 0 is the figure itself, a single offset of (0, 0), so the same painting steps serve
  // plain and bold strips.
  ASSERT_EQ(glyph.count, 1);
  EXPECT_EQ(glyph.at[0], (SpreadOffset{0, 0}));
  for (int k = 1; k <= 3; ++k) {
    const RingOffsets ring = spread_offsets(k);
    ASSERT_EQ(ring.count, 12);
    for (std::size_t n = 0; n < 12; ++n)
      EXPECT_EQ(ring.at[n], kOffsetTable[n][k - 1])
          << "ring " << k << " direction " << n << ": got " << ring.at[n].dx << "," << ring.at[n].dy;
  }
}

TEST_F(StripTest, PlainStripsHoldEachShadeOnTheBackground) {
  prepare(1);
  // The strips of the five shades from the brightest down. In strip 0 the colour is halved with
  // the fraction dropped: 255 becomes 127 and 100 becomes 50.
  const struct {
    int strip;
    COLORREF colour;
  } cases[] = {
      {8, RGB(216, 255, 231)}, {6, RGB(0, 255, 100)}, {4, RGB(0, 204, 80)}, {2, RGB(0, 165, 65)}, {0, RGB(0, 127, 50)}};
  for (const auto& c : cases) {
    const std::map<COLORREF, int> counts = colour_counts(c.strip);
    // 8400 lit pixels are 56 for each of the 150 figures on the small sheet.
    EXPECT_EQ(counts, (std::map<COLORREF, int>{{RGB(0, 0, 0), 85000 - 8400}, {c.colour, 8400}})) << "strip " << c.strip;
  }
}

TEST_F(StripTest, BoldStripsCountEachRing) {
  // On the small sheet the rings divide evenly among 150 figures, as 55, 47 and 53. On the large
  // one rings 2 and 3 do not: a figure of 15 x 18 grows to 21 x 24 with its glow, more than the
  // 20-pixel spacing, so neighbouring glows meet and the inner ring wins.
  const struct {
    int font;
    int glyph, ring1, ring2, ring3;
  } sheets[] = {{1, 8400, 8250, 7050, 7950}, {0, 18900, 12750, 10770, 7830}};
  for (const auto& s : sheets) {
    prepare(s.font);
    const SplitColor black = split_color(0);
    for (int shade = 0; shade < 5; ++shade) {
      const std::map<COLORREF, int> expected{
          {RGB(0, 0, 0), 85000 - s.glyph - s.ring1 - s.ring2 - s.ring3},
          {scale_color(shade_factors[shade], kDefaultGlyph), s.glyph},
          {ring_color(3.0, 1.0, shade, black), s.ring1},
          {ring_color(3.0, 2.0, shade, black), s.ring2},
          {ring_color(3.0, 3.0, shade, black), s.ring3},
      };
      EXPECT_EQ(colour_counts(2 * shade + 1), expected) << "font " << s.font << " shade " << shade;
    }
  }
}

TEST_F(StripTest, HeadStripsCarryTheWorkedColours) {
  prepare(1);
  // Written as plain numbers rather than computed with ring_color, so a mistake in that function
  // cannot hide by appearing on both sides. The four lit counts add up to 31650.
  const std::map<COLORREF, int> strip9{{RGB(0, 0, 0), 85000 - 31650},
                                       {RGB(216, 255, 231), 8400},
                                       {RGB(28, 255, 117), 8250},
                                       {RGB(0, 188, 74), 7050},
                                       {RGB(0, 94, 37), 7950}};
  EXPECT_EQ(colour_counts(9), strip9);
}

TEST_F(StripTest, OnlyTheFigureAreaDiffersFromTheBackground) {
  // First and last column and row that differ from the background, inclusive. The glow widens the
  // figures by its radius on every side: 21 to 310 becomes 18 to 313 on the small sheet.
  const struct {
    int font, bold;
    int x0, x1, y0, y1;
  } cases[] = {{1, 0, 21, 310, 20, 211}, {0, 0, 20, 314, 18, 215}, {1, 1, 18, 313, 17, 214}, {0, 1, 17, 317, 15, 218}};
  for (const auto& c : cases) {
    prepare(c.font, kDefaultGlyph, kLightGrey);
    for (int shade = 0; shade < 5; ++shade) {
      const int strip = 2 * shade + c.bold;
      // The bounds start inverted, so the first differing pixel sets all four. A strip with
      // nothing on it would keep these extremes and fail.
      int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
      for (int x = 0; x < kStripWidth; ++x)
        for (int y = 0; y < kStripHeight; ++y)
          if (strip_pixel(strip, x, y) != kLightGrey)
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      EXPECT_EQ(x0, c.x0) << "font " << c.font << " strip " << strip;
      EXPECT_EQ(x1, c.x1) << "font " << c.font << " strip " << strip;
      EXPECT_EQ(y0, c.y0) << "font " << c.font << " strip " << strip;
      EXPECT_EQ(y1, c.y1) << "font " << c.font << " strip " << strip;
    }
  }
}

// Each of the 10 x 15 cell squares of a strip shows `picture`: # the glyph (by_mark[0]), . the
// light grey background, and a digit d ring d's colour (by_mark[d]) on a bold strip, the
// background on a plain one.
::testing::AssertionResult every_cell_shows(int strip, const std::vector<std::string>& picture,
                                            const COLORREF (&by_mark)[4], bool bold) {
  // Square (col, row) starts at (18 + 20 * col, 18 + 20 * row), so column 2 of row 1 starts at
  // (58, 38). The picture's side is the square's size, 14 for the small sheet and 17 for the large
  // one; the pixels between squares are not looked at.
  const int size = static_cast<int>(picture.size());
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 15; ++col)
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const char mark = picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
          COLORREF expected = kLightGrey;
          // A digit counts only on a bold strip; on a plain one it keeps the grey set above. The
          // subtraction turns '1' to '3' into the indexes 1 to 3, so a picture may hold no other
          // digits.
          if (mark == '#') expected = by_mark[0];
          else if (mark != '.' && bold) expected = by_mark[mark - '0'];
          const COLORREF got = strip_pixel(strip, 18 + 20 * col + x, 18 + 20 * row + y);
          if (got != expected)
            return ::testing::AssertionFailure() << "cell " << col << "," << row << " at " << x << "," << y << ": 0x"
                                                 << std::hex << got << ", not 0x" << expected;
        }
  return ::testing::AssertionSuccess();
}

// What the frame step copies from a bold strip: # glyph, 1..3 ring, . background.
TEST_F(StripTest, EveryCellSquareShowsTheGlowingFigure) {
  // The figure fills rows 2 to 13. Its glow below row 13 falls outside the square, which is why
  // the legs end without a rim.
  const std::vector<std::string> small = {
      "....3322223...", ".3333211123333", "3322221##12222", "3211111##11112", "321##########1",
      "321##########1", "3221111##11112", ".332111##11223", "..321######123", "..321######123",
      "..321##11##123", "..321##11##123", "..321##11##123", "..321##11##123",
  };
  // The figure starts in row 0 and is 18 high, so a square of 17 leaves out its last row and the
  // glow above and below it.
  const std::vector<std::string> large = {
      "33333321###123333", "32222221###122222", "21111111###111111", "21###############", "21###############",
      "21###############", "22111111###111111", "33222221###122222", "..321111###111233", "..321#########123",
      "..321#########123", "..321#########123", "..321###111###123", "..321###121###123", "..321###121###123",
      "..321###121###123", "..321###121###123",
  };
  const struct {
    int font;
    const std::vector<std::string>& picture;
  } sheets[] = {{1, small}, {0, large}};
  for (const auto& s : sheets) {
    prepare(s.font, kDefaultGlyph, kLightGrey);
    for (int shade = 0; shade < 5; ++shade) {
      const SplitColor bg = split_color(kLightGrey);
      const COLORREF glyph = scale_color(shade_factors[shade], kDefaultGlyph);
      const COLORREF by_mark[4] = {glyph, ring_color(3.0, 1.0, shade, bg), ring_color(3.0, 2.0, shade, bg),
                                   ring_color(3.0, 3.0, shade, bg)};
      // The same picture serves both kinds of strip, so a plain strip with a trace of glow fails
      // where the picture has a digit.
      for (int bold = 0; bold < 2; ++bold)
        ASSERT_TRUE(every_cell_shows(2 * shade + bold, s.picture, by_mark, bold != 0))
            << "font " << s.font << " strip " << 2 * shade + bold;
    }
    // The square that diverted paints are copied from.
    for (int strip = 0; strip < kStripCount; ++strip)
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) ASSERT_EQ(strip_pixel(strip, x, y), kLightGrey) << strip << " " << x << "," << y;
  }
}

// The cell square at col,row is black, but for the ring-3 glow of the figure above along its
// top row where `glow_allowed`; `glow` counts those pixels.
::testing::AssertionResult dark_but_the_glow(int strip, int col, int row, int size, bool glow_allowed, COLORREF ring3,
                                             int& glow) {
  // Row 10 starts at y 218, exactly the last line that the large sheet's glow reaches, so only y 0
  // of the square can catch any. Column 15 starts at x 318, one past the last glowing column, and
  // must stay black.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const COLORREF c = strip_pixel(strip, 18 + 20 * col + x, 18 + 20 * row + y);
      if (c == RGB(0, 0, 0)) continue;
      if (!(glow_allowed && y == 0 && c == ring3))
        return ::testing::AssertionFailure() << "at " << x << "," << y << ": 0x" << std::hex << c;
      // Counted for the caller, which also requires that some glow is there; black alone would
      // satisfy this function.
      ++glow;
    }
  return ::testing::AssertionSuccess();
}

// A cell index just past the grid addresses the margin: no figure, except that with the
// large sheet the top row below row 9 catches the outer glow of the figures above.
TEST_F(StripTest, SquaresPastTheGridShowNoFigure) {
  for (const int font : {1, 0}) {
    prepare(font);
    const int size = font ? 14 : 17;
    for (int strip = 0; strip < kStripCount; ++strip) {
      const bool bold = strip % 2 == 1;
      const COLORREF ring3 = ring_color(3.0, 3.0, strip / 2, split_color(0));
      // The bounds are inclusive on purpose: row 10 and column 15 are the first ones past the
      // grid, 26 squares in all.
      for (int row = 0; row <= 10; ++row)
        for (int col = 0; col <= 15; ++col) {
          if (row < 10 && col < 15) continue;
          int glow = 0;
          ASSERT_TRUE(dark_but_the_glow(strip, col, row, size, bold && !font && row == 10, ring3, glow))
              << "font " << font << " strip " << strip << " cell " << col << "," << row;
          // The corner square at column 15 is left out because no figure stands above it.
          if (bold && !font && row == 10 && col < 15) {
            EXPECT_GT(glow, 0) << "strip " << strip << " col " << col;
          }
        }
    }
  }
}

TEST_F(StripTest, EveryPixelIsTheInnermostRingThatReachesIt) {
  // font and sheet must match, since the model is built from the sheet: 125 belongs to size 1 and
  // 128 to size 0. The last case paints white on white, where figure and background have the same
  // colour.
  const struct {
    int font;
    UINT sheet;
    COLORREF glyph, background;
  } cases[] = {
      {1, 125, kDefaultGlyph, kLightGrey},
      {0, 128, kDefaultGlyph, 0},
      {0, 128, RGB(200, 40, 10), RGB(30, 60, 250)},
      {1, 125, RGB(255, 255, 255), RGB(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " glyph 0x" << std::hex << c.glyph << " on 0x"
                                    << c.background);
    prepare(c.font, c.glyph, c.background);
    expect_strips_follow_the_model(sheet_lit(c.sheet));
  }
}

TEST_F(StripTest, LightBackgroundsBlendTheDarkerRings) {
  prepare(1, kDefaultGlyph, kLightGrey);
  // Not const, because operator[] is used to look colours up. A colour that does not occur is
  // inserted with the count 0 and then fails the comparison.
  std::map<COLORREF, int> strip1 = colour_counts(1);
  EXPECT_EQ(strip1[RGB(181, 182, 181)], 7950) << "ring 3 of shade 0";
  EXPECT_EQ(strip1[RGB(192, 192, 192)], 85000 - 31650);
  std::map<COLORREF, int> strip9 = colour_counts(9);
  EXPECT_EQ(strip9[RGB(120, 190, 148)], 7050) << "ring 2 of shade 4";
  EXPECT_EQ(strip9[RGB(28, 255, 117)], 8250) << "ring 1 of shade 4 is brighter than the background";
  EXPECT_EQ(strip9[RGB(216, 255, 231)], 8400);
}

TEST_F(StripTest, BlackGlyphsOnBlackKeepOnlyTheLightHead) {
  prepare(1, RGB(0, 0, 0), RGB(0, 0, 0));
  // Shades 0 to 3 scale the glyph colour, and black scaled stays black. Shade 4 lightens it, so
  // 216 appears in the figure and 28 in ring 1, while rings 2 and 3 come out black and are counted
  // with the background.
  for (int strip = 0; strip < 8; ++strip)
    EXPECT_EQ(colour_counts(strip), (std::map<COLORREF, int>{{RGB(0, 0, 0), 85000}})) << "strip " << strip;
  EXPECT_EQ(colour_counts(8), (std::map<COLORREF, int>{{RGB(0, 0, 0), 85000 - 8400}, {RGB(216, 216, 216), 8400}}));
  EXPECT_EQ(colour_counts(9),
            (std::map<COLORREF, int>{
                {RGB(0, 0, 0), 85000 - 8400 - 8250}, {RGB(216, 216, 216), 8400}, {RGB(28, 28, 28), 8250}}));
}

TEST_F(StripTest, TheGlyphSizeChoosesTheSheetAndTheCellPitch) {
  // Only 0 chooses the large sheet, with a pitch of 17; any other number, negative ones included,
  // gives the small sheet and 14.
  const struct {
    int font;
    int pitch;
    int lit;
  } cases[] = {{1, 14, 8400},       {0, 17, 18900}, {7, 14, 8400}, {-1, 14, 8400},
               {INT_MIN, 14, 8400}, {0, 17, 18900}, {1, 14, 8400}};
  for (const auto& c : cases) {  // in sequence: each preparation follows the current value
    prepare(c.font);
    EXPECT_EQ(cell_width, c.pitch) << "font " << c.font;
    EXPECT_EQ(cell_height, c.pitch) << "font " << c.font;
    // Strip 8 is plain and its background black, so whatever is not black is the figure.
    EXPECT_EQ(85000 - colour_counts(8)[RGB(0, 0, 0)], c.lit) << "font " << c.font;
  }
}

TEST_F(StripTest, TheWaitCursorIsShownAndTheFormerOneComesBack) {
  // Starting with no cursor as well shows that the former one is put back, not simply an arrow.
  for (const CursorShape before : {CursorShape::arrow, CursorShape::none}) {
    SetCursor(static_cast<HCURSOR>(before));
    HookWindow w;
    ASSERT_TRUE(w.Create(101, nullptr));
    std::vector<HCURSOR> seen;
    // Runs while the preparation handles messages, so it sees the cursor in the middle of the
    // work.
    w.hook = [&] { seen.push_back(GetCursor()); };
    // Taken after the test's own SetCursor, so that only changes made by the preparation are
    // compared below.
    const std::size_t changes = backend().cursor_changes().size();
    w.post();
    saver_settings.lines_font = 1;
    prepare_strips();
    EXPECT_EQ(backend().current_cursor(), before);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], static_cast<HCURSOR>(CursorShape::wait)) << "while the strips are painted";
    const std::vector<CursorShape> during(backend().cursor_changes().begin() + static_cast<std::ptrdiff_t>(changes),
                                          backend().cursor_changes().end());
    EXPECT_EQ(during, (std::vector<CursorShape>{CursorShape::wait, before}));
  }
}

TEST_F(StripTest, MessagesAreHandledOnceForEveryRing) {
  saver_settings.lines_font = 1;
  // render_strips paints from the loaded sheet into existing images, so both have to be in place
  // before it is called directly.
  load_strip_images();
  // Messages are handled once per shade and ring. Radius 0 has one ring, giving 5; radius 3 has
  // rings 0 to 3, giving 4 * 5 = 20. The queue is empty here, so each time costs a single peek.
  const struct {
    double radius;
    int bold;
    std::uint64_t drains;
  } cases[] = {{0.0, 0, 5}, {3.0, 1, 20}};
  for (const auto& c : cases) {
    const std::uint64_t before = backend().peeks();
    render_strips(c.radius, c.bold);
    EXPECT_EQ(backend().peeks() - before, c.drains) << "radius " << c.radius;
  }
  const std::uint64_t before = backend().peeks();
  prepare_strips();
  // The plain and the bold pass together, 5 + 20; the preparation adds no handling of its own.
  EXPECT_EQ(backend().peeks() - before, 25u);
}

// A message waiting when the preparation starts is handled before any colour is chosen.
TEST_F(StripTest, AColourChangedWhileMessagesAreHandledIsUsedForEveryStrip) {
  HookWindow w;
  ASSERT_TRUE(w.Create(101, nullptr));
  w.hook = [] { saver_settings.lines_color = RGB(255, 0, 0); };
  saver_settings.lines_font = 1;
  w.post();
  prepare_strips();
  EXPECT_EQ(w.handled, 1);
  // The head shade of pure red. Had the first strips been painted before the message was handled,
  // their pixels would still be in the old colour.
  EXPECT_EQ(colour_counts(8)[RGB(255, 216, 216)], 8400);
  expect_strips_follow_the_model(sheet_lit(125));
}

// A dialog command that prepares the strips can arrive in the middle of a preparation:
// it runs to its end, and the outer one goes on with the sheet that it had scanned.
TEST_F(StripTest, APreparationNestedInMessageHandlingLeavesEverythingUsable) {
  HookWindow w;
  ASSERT_TRUE(w.Create(101, nullptr));
  int nested = 0;
  // The message is posted once and is off the queue by the time the hook runs, so the preparation
  // inside it does not call the hook again.
  w.hook = [&] {
    ++nested;
    saver_settings.lines_font = 0;
    prepare_strips();
  };
  saver_settings.lines_font = 1;
  SetCursor(static_cast<HCURSOR>(CursorShape::arrow));
  w.post();
  prepare_strips();
  ASSERT_EQ(nested, 1);
  for (int i = 0; i < kStripCount; ++i) {
    // The inner preparation replaces the images while the outer one is painting. The contexts must
    // end with the current images selected, not with the ones they replaced.
    ASSERT_NE(strip_image(i), nullptr);
    EXPECT_EQ(glyph_strips[i].surface(), &strip_image(i)->surface()) << "strip " << i;
  }
  EXPECT_EQ(sheet_surface.surface(), &sheet_bitmap.surface());
  // The plain strips come from the small sheet scanned first, the bold ones from the large one.
  EXPECT_EQ(85000 - colour_counts(8)[RGB(0, 0, 0)], 8400);
  // 50250 is the large figure with all its rings, 18900 + 12750 + 10770 + 7830. The bold pass
  // scans the sheet anew and finds the one that the inner preparation loaded.
  EXPECT_EQ(85000 - colour_counts(9)[RGB(0, 0, 0)], 50250);
  EXPECT_EQ(cell_width, 17);
  EXPECT_EQ(backend().current_cursor(), CursorShape::arrow);
}

TEST_F(StripTest, EachPreparationGivesEveryStripANewImage) {
  prepare(1);
  // Kept for comparing addresses; after the second preparation these pointers are no longer
  // followed.
  CBitmap* first[kStripCount];
  for (int i = 0; i < kStripCount; ++i) {
    first[i] = strip_image(i);
    ASSERT_NE(first[i], nullptr);
    EXPECT_EQ(glyph_strips[i].surface(), &first[i]->surface()) << "strip " << i << " has its image selected";
    EXPECT_EQ(first[i]->surface().width(), kStripWidth);
    EXPECT_EQ(first[i]->surface().height(), kStripHeight);
    for (int j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]);
  }
  prepare(0);
  for (int i = 0; i < kStripCount; ++i) {
    EXPECT_NE(strip_image(i), first[i]) << "strip " << i;
    EXPECT_EQ(glyph_strips[i].surface(), &strip_image(i)->surface()) << "strip " << i;
  }
  EXPECT_EQ(sheet_surface.surface(), &sheet_bitmap.surface());
  // This pixel is lit on the large sheet and dark on the small one, whose figures start at column
  // 21, so it tells which sheet is selected.
  EXPECT_NE(sheet_surface.GetPixel(20, 21), 0u) << "the large sheet's first arm";
  // Indexes just outside 0 to kStripCount - 1, on both sides, give null.
  EXPECT_EQ(strip_image(-1), nullptr);
  EXPECT_EQ(strip_image(kStripCount), nullptr);
}

TEST_F(StripTest, StripsWithoutContextsAreStillPrepared) {
  // Without a context an image cannot be selected, but it must still be created and painted, and
  // the cell size still be set.
  for (CDC& strip : glyph_strips) strip.DeleteDC();
  prepare(1);
  for (int i = 0; i < kStripCount; ++i) {
    EXPECT_NE(strip_image(i), nullptr);
    EXPECT_EQ(glyph_strips[i].surface(), nullptr);
  }
  EXPECT_EQ(cell_width, 14);
}

TEST_F(StripTest, ReleasingTheImagesLeavesTheContextsAsTheyWere) {
  // All four combinations, with images whose contexts were deleted in the meantime and contexts
  // that never had an image among them.
  const struct {
    bool contexts;
    bool prepared;
  } cases[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "contexts " << c.contexts << " prepared " << c.prepared);
    reset_program_state();
    make_strip_contexts();
    if (c.prepared) prepare(1);
    // Comes after the preparation, so the images were selected into these contexts before they
    // went away.
    if (!c.contexts)
      for (CDC& strip : glyph_strips) strip.DeleteDC();
    release_strip_images();
    // The second call finds nothing left to release and must be harmless.
    release_strip_images();
    for (int i = 0; i < kStripCount; ++i) {
      EXPECT_EQ(strip_image(i), nullptr);
      // Releasing takes the images out of the contexts but does not delete the contexts
      // themselves.
      EXPECT_EQ(glyph_strips[i].GetSafeHdc() != 0, c.contexts) << "strip " << i;
      EXPECT_EQ(glyph_strips[i].surface(), nullptr) << "strip " << i;
    }
    EXPECT_EQ(sheet_bitmap.GetSafeHandle(), 0u);
    EXPECT_EQ(sheet_surface.surface(), nullptr);
    make_strip_contexts();
    prepare(0);  // and a later preparation starts afresh
    EXPECT_EQ(85000 - colour_counts(9)[RGB(0, 0, 0)], 50250);
  }
}

TEST_F(StripTest, AMissingSheetEndsTheProgramWithAFailureStatus) {
  // Only the sheet of the chosen size is needed: size 1 fails without 125 but works without 128.
  const struct {
    int font;
    int missing;
    bool ends;
  } cases[] = {{1, 125, true}, {0, 128, true}, {1, 128, false}, {0, 125, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << ", sheet " << c.missing << " missing");
    reset_program_state();
    make_strip_contexts();
    const WithoutBitmap hidden(c.missing);
    saver_settings.lines_font = c.font;
    // Stays -1 if the program does not end, so one variable tells both outcomes apart.
    int status = -1;
    try {
      prepare_strips();
    } catch (const platform::ProcessExit& e) {
      status = e.status;
    }
    if (c.ends) {
      EXPECT_EQ(status, 1);
      ASSERT_EQ(backend().message_boxes().size(), 1u);
      EXPECT_EQ(backend().message_boxes()[0].text, "Error: LoadBitmap");
      // The reset left 0 here, so any other value would mean that the preparation went on after
      // the message.
      EXPECT_EQ(cell_width, 0) << "nothing after the failed load ran";
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(backend().message_boxes().empty());
      EXPECT_EQ(cell_width, c.font ? 14 : 17);
    }
  }
}

// Loads the sheet without painting, so the scan can be called on its own with a capacity chosen by
// the test.
class SheetScanTest : public ProgramTest {
 protected:
  static void load(int font) {
    saver_settings.lines_font = font;
    load_strip_images();
  }
};

TEST_F(SheetScanTest, AFullListEndsTheProgramWithStatusOne) {
  const struct {
    int font;
    // The list counts as full when its last place is taken, even if no lit pixel follows. The
    // capacity must therefore exceed the number of points by at least one: 8400 points end the
    // program at 8400 and pass at 8401.
    std::size_t capacity;
    bool ends;
  } cases[] = {{1, 8400, true},   {1, 8401, false}, {0, 18900, true},
               {0, 18901, false}, {1, 1, true},     {0, kLitPointCapacity, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << " capacity " << c.capacity);
    reset_program_state();
    load(c.font);
    // Starts empty for each case, so its length afterwards shows where the scan stopped.
    StripScratch scratch;
    int status = -1;
    try {
      scan_sheet(sheet_surface, scratch, c.capacity);
    } catch (const platform::ProcessExit& e) {
      status = e.status;
    }
    if (c.ends) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(scratch.lit_points.size(), c.capacity) << "the scan stops at the point that fills the list";
      ASSERT_EQ(backend().message_boxes().size(), 1u);
      EXPECT_EQ(backend().message_boxes()[0].text, "Critical table size error");
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(scratch.lit_points.size(), c.font ? 8400u : 18900u);
      EXPECT_TRUE(backend().message_boxes().empty());
    }
  }
}

TEST_F(SheetScanTest, ListsLitPixelsColumnByColumn) {
  for (const int font : {1, 0}) {
    load(font);
    StripScratch scratch;
    // The scan has to clear these first; otherwise the old points would be painted along with the
    // new ones.
    scratch.lit_points.assign(5, SheetPoint{1, 1});  // left over from an earlier use
    scan_sheet(sheet_surface, scratch, kLitPointCapacity);
    const std::vector<bool> lit = sheet_lit(font ? 125 : 128);
    std::vector<SheetPoint> expected;
    for (int x = 0; x < kStripWidth; ++x)
      for (int y = 0; y < kStripHeight; ++y)
        if (lit[sheet_index(x, y)]) expected.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    // The lengths must agree before both lists are walked with one index.
    ASSERT_EQ(scratch.lit_points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_TRUE(scratch.lit_points[i].x == expected[i].x && scratch.lit_points[i].y == expected[i].y)
          << "point " << i;
    // Columns are scanned from the left and each from its top, so the first point is the uppermost
    // lit pixel of the leftmost lit column.
    EXPECT_EQ(scratch.lit_points.front().x, font ? 21 : 20);  // the left tip of the first arm
    EXPECT_EQ(scratch.lit_points.front().y, font ? 22 : 21);
  }
}

// A sheet lit up to its edges: the glow past the edges is dropped, never written outside.
TEST_F(StripTest, GlowPastTheEdgesIsDropped) {
  saver_settings.lines_font = 1;
  saver_settings.lines_color = kDefaultGlyph;
  saver_settings.lines_background = kLightGrey;
  // Provides the images to paint into and selects the regular sheet, which is exchanged below.
  load_strip_images();
  CBitmap edge_sheet;
  ASSERT_TRUE(edge_sheet.CreateCompatibleBitmap(nullptr, kStripWidth, kStripHeight));
  std::vector<bool> lit(kPaintGridSize, false);
  const int points[][2] = {{0, 0}, {339, 0}, {0, 249}, {339, 249}, {1, 125}, {338, 2}, {170, 0}, {170, 249}, {2, 248}};
  // The same points go into the bitmap and into the model's list, so both describe one sheet. They
  // include all four corners, where glow runs off two edges at once.
  for (const auto& p : points) {
    edge_sheet.surface().set_pixel(p[0], p[1], 0xFFFFFF);
    lit[sheet_index(p[0], p[1])] = true;
  }
  // render_strips is called directly because prepare_strips would load the sheet from the
  // resources again and replace this one.
  CBitmap* previous = sheet_surface.SelectObject(&edge_sheet);
  render_strips(0.0, 0);
  render_strips(3.0, 1);
  // The regular sheet goes back before edge_sheet is destroyed at the end of the test, so the
  // context is not left with a bitmap that no longer exists.
  sheet_surface.SelectObject(previous);
  expect_strips_follow_the_model(lit);
  EXPECT_EQ(strip_pixel(9, 0, 0), RGB(216, 255, 231));
  // Three to the right of the lit corner is ring 3 of direction 0, and no other lit point is near
  // enough to reach it with an inner ring.
  EXPECT_EQ(strip_pixel(9, 3, 0), ring_color(3.0, 3.0, 4, split_color(kLightGrey)));
}

}  // namespace
