// The rain's generator, its unit numbers and the glyph choice.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "rain/random_choice.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/rain_model.h"

namespace {

using rain_model::Lcg;

// Turns a unit number back into the generator's 15-bit value, 0 to 32767. The rounding matters:
// value / 32767 times 32767 can land just below the integer, and a plain cast would then give one
// less. A call takes one draw.
int raw_value() { return static_cast<int>(std::lround(random_unit() * 32767.0)); }

TEST(RainGenerator, FirstValuesOfKnownSeeds) {
  struct Case {
    std::uint32_t seed;
    std::vector<int> first;
  };
  // Seed 1 is the classic sequence of this generator; the others wrap modulo 2^32.
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
      {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
      {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308}},
  };
  for (const auto& c : cases) {
    rain_seed(c.seed);
    // Seeding stores the seed itself as the state; the first step is taken by the first draw.
    EXPECT_EQ(rain_generator_state(), c.seed);
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(raw_value(), c.first[i]) << "seed " << c.seed << " #" << i;
  }
}

TEST(RainGenerator, StateAdvancesByTheRecurrence) {
  rain_seed(1);
  random_unit();
  // A step is state * 214013 + 2531011 modulo 2^32, so from 1 it gives 2745024. The value is taken
  // from bit 16 upward: 2745024 / 65536 is 41, the first number listed for seed 1.
  EXPECT_EQ(rain_generator_state(), 2745024u);
  rain_seed(0xFFFFFFFFu);
  random_unit();
  EXPECT_EQ(rain_generator_state(), 2316998u);  // 2531011 - 214013, wrapped
}

TEST(RainGenerator, UnitEndsAreExact) {
  for (const auto& [value, expected] : {std::pair{0u, 0.0}, std::pair{32767u, 1.0}, std::pair{1u, 1.0 / 32767.0}}) {
    // seed_with looks for a seed whose draw at the given index, here 0, has the given value; this
    // predicate adds no further condition.
    const auto seed = rain_model::seed_with(0, value, 1, [](const auto&) { return true; });
    ASSERT_TRUE(seed);
    rain_seed(*seed);
    // Compared without a tolerance, because a draw of exactly 1.0 selects a different column or
    // row than one just below it.
    EXPECT_EQ(random_unit(), expected) << value;
  }
}

TEST(RainGenerator, UnitStaysInRangeOverAFullPeriodSample) {
  rain_seed(12345);
  // The two start at the opposite ends so that the first draw already moves them. 300000 draws
  // over 32768 values is about nine a value, and the fixed seed makes the outcome repeat.
  double lo = 1.0, hi = 0.0;
  for (int i = 0; i < 300000; ++i) {
    const double u = random_unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LE(u, 1.0);
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 1.0);
}

class RandomGlyph : public ProgramTest {
 protected:
  // Runs one choice from `seed` and returns it with the number of draws it took.
  std::pair<GlyphCell, int> choose(std::uint32_t seed) {
    rain_seed(seed);
    // -7 is no cell the tests expect, so a field that random_glyph leaves unwritten shows up in
    // the comparison.
    GlyphCell cell{-7, -7, -7};
    random_glyph(cell);
    // The draws are counted from the generator's states before and after, looking at most 1000
    // steps ahead. If the end state is not found, choose returns -1, which matches no expected
    // count.
    const auto draws = rain_model::draws_between(seed, rain_generator_state(), 1000);
    return {cell, draws.value_or(-1)};
  }
};

TEST_F(RandomGlyph, MatchesTheNestedRuleOverManySeeds) {
  for (int bold : {0, 20, 57, 100}) {
    saver_settings.lines_bold = bold;
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
      // The multiplier spreads consecutive seeds over the 32-bit range. It is odd, so different
      // seeds stay different after wrapping.
      Lcg g{seed * 2654435761u};
      const GlyphCell want = rain_model::glyph(g, bold);
      rain_seed(seed * 2654435761u);
      GlyphCell got{};
      random_glyph(got);
      ASSERT_EQ(got.col, want.col) << seed;
      ASSERT_EQ(got.row, want.row) << seed;
      ASSERT_EQ(got.bold, want.bold) << seed << " bold " << bold;
      // Equal states mean equal numbers of draws. One draw too many could leave this cell right
      // and still shift the glyphs that follow.
      ASSERT_EQ(rain_generator_state(), g.state) << seed;
    }
  }
}

TEST_F(RandomGlyph, ThreeDrawsAndThreeMorePerRepetition) {
  using rain_model::glyph_col, rain_model::glyph_row, rain_model::rejected;
  for (const int repetitions : {0, 1, 2}) {
    // The first `repetitions` column/row pairs are rejected ones, the next one is not.
    const auto seed = rain_model::seed_where(
        2 * repetitions + 2,
        [&](const auto& v) {
          // Pair r lies at draws 2r and 2r + 1, because the bold draws come after the last pair.
          // For one repetition, pair 0 must be rejected and pair 1 accepted.
          for (int r = 0; r <= repetitions; ++r) {
            const bool rej = rejected(glyph_col(v[2 * r]), glyph_row(v[2 * r + 1]));
            if (rej != (r < repetitions)) return false;
          }
          return true;
        },
        1, 1u << 26);
    ASSERT_TRUE(seed) << repetitions;
    const auto [cell, draws] = choose(*seed);
    // Each round takes a column, a row and a bold draw, so two repetitions make 3 + 6 = 9.
    EXPECT_EQ(draws, 3 + 3 * repetitions);
    const auto v = rain_model::values(*seed, 2 * repetitions + 2);
    const std::size_t accepted = 2 * static_cast<std::size_t>(repetitions);  // the draws of the cell kept
    EXPECT_EQ(cell.col, glyph_col(v[accepted]));
    EXPECT_EQ(cell.row, glyph_row(v[accepted + 1]));
  }
}

TEST_F(RandomGlyph, BoldFlagOfTheOutermostChoiceStays) {
  using rain_model::glyph_col, rain_model::glyph_row, rain_model::rejected;
  saver_settings.lines_bold = 50;
  // One repetition: draws are col, row (rejected), col, row, inner bold, outer bold.
  for (const bool outer_bold : {true, false}) {
    const auto seed = rain_model::seed_where(
        6,
        [&](const auto& v) {
          // At 50 % a draw up to 16383 is bold: 16383 / 32767 is just below 0.5 and 16384 / 32767
          // just above. The two flags must differ, or the result would not tell which one was
          // kept.
          const bool inner = v[4] <= 16383, outer = v[5] <= 16383;
          return rejected(glyph_col(v[0]), glyph_row(v[1])) && !rejected(glyph_col(v[2]), glyph_row(v[3])) &&
                 inner != outer && outer == outer_bold;
        },
        1, 1u << 26);
    ASSERT_TRUE(seed);
    const auto [cell, draws] = choose(*seed);
    EXPECT_EQ(draws, 6);
    EXPECT_EQ(cell.bold, outer_bold ? 1 : 0);
  }
}

TEST_F(RandomGlyph, ExcludedCellsNeverResultOthersAllDo) {
  saver_settings.lines_bold = 20;
  rain_seed(777);
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 200000; ++i) {
    GlyphCell cell{};
    random_glyph(cell);
    ASSERT_FALSE(cell.row == 9 && (cell.col == 6 || cell.col == 13)) << i;
    // A draw of 1.0 gives column 15 or row 10, outside the 15 x 10 grid, so such cells are left
    // out of the count.
    if (cell.col < 15 && cell.row < 10) seen.insert({cell.col, cell.row});
  }
  // 15 * 10 cells less the two excluded ones.
  EXPECT_EQ(seen.size(), 148u);
}

TEST_F(RandomGlyph, AUnitOfOneGivesTheMarginAndStands) {
  using rain_model::glyph_col;
  // Column draw of 1.0: column 15, whatever the row.
  auto seed = rain_model::seed_with(0, 32767, 3, [](const auto&) { return true; });
  ASSERT_TRUE(seed);
  auto [cell, draws] = choose(*seed);
  EXPECT_EQ(cell.col, 15);
  EXPECT_EQ(draws, 3);
  // Row draw of 1.0 together with column 6: row 10 is no rejected row, so it stands.
  seed = rain_model::seed_with(1, 32767, 3, [](const auto& v) { return glyph_col(v[0]) == 6; });
  ASSERT_TRUE(seed);
  std::tie(cell, draws) = choose(*seed);
  EXPECT_EQ(cell.col, 6);
  EXPECT_EQ(cell.row, 10);
  EXPECT_EQ(draws, 3);
}

TEST_F(RandomGlyph, BoldShareEnds) {
  struct Case {
    int bold_percent;
    std::uint32_t bold_draw;
    int expected;
  };
  const Case cases[] = {
      {0, 0, 1},                       // only an exact 0.0 is bold at 0 %
      {0, 1, 0},     {100, 32767, 1},  // every draw is at most 1.0
      {100, 0, 1},   {20, 6553, 1},    // 6553 / 32767 is just below 0.2
      {20, 6554, 0},                   // and 6554 / 32767 just above
  };
  for (const auto& c : cases) {
    saver_settings.lines_bold = c.bold_percent;
    // Index 2 is the bold draw only if the first pair is accepted; after a rejection it would be
    // the next column, hence the predicate.
    const auto seed = rain_model::seed_with(2, c.bold_draw, 3, [](const auto& v) {
      return !rain_model::rejected(rain_model::glyph_col(v[0]), rain_model::glyph_row(v[1]));
    });
    ASSERT_TRUE(seed);
    const auto [cell, draws] = choose(*seed);
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(cell.bold, c.expected) << c.bold_percent << "% draw " << c.bold_draw;
  }
}

}  // namespace
