// One frame of the rain: the start-up ramp, moving and restarting, the grid modes, shades,
// glyph changes, the occupancy rule, and long runs on very large windows.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "rain/random_choice.h"
#include "settings/saver_settings.h"
#include "tests/support/program_state.h"
#include "tests/support/rain_model.h"
#include "tests/support/rain_scene.h"

namespace {

using Rows = std::vector<std::pair<int, std::string>>;  // y of a cell, what it shows

class FrameStep : public RainScene {
 protected:
  static constexpr int kW = 400, kH = 300;
  static constexpr int kCornerX = kW - kPitch;

  void SetUp() override {
    RainScene::SetUp();
    open_labelled(kW, kH);
    saver_settings.lines_cnt = 1;
    saver_settings.lines_changing = 0;
    saver_settings.lines_fchanging = 0;
    saver_settings.lines_fbold = 0;
    saver_settings.lines_grid = 0;
    frame_counter = 601;
    rain_seed(12345);
  }

  void expect_rows(int x, const Rows& rows, const std::string& what) {
    for (const auto& [y, shown] : rows) EXPECT_EQ(seen(x, y), shown) << what << ": cell at " << x << "," << y;
  }

  // Draws made by one step.
  int step_draws() {
    const std::uint32_t before = rain_generator_state();
    rain_step();
    return rain_model::draws_between(before, rain_generator_state()).value_or(-1);
  }
};

// ---- the start-up ramp ----

TEST_F(FrameStep, RampLetsColumnsInByFrame) {
  struct Case {
    int frame;
    int count;
    int active;
  };
  const Case cases[] = {
      {1, 50, 1},    {99, 50, 1},   {100, 50, 5},    {119, 50, 5}, {120, 50, 6}, {599, 50, 29},
      {600, 50, 30}, {601, 50, 50}, {10000, 50, 50}, {1, 1, 1},    {50, 3, 1},   {200, 3, 3},
  };
  for (const auto& c : cases) {
    clear_window();
    saver_settings.lines_cnt = c.count;
    // Two bands of 25 columns, one above the other.
    auto x_of = [](int i) { return 14 * (i % 25); };
    auto y_of = [](int i) {
      const int band = i / 25;
      return 100.0 * (1 + band);
    };
    for (int i = 0; i < c.count; ++i) set_column(i, x_of(i), y_of(i), 1.25 + 0.01 * i, 3);
    frame_counter = c.frame;
    rain_step();
    const std::string what = "frame " + std::to_string(c.frame) + " of " + std::to_string(c.count);
    for (int i = 0; i < c.count; ++i) {
      const bool moves = i < c.active;
      EXPECT_EQ(rain_columns[i].head_y, moves ? y_of(i) + (1.25 + 0.01 * i) : y_of(i)) << what << " column " << i;
      EXPECT_EQ(seen(x_of(i), static_cast<int>(y_of(i)) + 1), moves ? glyph(8, 0, 0) : "untouched")
          << what << " column " << i;
    }
    // Held-back columns make the first one run at 3 pixels a frame; otherwise it keeps its speed.
    EXPECT_EQ(rain_columns[0].speed, c.active < c.count ? 3.0 : 1.25) << what;
  }
}

// ---- restart ----

TEST_F(FrameStep, RestartOnceTheTailHasLeftTheBottom) {
  struct Case {
    double head_y;
    bool restarts;
  };
  // Length 3 and speed 2: the rule is (head_y + 2 - 42) - 2 > 300.
  const Case cases[] = {{341.0, false}, {342.0, false}, {342.5, true}, {1000.0, true}, {1e300, true}};
  for (const auto& c : cases) {
    clear_window();
    set_column(0, 140.0, c.head_y, 2.0, 3);
    rain_step();
    const RainColumn& col = rain_columns[0];
    if (!c.restarts) {
      EXPECT_EQ(col.head_y, c.head_y + 2.0) << c.head_y;
      EXPECT_EQ(col.x, 140.0) << c.head_y;
      continue;
    }
    // Started anew with unequal speeds: head at 0, a new place, painted in the top row only.
    EXPECT_EQ(col.head_y, 0.0) << c.head_y;
    EXPECT_NE(col.x, 140.0) << c.head_y;
    EXPECT_GE(col.length, saver_settings.lines_len_low);
    EXPECT_LE(col.length, saver_settings.lines_len_hi);
    const int x = static_cast<int>(col.x);
    const GlyphCell& head = col.cells[0];
    EXPECT_EQ(seen(x, 0), glyph(8 + head.bold, head.col, head.row)) << c.head_y;
    EXPECT_EQ(seen(x, kPitch), "untouched") << c.head_y;
  }
}

TEST_F(FrameStep, RestartWithEqualSpeedsKeepsTheStaggeredHeight) {
  saver_settings.lines_speed = saver_settings.lines_speed_low = 5;
  set_column(0, 140.0, 400.0, 2.0, 3);
  rain_step();
  const double y = rain_columns[0].head_y;
  EXPECT_LE(y, 0.0);
  EXPECT_GE(y, -300.0);
  EXPECT_EQ(std::fmod(y, 14.0), 0.0);
}

// ---- grid modes ----

TEST_F(FrameStep, GridModesPlaceRotateAndErase) {
  struct Case {
    int grid;
    int rotation;
    double grid_y;
    Rows rows;
    int rotation_after;
    double grid_y_after;
  };
  const std::string bg = "background", none = "untouched";
  // Length 5, head from 200.5 moving 2: exact height 202.5, snapped row 196.
  const Case cases[] = {
      {0,
       0,
       168.0,
       {{202, glyph(8, 0, 0)},
        {188, glyph(6, 1, 0)},
        {174, glyph(4, 2, 0)},
        {160, glyph(2, 3, 0)},
        {146, glyph(0, 4, 0)},
        {132, bg},
        {118, bg},
        {104, bg},
        {103, none},
        {216, none}},
       0,
       168.0},
      // Two rows moved since the last rotation step: the ring turns once, 2 + 3 erases.
      {1,
       0,
       168.0,
       {{196, glyph(8, 0, 0)},
        {182, glyph(6, 0, 0)},
        {168, glyph(4, 1, 0)},
        {154, glyph(2, 2, 0)},
        {140, glyph(0, 3, 0)},
        {126, bg},
        {112, bg},
        {98, bg},
        {84, bg},
        {70, bg},
        {69, none},
        {210, none}},
       1,
       196.0},
      {2,
       0,
       168.0,
       {{196, glyph(8, 0, 0)},
        {182, glyph(6, 1, 0)},
        {168, glyph(4, 2, 0)},
        {154, glyph(2, 3, 0)},
        {140, glyph(0, 4, 0)},
        {126, bg},
        {70, bg},
        {69, none}},
       0,
       196.0},
      {1,
       4,
       168.0,  // the ring wraps to 0
       {{196, glyph(8, 0, 0)}, {182, glyph(6, 1, 0)}, {140, glyph(0, 4, 0)}, {70, bg}},
       0,
       196.0},
      {1,
       2,
       168.0,
       {{196, glyph(8, 0, 0)},
        {182, glyph(6, 3, 0)},
        {168, glyph(4, 4, 0)},
        {154, glyph(2, 0, 0)},
        {140, glyph(0, 1, 0)}},
       3,
       196.0},
      // Same row as the last rotation step: no turn, three erases only.
      {1,
       2,
       196.0,
       {{196, glyph(8, 0, 0)},
        {182, glyph(6, 4, 0)},
        {168, glyph(4, 0, 0)},
        {154, glyph(2, 1, 0)},
        {140, glyph(0, 2, 0)},
        {126, bg},
        {112, bg},
        {98, bg},
        {84, none}},
       2,
       196.0},
      {2, 3, 196.0, {{182, glyph(6, 1, 0)}, {140, glyph(0, 4, 0)}, {84, none}}, 0, 196.0},
  };
  for (const auto& c : cases) {
    clear_window();
    saver_settings.lines_grid = c.grid;
    RainColumn& col = set_column(0, 140.0, 200.5, 2.0, 5);
    col.rotation = c.rotation;
    col.grid_y = c.grid_y;
    col.row_y = c.grid_y;
    rain_step();
    const std::string what = "grid " + std::to_string(c.grid) + " rotation " + std::to_string(c.rotation) + " grid_y " +
                             std::to_string(c.grid_y);
    expect_rows(140, c.rows, what);
    EXPECT_EQ(col.rotation, c.rotation_after) << what;
    EXPECT_EQ(col.grid_y, c.grid_y_after) << what;
    EXPECT_EQ(col.row_y, 196.0) << what;
    EXPECT_EQ(col.head_y, 202.5) << what;
  }
}

TEST_F(FrameStep, CellsArePaintedWhole) {
  set_column(0, 140.0, 200.5, 2.0, 5);
  rain_step();
  // The head at 202 covers 202..215 and 140..153; nothing of it spills over.
  for (int y = 202; y < 216; ++y)
    for (int x = 140; x < 154; ++x) ASSERT_EQ(seen(x, y), glyph(8, 0, 0)) << x << "," << y;
  EXPECT_EQ(seen(139, 210), "untouched");
  EXPECT_EQ(seen(154, 210), "untouched");
  EXPECT_EQ(seen(145, 216), "untouched");
}

TEST_F(FrameStep, ShadesFallFromHeadToTail) {
  struct Case {
    int length;
    std::vector<int> shades;
  };
  const Case cases[] = {
      {5, {4, 3, 2, 1, 0}},
      {10, {4, 3, 3, 2, 2, 2, 1, 1, 0, 0}},
      {2, {4, 2}},
      {1, {4}},
  };
  for (const auto& c : cases) {
    clear_window();
    set_column(0, 56.0, 269.0, 1.0, c.length);
    rain_step();
    for (int j = 0; j < c.length; ++j)
      EXPECT_EQ(seen(56, 270 - 14 * j), glyph(2 * c.shades[static_cast<std::size_t>(j)], j, 0))
          << "length " << c.length << " position " << j;
    // Three erases above the tail, then nothing.
    const int above = 270 - 14 * c.length;
    for (int e = 0; e < 3; ++e) EXPECT_EQ(seen(56, above - 14 * e), "background") << "length " << c.length;
    EXPECT_EQ(seen(56, above - 14 * 2 - 1), "untouched") << "length " << c.length;
  }
}

TEST_F(FrameStep, BoldHeadIsForThePaintOnly) {
  struct Case {
    int fbold;
    int head_bold;
    int head_slot;
  };
  const Case cases[] = {{1, 0, 9}, {0, 0, 8}, {0, 1, 9}, {1, 1, 9}};
  for (const auto& c : cases) {
    clear_window();
    saver_settings.lines_fbold = c.fbold;
    RainColumn& col = set_column(0, 140.0, 200.5, 2.0, 5);
    col.cells[0].bold = static_cast<std::int8_t>(c.head_bold);
    col.cells[1].bold = 1;
    rain_step();
    EXPECT_EQ(seen(140, 202), glyph(c.head_slot, 0, 0)) << c.fbold << "/" << c.head_bold;
    EXPECT_EQ(seen(140, 188), glyph(7, 1, 0)) << c.fbold << "/" << c.head_bold;
    EXPECT_EQ(col.cells[0].bold, c.head_bold);
  }
}

// ---- glyph changes ----

TEST_F(FrameStep, HeadGlyphChangesWhenItEntersANewRow) {
  saver_settings.lines_fchanging = 1;
  saver_settings.lines_grid = 1;
  saver_settings.lines_bold = 30;
  for (const double row_y : {168.0, 196.0}) {
    clear_window();
    RainColumn& col = set_column(0, 140.0, 200.5, 2.0, 5);
    col.grid_y = 168.0;
    col.row_y = row_y;
    const bool changed = row_y != 196.0;
    const std::uint32_t seed = 2468;
    rain_seed(seed);
    rain_step();
    // The ring turned to 1: the head shows cell 4.
    GlyphCell want{4, 0, 0};
    if (changed) {
      rain_model::Lcg g{seed};
      g.next();  // the change draw of position 0
      want = rain_model::glyph(g, 30);
    }
    EXPECT_EQ(col.cells[4].col, want.col) << row_y;
    EXPECT_EQ(col.cells[4].row, want.row) << row_y;
    EXPECT_EQ(col.cells[4].bold, want.bold) << row_y;
    EXPECT_EQ(seen(140, 196), glyph(8 + want.bold, want.col, want.row)) << row_y;
    EXPECT_EQ(col.row_y, 196.0);
  }
}

TEST_F(FrameStep, OneDrawPerPaintedPositionWhenNothingChanges) {
  struct Case {
    int grid;
    double head_y;  // before the move of 1
    double grid_y;
    int draws;
  };
  const Case cases[] = {
      {0, 249.0, 0.0, 8},     // 5 glyphs + 3 erases, all inside
      {0, 4.0, 0.0, 2},       // head at 5, position 1 at -9, position 2 ends the loop
      {0, -15.0, 0.0, 1},     // head at -14 still touches the window
      {0, -21.0, 0.0, 0},     // head wholly above: nothing drawn
      {1, 201.5, 168.0, 10},  // two rows moved: 5 + 2 + 3
      {1, -140.0, 0.0, 0},    // nine rows up since a re-layout: the loop is empty
      {2, 201.5, 196.0, 8},
  };
  for (const auto& c : cases) {
    clear_window();
    saver_settings.lines_grid = c.grid;
    RainColumn& col = set_column(0, 140.0, c.head_y, 1.0, 5);
    col.grid_y = c.grid_y;
    std::vector<GlyphCell> before(col.cells, col.cells + kCellSlots);
    EXPECT_EQ(step_draws(), c.draws) << "grid " << c.grid << " head " << c.head_y;
    EXPECT_EQ(std::memcmp(before.data(), col.cells, sizeof col.cells), 0) << "grid " << c.grid << " head " << c.head_y;
    if (c.draws == 0) {
      for (int y = 0; y < kH; y += 7) ASSERT_EQ(seen(140, y), "untouched") << y;
    }
  }
}

TEST_F(FrameStep, ChangesReachSpareSlotsAtErasePositionsOnly) {
  saver_settings.lines_changing = 100;
  RainColumn& col = set_column(0, 140.0, 200.0, 0.0, 5);
  const std::vector<GlyphCell> before(col.cells, col.cells + kCellSlots);
  std::vector<bool> changed(kCellSlots, false);
  for (int frame = 0; frame < 400; ++frame) {
    rain_step();
    for (std::size_t k = 0; k < changed.size(); ++k)
      if (std::memcmp(&col.cells[k], &before[k], sizeof(GlyphCell)) != 0) changed[k] = true;
  }
  // Positions 0..7 use slots 0..7 (no rotation in grid mode 0); nothing else is ever written.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(changed[k]) << k;
  for (std::size_t k = 8; k < changed.size(); ++k) ASSERT_FALSE(changed[k]) << k;
}

// A long column's draws, at change rates that make changes rare, frequent and common: each
// position draws once and a draw under the rate changes the glyph of its ring cell at once,
// modelled here draw by draw. Grid mode 1, the head resting on row 20 (y 280): positions 0..20
// lie in the window, position 21 at y -14 still touches it, 22 ends the walk.
TEST_F(FrameStep, LongColumnsChangeTheGlyphsTheirDrawsPick) {
  constexpr int kLength = 60, kPositions = 22;
  saver_settings.lines_grid = 1;
  saver_settings.lines_bold = 30;
  int changes = 0;
  for (const int changing : {10, 60, 100}) {
    saver_settings.lines_changing = changing;
    for (const int rotation : {0, 7, 59}) {
      for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        clear_window();
        RainColumn& col = set_column(0, 140.0, 280.0, 0.0, kLength);
        col.rotation = rotation;
        col.grid_y = col.row_y = 280.0;
        std::vector<GlyphCell> want(col.cells, col.cells + kCellSlots);
        rain_model::Lcg g{seed};
        for (int j = 0; j < kPositions; ++j) {
          // The head does not rotate (no head changes): it shows cell 0.
          const int k = j == 0 ? 0 : (j - rotation + kLength) % kLength;
          if (static_cast<double>(g.next()) * (1.0 / 32767.0) < changing * 0.001) {
            want[static_cast<std::size_t>(k)] = rain_model::glyph(g, 30);
            ++changes;
          }
        }
        rain_seed(seed);
        rain_step();
        const std::string what = "changing " + std::to_string(changing) + " rotation " + std::to_string(rotation) +
                                 " seed " + std::to_string(seed);
        ASSERT_EQ(rain_generator_state(), g.state) << what;
        for (std::size_t k = 0; k < want.size(); ++k) {
          ASSERT_EQ(col.cells[k].col, want[k].col) << what << " cell " << k;
          ASSERT_EQ(col.cells[k].row, want[k].row) << what << " cell " << k;
          ASSERT_EQ(col.cells[k].bold, want[k].bold) << what << " cell " << k;
        }
      }
    }
  }
  // 3 x 60 x 22 draws at rates 0.01, 0.06 and 0.1: some 600 changes.
  EXPECT_GT(changes, 300);
}

// ---- the occupancy rule ----

TEST_F(FrameStep, LowerSlotWinsSharedCellsAndLosersGoToTheCorner) {
  struct Case {
    int a_slot;  // -1: column A alone
    Rows rows;
    std::string corner;
  };
  const std::string bg = "background";
  // Column A: head at 98, length 3; column B: head at 112, length 3; both at x = 140.
  const Case cases[] = {
      {-1,
       {{98, glyph(8, 0, 0)}, {84, glyph(4, 1, 0)}, {70, glyph(2, 2, 0)}, {56, bg}, {28, bg}, {112, "untouched"}},
       "untouched"},
      {0,
       {{112, glyph(8, 5, 1)}, {98, glyph(8, 0, 0)}, {84, glyph(4, 1, 0)}, {70, glyph(2, 2, 0)}, {56, bg}, {28, bg}},
       bg},
      {1, {{112, glyph(8, 5, 1)}, {98, glyph(4, 6, 1)}, {84, glyph(2, 7, 1)}, {70, bg}, {56, bg}, {28, bg}}, bg},
  };
  for (const auto& c : cases) {
    clear_window();
    const int a = c.a_slot < 0 ? 0 : c.a_slot;
    saver_settings.lines_cnt = c.a_slot < 0 ? 1 : 2;
    set_column(a, 140.0, 96.0, 2.0, 3);
    if (c.a_slot >= 0) {
      RainColumn& b = set_column(1 - a, 140.0, 110.0, 2.0, 3);
      for (int k = 0; k < 3; ++k) b.cells[k] = GlyphCell{k + 5, 1, 0};
    }
    rain_step();
    const std::string what = "column A in slot " + std::to_string(c.a_slot);
    expect_rows(140, c.rows, what);
    EXPECT_EQ(seen(kCornerX, 0), c.corner) << what;
  }
}

TEST_F(FrameStep, TopRowErasesAreNeverDiverted) {
  struct Case {
    int b_length;
    std::string at_top;
    std::string corner;
  };
  // Column A (slot 0) shows its head in the top row; column B (slot 1) at the same x, head at 42,
  // either erases the top row (length 3) or paints a glyph there (length 4).
  const Case cases[] = {
      {3, "background", "untouched"},
      {4, glyph(8, 0, 0), "background"},
  };
  for (const auto& c : cases) {
    clear_window();
    saver_settings.lines_cnt = 2;
    set_column(0, 140.0, -2.0, 2.0, 1);
    set_column(1, 140.0, 40.0, 2.0, c.b_length);
    rain_step();
    EXPECT_EQ(seen(140, 0), c.at_top) << c.b_length;
    EXPECT_EQ(seen(kCornerX, 0), c.corner) << c.b_length;
  }
}

TEST_F(FrameStep, TheMapIsClearedAtTheStartOfEveryFrame) {
  std::memset(occupancy_map, 1, sizeof occupancy_map);
  set_column(0, 140.0, 200.5, 2.0, 5);
  rain_step();
  EXPECT_EQ(seen(140, 202), glyph(8, 0, 0));
  EXPECT_EQ(seen(kCornerX, 0), "untouched");
  // Flags left: the five glyphs and three erases of this frame.
  int flags = 0;
  for (std::uint8_t f : occupancy_map) flags += f;
  EXPECT_EQ(flags, 8);
}

TEST_F(FrameStep, NoColumnsMeansNothingButTheClearedMap) {
  saver_settings.lines_cnt = 0;
  std::memset(occupancy_map, 1, sizeof occupancy_map);
  set_column(0, 140.0, 200.5, 2.0, 5);
  EXPECT_EQ(step_draws(), 0);
  EXPECT_EQ(rain_columns[0].head_y, 200.5);
  for (std::uint8_t f : occupancy_map) ASSERT_EQ(f, 0);
  EXPECT_EQ(seen(140, 202), "untouched");
}

TEST_F(FrameStep, WhenTheMarksRunOutNoEarlierByteReadsAsSet) {
  std::memset(occupancy_map, 0, sizeof occupancy_map);
  // Every byte value a frame can have written, each alone in its block of the map (the first
  // and the last byte among them), and one glyph's flag set by a frame.
  std::vector<std::size_t> at;
  for (int v = 2; v <= 255; ++v) {
    const std::size_t i = v == 2 ? 0 : v == 255 ? OccupancyMap::kSize - 1 : static_cast<std::size_t>(v) * 2333 + 7;
    occupancy_map[i] = static_cast<std::uint8_t>(v);
    at.push_back(i);
  }
  occupancy_map.test_and_set(123457);
  at.push_back(123457);
  // 254 frames take every mark once more: the marks run out on the way.
  for (int frame = 0; frame < 254; ++frame) occupancy_map.clear();
  for (const std::size_t i : at) EXPECT_FALSE(occupancy_map.test(i)) << "byte " << i;
  int flags = 0;
  for (std::uint8_t f : occupancy_map) flags += f;
  EXPECT_EQ(flags, 0);
  EXPECT_FALSE(occupancy_map.test_and_set(123457));
  EXPECT_TRUE(occupancy_map.test_and_set(123457));
}

struct Paint {
  bool erase;
  int col, row, x, y, shade, bold;
};
struct Spot {
  int x, y;
  std::string shown;
};

TEST_F(FrameStep, PaintOperationsAndTheirFlags) {
  struct Case {
    const char* name;
    std::vector<Paint> paints;
    std::vector<Spot> spots;
    std::string corner;
  };
  const std::string bg = "background", none = "untouched";
  const Case cases[] = {
      {"one glyph", {{false, 3, 4, 28, 28, 2, 1}}, {{28, 28, glyph(5, 3, 4)}}, none},
      {"second glyph diverted",
       {{false, 3, 4, 28, 28, 2, 1}, {false, 7, 7, 28, 28, 4, 0}},
       {{28, 28, glyph(5, 3, 4)}},
       bg},
      {"erase then glyph", {{true, 0, 0, 28, 28, 0, 0}, {false, 7, 7, 28, 28, 4, 0}}, {{28, 28, bg}}, bg},
      {"erase in row 0 sets no flag",
       {{true, 0, 0, 28, 5, 0, 0}, {false, 7, 7, 28, 5, 4, 0}},
       {{28, 5, glyph(8, 7, 7)}},
       none},
      {"glyph at -5 counts as row 0",
       {{false, 1, 1, 28, -5, 4, 0}, {false, 2, 2, 28, -5, 4, 0}},
       {{28, 0, glyph(8, 1, 1)}},
       bg},
      {"x of -5 counts as column 0",
       {{false, 1, 1, -5, 28, 4, 0}, {false, 2, 2, 0, 28, 4, 0}},
       {{0, 28, glyph(8, 1, 1)}},
       bg},
      {"far left has no flag and paints nothing",
       {{false, 1, 1, -20, 28, 4, 0}, {false, 2, 2, -20, 28, 4, 0}},
       {{0, 28, none}},
       none},
      {"right of the window flags but paints nothing",
       {{false, 1, 1, kW + 1, 28, 4, 0}, {false, 2, 2, kW + 1, 28, 4, 0}},
       {{kW - 1, 28, none}},
       bg},
      {"last map column", {{false, 1, 1, 599 * 14, 14, 4, 0}, {false, 1, 1, 599 * 14, 14, 4, 0}}, {}, bg},
      {"beyond the map columns", {{false, 1, 1, 600 * 14, 14, 4, 0}, {false, 1, 1, 600 * 14, 14, 4, 0}}, {}, none},
      {"last map row", {{true, 0, 0, 28, 999 * 14, 0, 0}, {true, 0, 0, 28, 999 * 14, 0, 0}}, {}, bg},
      {"beyond the map rows", {{true, 0, 0, 28, 1000 * 14, 0, 0}, {true, 0, 0, 28, 1000 * 14, 0, 0}}, {}, none},
      {"no such strip",
       {{false, 1, 1, 28, 28, 5, 0}, {false, 1, 1, 56, 28, -1, 0}, {false, 1, 1, 84, 28, 4, 2}},
       {{28, 28, none}, {56, 28, none}, {84, 28, none}},
       none},
      {"extreme coordinates",
       {{false, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 4, 1},
        {false, 0, 0, INT_MIN, INT_MIN, 0, 0},
        {true, 0, 0, INT_MIN, INT_MAX, 0, 0},
        {true, 0, 0, INT_MAX, INT_MIN, 0, 0}},
       {{0, 0, none}, {kW - 1, kH - 1, none}},
       none},
  };
  for (const auto& c : cases) {
    clear_window();
    std::memset(occupancy_map, 0, sizeof occupancy_map);
    for (const Paint& p : c.paints) {
      if (p.erase) erase_cell(p.x, p.y);
      else blit_glyph(p.col, p.row, p.x, p.y, p.shade, p.bold);
    }
    for (const Spot& spot : c.spots) EXPECT_EQ(seen(spot.x, spot.y), spot.shown) << c.name;
    EXPECT_EQ(seen(kCornerX, 0), c.corner) << c.name;
  }
}

// ---- unusual column states ----

TEST_F(FrameStep, UnusualColumnStatesStayDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int grid;
    double head_y, speed, grid_y;
    int length, rotation;
  };
  const Case cases[] = {
      {"far above", 0, -1e300, 2.0, 0.0, 5, 0},        {"far above on the grid", 1, -1e300, 2.0, 0.0, 5, 0},
      {"far below", 1, 1e12, 2.0, -1e12, 5, 0},        {"endless speed", 0, 10.0, inf, 0.0, 5, 0},
      {"no number", 1, nan, 2.0, nan, 5, 0},           {"never started", 0, 0.0, 0.0, 0.0, 0, 0},
      {"ring out of range", 1, 100.0, 2.0, 0.0, 5, 9}, {"length beyond the table", 0, 100.0, 2.0, 0.0, 5000, 0},
  };
  for (const auto& c : cases) {
    saver_settings.lines_grid = c.grid;
    saver_settings.lines_changing = 100;
    RainColumn& col = set_column(0, 140.0, c.head_y, c.speed, 5);
    col.length = c.length;
    col.rotation = c.rotation;
    col.grid_y = c.grid_y;
    for (int frame = 0; frame < 3; ++frame) rain_step();
    EXPECT_GE(col.length, 1) << c.name;
    EXPECT_LE(col.length, kCellSlots) << c.name;
    EXPECT_GE(col.rotation, 0) << c.name;
    EXPECT_LT(col.rotation, col.length) << c.name;
  }
}

// ---- whole runs ----

class RainRun : public RainScene {
 protected:
  // The program's own path: window, start-up with the strips, re-layout.
  void start(int w, int h, std::uint32_t tick) {
    backend().set_tick(tick);
    open_window(w, h);
    run_loop_prologue();
  }
  void run_loop_prologue() {
    window_dc->FillSolidRect(0, 0, screen_width, screen_height, saver_settings.lines_background);
    rain_init();
    rain_relayout();
  }
  void frames(int n) {
    for (int f = 0; f < n; ++f) {
      frame_counter += 1;
      rain_step();
    }
  }
  void expect_sound_columns(const std::string& what) {
    for (int i = 0; i < saver_settings.lines_cnt; ++i) {
      const RainColumn& c = rain_columns[i];
      ASSERT_GE(c.length, saver_settings.lines_len_low) << what << " column " << i;
      ASSERT_LE(c.length, saver_settings.lines_len_hi) << what << " column " << i;
      ASSERT_GE(c.rotation, 0) << what << " column " << i;
      ASSERT_LT(c.rotation, c.length) << what << " column " << i;
      ASSERT_EQ(std::fmod(c.x, cell_width), 0.0) << what << " column " << i;
      ASSERT_GE(c.x, 0.0) << what << " column " << i;
      ASSERT_LT(c.x, screen_width) << what << " column " << i;
      for (int k = 0; k < c.length; ++k) {
        ASSERT_TRUE(c.cells[k].col >= 0 && c.cells[k].col <= 15) << what << " column " << i << " cell " << k;
        ASSERT_TRUE(c.cells[k].row >= 0 && c.cells[k].row <= 10) << what << " column " << i << " cell " << k;
        ASSERT_TRUE(c.cells[k].bold == 0 || c.cells[k].bold == 1) << what << " column " << i << " cell " << k;
      }
    }
  }
};

TEST_F(RainRun, ASeededRunIsReproducible) {
  auto run = [this](std::uint32_t tick) {
    reset_program_state();
    saver_settings.lines_cnt = 40;
    saver_settings.lines_changing = 60;
    saver_settings.lines_fchanging = 1;
    start(320, 240, tick);
    frames(700);  // through the ramp
    return surface().pixels();
  };
  const auto first = run(777), second = run(777), other = run(778);
  EXPECT_TRUE(first == second);
  EXPECT_FALSE(first == other);
}

TEST_F(RainRun, AVeryWideWindowRunsCleanInEveryGridMode) {
  saver_settings.lines_cnt = 400;
  saver_settings.lines_len_low = saver_settings.lines_len_hi = 200;
  saver_settings.lines_speed = saver_settings.lines_speed_low = 200;
  saver_settings.lines_changing = 100;
  saver_settings.lines_fchanging = 1;
  start(12000, 3000, 1);
  ASSERT_GT(screen_width / cell_width, kMapColumns);  // part of the window lies beyond the map
  frame_counter = 600;
  for (int grid : {1, 2, 0}) {
    saver_settings.lines_grid = grid;
    rain_relayout();
    frames(12);
    expect_sound_columns("grid " + std::to_string(grid));
  }
  // The cells beyond the map were painted like all others.
  const std::uint32_t bg = fw::to_pixel(saver_settings.lines_background);
  long long lit = 0;
  for (int y = 0; y < screen_height; y += 3)
    for (int x = kMapColumns * cell_width; x < screen_width; x += 3) lit += surface().pixel(x, y) != bg;
  EXPECT_GT(lit, 0);
}

TEST_F(RainRun, BeyondTheMapPaintsFollowNoOccupancyRule) {
  // Two columns on one x: inside the map the lower slot's head stands, beyond it the later paint does.
  struct Case {
    int cell_column;
    int standing_slot;
  };
  for (const Case c : {Case{599, 0}, Case{600, 1}}) {
    reset_program_state();
    open_labelled(9000, 200);
    saver_settings.lines_cnt = 2;
    saver_settings.lines_changing = 0;
    saver_settings.lines_fbold = 0;
    saver_settings.lines_grid = 0;
    frame_counter = 601;
    const double x = 14.0 * c.cell_column;
    set_column(0, x, 96.0, 2.0, 1);
    set_column(1, x, 96.0, 2.0, 1).cells[0] = GlyphCell{9, 9, 0};
    rain_step();
    const GlyphCell& g = rain_columns[c.standing_slot].cells[0];
    EXPECT_EQ(seen(static_cast<int>(x), 98), glyph(8, g.col, g.row)) << c.cell_column;
  }
}

TEST_F(RainRun, AVeryTallWindowSkipsChangesPastTheCellTable) {
  open_labelled(100, 17000);
  ASSERT_GT(screen_height / cell_height, kMapRows);  // rows beyond the map as well
  saver_settings.lines_cnt = 1;
  saver_settings.lines_grid = 1;
  saver_settings.lines_changing = 1000;  // every position changes its glyph
  frame_counter = 601;
  RainColumn& col = set_column(0, 28.0, 16900.0, 0.5, 200);
  for (int k = 0; k < kCellSlots; ++k) col.cells[k] = GlyphCell{99, 99, 99};
  rain_step();
  // 1207 rows moved since grid_y 0: positions reach the window top with cell indices up to 1207.
  for (int k = 0; k < kCellSlots; ++k) ASSERT_NE(col.cells[k].col, 99) << k;
  EXPECT_EQ(col.rotation, 1);
  // The head is in row 1207, the tail (cell 198, changed once, at its own position) in row 1008.
  EXPECT_EQ(seen(28, 16898).rfind("glyph 9", 0), 0u);
  const GlyphCell& tail = col.cells[198];
  EXPECT_EQ(seen(28, 16898 - 14 * 199), glyph(tail.bold, tail.col, tail.row));
  EXPECT_EQ(seen(28, 0), "background");
}

TEST_F(RainRun, AVeryTallWindowAfterARelayoutRunsClean) {
  saver_settings.lines_cnt = 7;
  saver_settings.lines_len_low = saver_settings.lines_len_hi = 200;
  saver_settings.lines_speed = 200;
  saver_settings.lines_changing = 100;
  start(100, 17000, 3);
  frame_counter = 601;
  for (int grid : {1, 2}) {
    saver_settings.lines_grid = grid;
    for (int n = 0; n < 4; ++n) {
      rain_relayout();
      frames(3);
      expect_sound_columns("grid " + std::to_string(grid));
    }
  }
}

}  // namespace
