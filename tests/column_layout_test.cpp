// Starting a column, the rain's start-up, its re-layout and re-initialisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/column_layout.h"
#include "rain/random_choice.h"
#include "settings/saver_settings.h"
#include "tests/support/rain_model.h"
#include "tests/support/rain_scene.h"

namespace {

using rain_model::Lcg;

// Checks how columns are placed and filled, working on the global column table, the settings, the
// screen and cell sizes and one shared random generator. start_column draws in a fixed order:
// length, speed, a start height only when both speed limits are equal, position candidates until
// one is free, then the glyphs. The tests therefore either search for a seed that puts a chosen
// value at a chosen draw, or replay the draws in a model and compare generator states, so one draw
// more or less fails them. The later group runs the start-up, re-layout and re-initialisation in
// an open window, where those steps are applied to all configured columns.
class StartColumn : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    screen_width = 400;
    screen_height = 300;
    // With a width of 400 and 14-pixel cells the right-most position is trunc(399 / 14) * 14 =
    // 392.
    cell_width = cell_height = 14;
    saver_settings.lines_cnt = 1;
    // No candidate ever equals -1: exactly one position draw.
    rain_columns[0].x = -1.0;
  }
  // A seed whose draw number `index` (0 = first) yields `value`.
  static std::uint32_t seed_for(int index, std::uint32_t value) {
    const auto seed = rain_model::seed_with(index, value, 1, [](const auto&) { return true; });
    EXPECT_TRUE(seed);
    // A failed search has been reported by now. Falling back to 0 avoids reading an empty optional
    // in a function that must return a seed.
    return seed.value_or(0);
  }
};

TEST_F(StartColumn, LengthFromTheFirstDraw) {
  struct Case {
    int lo, hi;
    std::uint32_t draw;
    int expected;
  };
  const Case cases[] = {
      {5, 50, 0, 5},          {5, 50, 32767, 50},      // exactly 1.0 reaches hi
      {5, 50, 16383, 27},                              // 0.49998 * 45 + 5
      {5, 50, 32766, 49},     {200, 200, 20000, 200},  // equal limits, the draw is still made
      {1, 1, 32767, 1},       {0, 0, 100, 1},          // below 1 becomes 1
      {1, 5000, 32767, 1200},                          // never longer than the cell table
  };
  for (const auto& c : cases) {
    saver_settings.lines_len_low = c.lo;
    saver_settings.lines_len_hi = c.hi;
    const std::uint32_t seed = seed_for(0, c.draw);
    rain_seed(seed);
    start_column(0);
    EXPECT_EQ(rain_columns[0].length, c.expected) << c.lo << ".." << c.hi << " draw " << c.draw;
    // The speed comes from the second draw whatever the limits.
    const auto v = rain_model::values(seed, 2);
    // 19 and 1 come from the speed limits 20 and 1, which this test leaves as the fixture set
    // them. The draw is scaled to 0..1 by dividing by 32767.
    EXPECT_DOUBLE_EQ(rain_columns[0].speed, ((19.0 * (v[1] / 32767.0)) + 1) * 0.02 * 14 + 0.3);
  }
}

TEST_F(StartColumn, SpeedFromTheSecondDraw) {
  struct Case {
    int high, low, pitch;
    std::uint32_t draw;
    double expected;
  };
  // The speed is (low + r * (high - low)) * 0.02 * cell size + 0.3, with r the draw divided by
  // 32767. For limits 20 and 1 and a 14-pixel cell, a draw of 0 gives 0.58 and a draw of 32767
  // gives 20 * 0.28 + 0.3 = 5.9.
  const Case cases[] = {
      {20, 1, 14, 0, 0.58},    {20, 1, 14, 32767, 5.9},   {20, 1, 17, 32767, 7.1},
      {200, 200, 14, 5, 56.3}, {200, 1, 14, 32767, 56.3},
  };
  for (const auto& c : cases) {
    saver_settings.lines_speed = c.high;
    saver_settings.lines_speed_low = c.low;
    cell_width = cell_height = c.pitch;
    rain_seed(seed_for(1, c.draw));
    start_column(0);
    EXPECT_NEAR(rain_columns[0].speed, c.expected, 1e-12) << c.high << "/" << c.low << " draw " << c.draw;
  }
}

TEST_F(StartColumn, StaggeredStartOnlyForEqualSpeeds) {
  // Draw 2 is 1.0, draw 3 small: with equal speeds draw 2 sets the start height and draw 3 the
  // position (0); otherwise draw 2 is the position, the right-most one, and the head starts at 0.
  const auto seed = rain_model::seed_with(2, 32767, 4, [](const auto& v) { return v[3] < 1000; });
  // The seed is dereferenced in the loop, so the test has to stop here if none was found.
  ASSERT_TRUE(seed);
  struct Case {
    int high, low;
    double head_y, x;
  };
  const Case cases[] = {
      {7, 7, -294.0, 0.0},  // trunc(-(1.0 * 300 / 14)) * 14
      {8, 7, 0.0, 392.0},   // trunc(399 / 14) * 14
      {200, 1, 0.0, 392.0},
  };
  for (const auto& c : cases) {
    saver_settings.lines_speed = c.high;
    saver_settings.lines_speed_low = c.low;
    // The column's previous position counts as taken. Without this reset the third case would find
    // 392 occupied by the second case's result and draw again.
    rain_columns[0].x = -1.0;
    rain_seed(*seed);
    start_column(0);
    EXPECT_EQ(rain_columns[0].head_y, c.head_y) << c.high << "/" << c.low;
    EXPECT_EQ(rain_columns[0].x, c.x) << c.high << "/" << c.low;
  }
}

TEST_F(StartColumn, StaggeredHeightsAreWholeCellsUpToOneScreenAbove) {
  // Only equal limits make start_column draw a start height. With different limits each head would
  // begin at 0.
  saver_settings.lines_speed = saver_settings.lines_speed_low = 9;
  rain_seed(99);
  double lowest = 0.0;
  for (int n = 0; n < 500; ++n) {
    start_column(0);
    const double y = rain_columns[0].head_y;
    ASSERT_LE(y, 0.0);
    ASSERT_GE(y, -300.0);
    ASSERT_EQ(std::fmod(y, 14.0), 0.0) << y;
    lowest = std::min(lowest, y);
  }
  // The highest possible start is 21 cells above the screen, at -294, so -280 asks that 500 starts
  // reach one of the last two rows.
  EXPECT_LE(lowest, -280.0);
}

TEST_F(StartColumn, ResetsTheGridStateAndDrawsGlyphsAfterThePosition) {
  saver_settings.lines_len_low = saver_settings.lines_len_hi = 12;
  saver_settings.lines_bold = 40;
  RainColumn& c = rain_columns[0];
  // These values are deliberately stale, so a field that start_column forgot to reset would show
  // up.
  c.rotation = 5;
  c.grid_y = 70.0;
  c.row_y = 84.0;
  for (GlyphCell& cell : c.cells) cell = GlyphCell{99, 99, 99};
  const std::uint32_t seed = 4711;
  rain_seed(seed);
  start_column(0);
  EXPECT_EQ(c.rotation, 0);
  EXPECT_EQ(c.grid_y, 0.0);
  EXPECT_EQ(c.row_y, 0.0);
  Lcg g{seed};
  // Exactly three draws come before the glyphs here: the speed limits differ, so there is no
  // start-height draw, and the old position of -1 lets the first candidate through.
  for (int i = 0; i < 3; ++i) g.next();  // length, speed, position
  for (int k = 0; k < 12; ++k) {
    const GlyphCell want = rain_model::glyph(g, 40);
    EXPECT_EQ(c.cells[k].col, want.col) << k;
    EXPECT_EQ(c.cells[k].row, want.row) << k;
    EXPECT_EQ(c.cells[k].bold, want.bold) << k;
  }
  // Equal states prove that nothing was drawn after the twelfth glyph. Matching glyphs alone would
  // not show that.
  EXPECT_EQ(rain_generator_state(), g.state);
  // Spare slots are not cleared.
  for (int k = 12; k < kCellSlots; ++k) ASSERT_EQ(c.cells[k].col, 99) << k;
}

TEST_F(StartColumn, FirstStartTreatsPositionZeroAsTaken) {
  screen_width = 43;  // candidates 0, 14, 28 (42 only for a draw of 1.0)
  saver_settings.lines_cnt = 2;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // An unstarted slot holds 0, and a candidate is compared with the positions of the other
    // columns as well as with the column's own. Both columns therefore see 0 as occupied, which
    // leaves 14 and 28 for them.
    rain_columns[0].x = rain_columns[1].x = 0.0;
    rain_seed(seed * 7919);
    start_column(0);
    start_column(1);
    const double a = rain_columns[0].x, b = rain_columns[1].x;
    EXPECT_NE(a, 0.0) << seed;
    EXPECT_NE(b, 0.0) << seed;
    EXPECT_NE(a, b) << seed;
  }
}

TEST_F(StartColumn, ARestartedColumnLeavesItsOldPlace) {
  screen_width = 29;  // candidates 0 and 14
  rain_columns[0].x = 0.0;
  // The fixed seed matters: a draw of exactly 1.0 would give trunc(28 / 14) * 14 = 28, a third
  // place.
  rain_seed(2024);
  std::set<double> places;
  for (int n = 0; n < 300; ++n) {
    const double before = rain_columns[0].x;
    start_column(0);
    ASSERT_NE(rain_columns[0].x, before) << n;
    places.insert(rain_columns[0].x);
  }
  EXPECT_EQ(places, (std::set<double>{0.0, 14.0}));
}

TEST_F(StartColumn, PositionsAreWholeCellsInsideTheWindow) {
  screen_width = 1000;
  saver_settings.lines_cnt = 60;
  for (int i = 0; i < 60; ++i) rain_columns[i].x = 0.0;
  rain_seed(31337);
  for (int i = 0; i < 60; ++i) start_column(i);
  std::set<double> places;
  for (int i = 0; i < 60; ++i) {
    const double x = rain_columns[i].x;
    EXPECT_EQ(std::fmod(x, 14.0), 0.0) << i;
    // The column being started still holds 0 itself, so even the last one cannot land there.
    EXPECT_GE(x, 14.0) << i;
    // 994 is the last whole cell, trunc(999 / 14) * 14 = 71 * 14.
    EXPECT_LE(x, 994.0) << i;
    places.insert(x);
  }
  EXPECT_EQ(places.size(), 60u);  // 71 candidates: every column finds a free one
}

TEST_F(StartColumn, ANarrowWindowPutsEveryColumnAtZeroAfterAHundredCandidates) {
  screen_width = 10;  // W - 1 < cw
  saver_settings.lines_cnt = 3;
  // Length 1 leaves a single glyph to draw, so the count of generator steps for each column stays
  // easy to follow.
  saver_settings.lines_len_low = saver_settings.lines_len_hi = 1;
  for (int i = 0; i < 3; ++i) rain_columns[i].x = 0.0;
  const std::uint32_t seed = 555;
  rain_seed(seed);
  Lcg g{seed};
  for (int i = 0; i < 3; ++i) {
    start_column(i);
    EXPECT_EQ(rain_columns[i].x, 0.0);
    // Each candidate is trunc(9 / 14) * 14 = 0 and collides with the zeros already in the table.
    // The search gives up after 100 candidates and keeps the last one, so a crowded screen cannot
    // hang the program.
    for (int n = 0; n < 2 + 100; ++n) g.next();  // length, speed, 100 colliding candidates
    rain_model::glyph(g, saver_settings.lines_bold);
    EXPECT_EQ(rain_generator_state(), g.state) << i;
  }
}

TEST_F(StartColumn, MoreColumnsThanPlacesShareColliding) {
  screen_width = 43;
  saver_settings.lines_cnt = 5;
  for (int i = 0; i < 5; ++i) rain_columns[i].x = 0.0;
  rain_seed(8);
  for (int i = 0; i < 5; ++i) start_column(i);
  std::multiset<double> places;
  for (int i = 0; i < 5; ++i) places.insert(rain_columns[i].x);
  for (double x : places) EXPECT_TRUE(x == 0.0 || x == 14.0 || x == 28.0 || x == 42.0) << x;
  // Five columns compete for at most four places, so at least two must end up sharing one once the
  // candidate limit is reached.
  EXPECT_LT(std::set<double>(places.begin(), places.end()).size(), 5u);
}

class RainLayout : public RainScene {
 protected:
  void SetUp() override {
    RainScene::SetUp();
    // rain_init takes its seed from the tick, so a known tick makes the layout reproducible.
    backend().set_tick(4242);
  }
};

TEST_F(RainLayout, InitSeedsFromTheClockPreparesStripsAndStartsEveryColumn) {
  open_window(400, 300);
  clear_window();
  saver_settings.lines_cnt = 20;
  frame_counter = 17;
  rain_init();
  for (int s = 0; s < kStripCount; ++s) {
    EXPECT_NE(glyph_strips[s].GetSafeHdc(), 0u) << s;
    EXPECT_NE(strip_image(s), nullptr) << s;
  }
  EXPECT_EQ(cell_width, 14);
  EXPECT_EQ(frame_counter, 17);
  EXPECT_EQ(surface().pixel(200, 150), kUntouched);  // no clearing of its own
  // The sheet is let go once the strips are made.
  EXPECT_EQ(sheet_bitmap.GetSafeHandle(), 0u);
  EXPECT_EQ(sheet_surface.surface(), nullptr);

  // The same columns come from seeding with the tick and starting them in slot order.
  std::vector<RainColumn> got(rain_columns, rain_columns + 20);
  // Positions take part in the collision check, so they must be back at 0, as they were at
  // start-up, or the replay would reject other candidates and drift out of step.
  for (int i = 0; i < 20; ++i) rain_columns[i].x = 0.0;
  rain_seed(4242);
  for (int i = 0; i < 20; ++i) start_column(i);
  for (int i = 0; i < 20; ++i) {
    const RainColumn& want = rain_columns[i];
    EXPECT_EQ(got[i].length, want.length) << i;
    EXPECT_EQ(got[i].speed, want.speed) << i;
    EXPECT_EQ(got[i].x, want.x) << i;
    EXPECT_NE(got[i].x, 0.0) << i;
    // Only the first length cells are compared, because start_column leaves the slots after them
    // as they were.
    EXPECT_EQ(std::memcmp(got[i].cells, want.cells, sizeof(GlyphCell) * want.length), 0) << i;
  }
}

TEST_F(RainLayout, RelayoutFillsTheWindowAndScattersHeadsOnWholeCells) {
  open_window(400, 300);
  clear_window();
  saver_settings.lines_cnt = 30;
  for (int i = 0; i < 30; ++i) {
    rain_columns[i].rotation = 3;
    rain_columns[i].grid_y = rain_columns[i].row_y = 42.0;
  }
  double lowest = 0.0, highest = 0.0;
  rain_seed(1);
  // One pass gives only 30 heads. Twenty passes give 600, enough to expect both extremes within
  // two rows of the limits at -294 and 294.
  for (int pass = 0; pass < 20; ++pass) {
    rain_relayout();
    for (int i = 0; i < 30; ++i) {
      const RainColumn& c = rain_columns[i];
      ASSERT_GE(c.head_y, -300.0);
      ASSERT_LE(c.head_y, 300.0);
      ASSERT_EQ(std::fmod(c.head_y, 14.0), 0.0) << c.head_y;
      ASSERT_EQ(c.rotation, 0);
      ASSERT_EQ(c.grid_y, 0.0);
      ASSERT_EQ(c.row_y, 0.0);
      lowest = std::min(lowest, c.head_y);
      highest = std::max(highest, c.head_y);
    }
  }
  EXPECT_LE(lowest, -280.0);
  EXPECT_GE(highest, 280.0);
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x < 400; x += 7) ASSERT_EQ(seen(x, y), "background") << x << "," << y;
}

TEST_F(RainLayout, SecondPassTakesTheLastDrawsInSlotOrder) {
  open_window(400, 300);
  // Equal speeds add a start-height draw to start_column. The heads must still come from the
  // second pass, which overwrites that height.
  for (const int equal_speeds : {0, 1}) {
    saver_settings.lines_speed_low = equal_speeds ? saver_settings.lines_speed : 1;
    saver_settings.lines_cnt = 25;
    rain_seed(900 + equal_speeds);
    rain_relayout();
    // Walk the generator back from its final state: the last 25 draws set the heads 0..24.
    std::vector<std::uint32_t> states;
    // The number of draws in the first pass depends on collisions, so counting forward is not
    // practical. The second pass draws once per column at the very end, which makes the final
    // state the draw of column 24.
    std::uint32_t s = rain_generator_state();
    // Each older state goes in at the front, so the index in the list equals the column slot.
    for (int i = 0; i < 25; ++i, s = rain_model::step_back(s)) states.insert(states.begin(), s);
    for (int i = 0; i < 25; ++i) {
      const double r = rain_model::value_of(states[static_cast<std::size_t>(i)]) * (1.0 / 32767.0);
      // A draw of 0 puts the head at trunc(300 / 14) * 14 = 294, a draw of 1.0 at -294 and a
      // middle draw near 0. The cast truncates toward zero on both sides.
      const double want = static_cast<int>((1 - 2 * r) * 300 / 14) * 14;
      EXPECT_EQ(rain_columns[i].head_y, want) << i << (equal_speeds ? " equal speeds" : "");
    }
  }
}

TEST_F(RainLayout, RelayoutKeepsSlotsBeyondTheCount) {
  open_window(400, 300);
  saver_settings.lines_cnt = 10;
  // Each spare slot gets its own values, so a copy from another slot would be noticed as well as a
  // reset.
  for (int i = 10; i < kColumnSlots; ++i) {
    rain_columns[i].length = 3 + i;
    rain_columns[i].head_y = -1.5 * i;
    rain_columns[i].x = 7.0;
    rain_columns[i].cells[0] = GlyphCell{i % 100, i % 100, i % 100};
  }
  // The raw bytes are saved, so the comparison also covers fields that this test never sets.
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(rain_columns + 10),
                                    reinterpret_cast<unsigned char*>(rain_columns + kColumnSlots));
  rain_seed(3);
  rain_relayout();
  EXPECT_EQ(std::memcmp(before.data(), rain_columns + 10, before.size()), 0);
  for (int i = 0; i < 10; ++i) EXPECT_GE(rain_columns[i].length, 1) << i;
}

TEST_F(RainLayout, RelayoutFollowsTheWindowSize) {
  open_window(400, 300);
  saver_settings.lines_cnt = 40;
  saver_settings.lines_multimon = 0;
  // The monitor shrinks after the window was opened, so the new size can only come from measuring
  // again during the re-layout.
  backend().set_monitors({platform::IRect{0, 0, 200, 120}});
  rain_seed(5);
  rain_relayout();
  EXPECT_EQ(screen_width, 200);
  EXPECT_EQ(screen_height, 120);
  for (int i = 0; i < 40; ++i) {
    EXPECT_LT(rain_columns[i].x, 200.0) << i;
    EXPECT_GE(rain_columns[i].head_y, -120.0) << i;
    EXPECT_LE(rain_columns[i].head_y, 120.0) << i;
  }
}

TEST_F(RainLayout, ReinitReloadsSettingsRebuildsStripsAndRelays) {
  open_window(400, 300);
  rain_init();
  const CBitmap* old_strip = strip_image(0);
  auto& store = backend().memory_store();
  // The values go to the store and not into saver_settings, so only a real reload can bring them
  // into effect.
  store.write_value(settings_key, "lines_cnt", "7");
  store.write_value(settings_key, "lines_font", "0");
  clear_window();
  rain_reinit();
  EXPECT_EQ(saver_settings.lines_cnt, 7);
  EXPECT_EQ(cell_width, 17);
  EXPECT_NE(strip_image(0), old_strip);
  // Drawn from the large sheet, loaded again: its first arm starts at (20, 21), where the
  // small sheet has nothing.
  EXPECT_NE(glyph_strips[8].GetPixel(20, 21), saver_settings.lines_background);
  EXPECT_EQ(seen(5, 5), "background");
  // Font 0 has 17-pixel cells. Heads or positions computed with the earlier width of 14 would not
  // all be multiples of 17.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(std::fmod(rain_columns[i].head_y, 17.0), 0.0) << i;
    EXPECT_EQ(std::fmod(rain_columns[i].x, 17.0), 0.0) << i;
  }
}

}  // namespace
