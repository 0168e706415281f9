// The colour rules: channel splitting, scaling toward black or white, and the glow ring
// colours with their blending toward a light background.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "glyphs/colour_ramp.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"

namespace {

// Checks the colour arithmetic of the glyphs against literal tables and exhaustive sweeps.
// split_color and scale_color are called with everything they need, while ring_color also reads
// the glyph colour from saver_settings.lines_color, so the ring tests set that global before they
// call it. The background always reaches ring_color already split, because its largest channel
// decides whether a ring is blended. Expected colours are truncated, not rounded, which is why
// many of them lie one below the nearest whole number.
constexpr COLORREF kDefaultGlyph = RGB(0, 255, 100);

struct Rgb {
  unsigned r, g, b;
};

::testing::AssertionResult has_rgb(COLORREF c, Rgb e) {
  // A COLORREF keeps red in its lowest byte, then green, then blue. A stray top byte fails the
  // check even when all three channels match.
  if ((c & 0xFF000000u) == 0 && (c & 0xFF) == e.r && ((c >> 8) & 0xFF) == e.g && ((c >> 16) & 0xFF) == e.b)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got 0x" << std::hex << c << ", expected " << std::dec << e.r << "," << e.g
                                       << "," << e.b;
}

TEST(ColourRamp, SplitGivesChannelsAndTheirLargest) {
  const struct {
    COLORREF colour;
    SplitColor expected;
  } cases[] = {
      {RGB(0, 255, 100), {0, 255, 100, 255}},
      {RGB(10, 20, 30), {10, 20, 30, 30}},
      {RGB(200, 20, 30), {200, 20, 30, 200}},
      {0, {0, 0, 0, 0}},
      {0xAB010203u, {3, 2, 1, 3}},  // the top byte is not a channel
  };
  for (const auto& c : cases) {
    const SplitColor s = split_color(c.colour);
    EXPECT_EQ(s.red, c.expected.red) << std::hex << c.colour;
    EXPECT_EQ(s.green, c.expected.green) << std::hex << c.colour;
    EXPECT_EQ(s.blue, c.expected.blue) << std::hex << c.colour;
    EXPECT_EQ(s.max, c.expected.max) << std::hex << c.colour;
  }
}

// At or below 1 a channel is multiplied by the factor. Above 1 it moves toward 255 by (255 - x) *
// (f - 1) + x, with a channel of 0 taken as 1, and is held at 255. For 1.85 on the default glyph,
// red is 254 * 0.85 + 1 = 216.9, giving 216, and blue is 155 * 0.85 + 100 = 231.75, giving 231.
TEST(ColourRamp, ScaleMatchesTheWorkedExamples) {
  const struct {
    double f;
    COLORREF colour;
    Rgb expected;
  } cases[] = {
      {1.85, kDefaultGlyph, {216, 255, 231}},  // red 0 counts as 1
      {1.0, kDefaultGlyph, {0, 255, 100}},
      {0.8, kDefaultGlyph, {0, 204, 80}},
      {0.65, kDefaultGlyph, {0, 165, 65}},  // 165.75 truncated
      {0.5, kDefaultGlyph, {0, 127, 50}},
      {2.5, kDefaultGlyph, {255, 255, 255}},
      {2.5, RGB(0, 0, 0), {255, 255, 255}},
      {2.5, RGB(17, 99, 200), {255, 255, 255}},
      {2.0, RGB(17, 99, 200), {255, 255, 255}},
      {1.85, RGB(0, 0, 0), {216, 216, 216}},  // a black glyph still has a light head
      {1.5, RGB(48, 32, 16), {151, 143, 135}},
      {1.11, kDefaultGlyph, {28, 255, 117}},
      {1.0000001, RGB(0, 0, 0), {1, 1, 1}},  // just above 1 lightens, from 1
      {0.0, RGB(255, 255, 255), {0, 0, 0}},
      {1.0, 0xFF64FF00u, {0, 255, 100}},  // the top byte is dropped
      {0.8, 0x7F64FF00u, {0, 204, 80}},
      {1.85, 0x7F64FF00u, {216, 255, 231}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(has_rgb(scale_color(c.f, c.colour), c.expected)) << c.f << " on 0x" << std::hex << c.colour;
}

// Every channel of every colour, for factors across the whole range: always 0..255,
// never darker than the colour above 1, never brighter at or below 1.
TEST(ColourRamp, ScaledChannelsStayInRangeAndMoveTheRightWay) {
  // 0.999 and 1.0001 sit on either side of the point where darkening turns into lightening, and
  // 7.0 overshoots far enough to need the limit at 255.
  const double factors[] = {0.0, 0.1125, 0.5, 0.65, 0.999, 1.0, 1.0001, 1.11, 1.85, 1.999, 2.0, 7.0};
  for (const double f : factors)
    for (unsigned x = 0; x < 256; ++x) {
      // The other two channels vary with x, so the second call below, which has them at 0, would
      // expose any influence they had on red.
      const COLORREF c = scale_color(f, RGB(x, 255 - x, x / 2));
      ASSERT_EQ(c & 0xFF000000u, 0u);
      const unsigned got = c & 0xFF;
      // Equality is allowed because truncation can swallow a small change. Above 1 a zero channel
      // starts from 1, so 1.0001 on 0 gives 1.0254 and then 1.
      if (f <= 1.0) ASSERT_LE(got, x) << f << " " << x;
      else ASSERT_GE(got, x == 0 ? 1u : x) << f << " " << x;
      ASSERT_EQ(scale_color(f, RGB(x, 0, 0)) & 0xFF, got) << "channels are independent";
    }
}

TEST(ColourRamp, FactorsThatCannotOccurStillGiveAColour) {
  // NaN compares false with everything, so it can slip past a limit written as plain comparisons,
  // and converting it to an integer is undefined. It has to end as black, like the negative
  // factors.
  const double odd[] = {-0.5, -1e300, std::numeric_limits<double>::quiet_NaN(),
                        -std::numeric_limits<double>::infinity()};
  for (const double f : odd) EXPECT_TRUE(has_rgb(scale_color(f, RGB(10, 200, 255)), {0, 0, 0})) << f;
  EXPECT_TRUE(has_rgb(scale_color(std::numeric_limits<double>::infinity(), RGB(10, 200, 255)), {255, 255, 255}));
}

class RingColour : public ProgramTest {};

// The ring factors of the bold (radius 3) strips; ring 0 is the plain glyph's factor.
// Channels are chosen so that no product lands near a whole number, so the decimal
// factors here give the same truncation as the formula's own double arithmetic.
TEST_F(RingColour, FollowsTheRingFactorTable) {
  // Rows are shades and columns are rings. Shades 0 to 3 multiply their plain factor by 0.675,
  // 0.45 and 0.225 for rings 1 to 3, while shade 4 uses 0.6, 0.4 and 0.2, so 1.85 becomes 1.11,
  // 0.74 and 0.37.
  const double table[5][4] = {
      {0.5, 0.3375, 0.225, 0.1125}, {0.65, 0.43875, 0.2925, 0.14625}, {0.8, 0.54, 0.36, 0.18},
      {1.0, 0.675, 0.45, 0.225},    {1.85, 1.11, 0.74, 0.37},
  };
  const unsigned channels[] = {7, 101, 251};
  saver_settings.lines_color = RGB(channels[0], channels[1], channels[2]);
  // The largest channel of black is 0 and no ring can be darker than that, so blending stays out
  // of this table.
  const SplitColor black = split_color(0);
  for (int shade = 0; shade < 5; ++shade)
    for (int k = 0; k < 4; ++k) {
      const double f = table[shade][k];
      unsigned expected[3];
      for (int i = 0; i < 3; ++i) {
        const double x = channels[i];
        // None of the chosen channels is 0, so the rule that lifts 0 to 1 before lightening need
        // not be modelled here.
        const double v = f <= 1.0 ? x * f : (255.0 - x) * (f - 1.0) + x;
        // A factor of exactly 1 returns the whole channel value itself, which would always fail
        // the distance check although its truncation is not in doubt.
        if (f != 1.0) {
          ASSERT_GT(std::abs(v - std::round(v)), 1e-6) << "pick other channels";
        }
        expected[i] = static_cast<unsigned>(v);
      }
      EXPECT_TRUE(has_rgb(ring_color(3.0, k, shade, black), {expected[0], expected[1], expected[2]}))
          << "shade " << shade << " ring " << k;
    }
}

TEST_F(RingColour, TheGlyphItselfHasThePlainShadeInEveryStrip) {
  const COLORREF glyphs[] = {kDefaultGlyph, RGB(0, 0, 0), RGB(255, 255, 255), RGB(48, 32, 16), RGB(1, 2, 3)};
  const COLORREF backgrounds[] = {RGB(0, 0, 0), RGB(192, 192, 192), RGB(255, 255, 255)};
  for (const COLORREF g : glyphs)
    for (const COLORREF bg : backgrounds) {
      saver_settings.lines_color = g;
      for (int shade = 0; shade < 5; ++shade) {
        const COLORREF plain = scale_color(shade_factors[shade], g);
        // Radius 0 and radius 3 must agree at ring 0, also where the background is brighter than
        // the glyph and an outer ring would be blended.
        EXPECT_EQ(ring_color(0.0, 0.0, shade, split_color(bg)), plain) << std::hex << g << " " << bg << " " << shade;
        EXPECT_EQ(ring_color(3.0, 0.0, shade, split_color(bg)), plain) << std::hex << g << " " << bg << " " << shade;
      }
    }
}

// The blend weight h is half the ring's factor, and each channel becomes background * (1 - h) +
// ring * h. Ring 2 of shade 4 has factor 0.74 and colour 0, 188, 74, so h is 0.37. On grey 192
// this gives 120.96, 190.52 and 148.34, truncated to 120, 190 and 148.
TEST_F(RingColour, MatchesTheWorkedExamples) {
  const struct {
    COLORREF glyph;
    COLORREF background;
    int k, shade;
    Rgb expected;
  } cases[] = {
      // Black background: never blended.
      {kDefaultGlyph, 0, 1, 4, {28, 255, 117}},
      {kDefaultGlyph, 0, 2, 4, {0, 188, 74}},
      {kDefaultGlyph, 0, 3, 4, {0, 94, 37}},
      {RGB(0, 0, 0), 0, 1, 4, {28, 28, 28}},
      {RGB(0, 0, 0), 0, 2, 4, {0, 0, 0}},
      // Light grey background: darker rings are blended toward it.
      {kDefaultGlyph, RGB(192, 192, 192), 3, 0, {181, 182, 181}},
      {kDefaultGlyph, RGB(192, 192, 192), 2, 4, {120, 190, 148}},
      {kDefaultGlyph, RGB(192, 192, 192), 1, 4, {28, 255, 117}},  // 255 is not below 192
  };
  for (const auto& c : cases) {
    saver_settings.lines_color = c.glyph;
    EXPECT_TRUE(has_rgb(ring_color(3.0, c.k, c.shade, split_color(c.background)), c.expected))
        << "glyph 0x" << std::hex << c.glyph << " on 0x" << c.background << std::dec << ", ring " << c.k << " shade "
        << c.shade;
  }
}

// Blending needs the ring's brightest channel strictly below the background's.
TEST_F(RingColour, BlendsOnlyWhenTheRingIsDarkerThanTheBackground) {
  saver_settings.lines_color = kDefaultGlyph;
  const COLORREF ring3_shade4 = scale_color(0.37, kDefaultGlyph);  // 0, 94, 37: largest 94
  const struct {
    COLORREF background;
    bool blended;
  } cases[] = {{RGB(93, 0, 0), false}, {RGB(0, 94, 0), false}, {RGB(0, 0, 95), true}, {RGB(255, 255, 255), true}};
  for (const auto& c : cases) {
    const COLORREF got = ring_color(3.0, 3.0, 4, split_color(c.background));
    // Blending shows as any difference from the plain scaled ring. Against a blue of 95 the ring
    // 0, 94, 37 becomes 0, 17, 84, so even a background just one step brighter is detected.
    EXPECT_EQ(got != ring3_shade4, c.blended) << std::hex << c.background;
  }
  // h = 0.185: 255 * 0.815 + 0 = 207.8, + 94 * 0.185 = 225.2..., + 37 * 0.185 = 214.6...
  EXPECT_TRUE(has_rgb(ring_color(3.0, 3.0, 4, split_color(RGB(255, 255, 255))), {207, 225, 214}));
}

TEST_F(RingColour, ReadsTheGlyphColourAtEachCall) {
  const SplitColor black = split_color(0);
  saver_settings.lines_color = kDefaultGlyph;
  const COLORREF before = ring_color(3.0, 1.0, 4, black);
  saver_settings.lines_color = RGB(255, 0, 0);
  // Red is already 255 and stays there, while the two zero channels become 254 * 0.11 + 1 = 28.94,
  // truncated to 28.
  EXPECT_TRUE(has_rgb(ring_color(3.0, 1.0, 4, black), {255, 28, 28}));
  EXPECT_TRUE(has_rgb(before, {28, 255, 117}));
}

}  // namespace
