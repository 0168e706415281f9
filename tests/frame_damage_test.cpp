// The frame step paints only what changes: long seeded runs through several settings, grid
// modes, re-layouts, strip preparations and window resizes give, frame by frame, the same
// pixels as the same run with every paint made, and every changed pixel lies in the damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/band_replay.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "rain/paint_cache.h"
#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "tests/support/program_fixture.h"
#include "tests/support/started_rain.h"

namespace {

// One part of a run: something done between frames, then a number of frames.
struct Segment {
  std::string name;
  std::function<void()> action;
  int frames;
};

std::uint64_t hash_of(const fw::Surface& s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels and the size
  auto add = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFFu;
      h *= 1099511628211ull;
    }
  };
  add(static_cast<std::uint32_t>(s.width()));
  add(static_cast<std::uint32_t>(s.height()));
  for (std::uint32_t p : s.pixels()) add(p);
  return h;
}

bool covered(const std::vector<fw::Rect>& rects, int x, int y) {
  for (const fw::Rect& r : rects)
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  return false;
}

class FrameDamage : public ProgramTest {
 protected:
  void TearDown() override {
    rain::paint_cache.set_skipping(true);
    rain::band_replay.set_threshold(rain::BandReplay::kDefaultThreshold);
    ProgramTest::TearDown();
  }

  static void resize_to(int w, int h) {
    platform::headless().set_monitors({platform::IRect{0, 0, w, h}});
    update_geometry();
  }

  fw::Surface& window() { return *window_dc->surface(); }

  // The run loop's start, then the segments. Returns the hash of every frame; with `check`
  // every frame's changed pixels are tested against its damage. `area` sums the damage.
  std::vector<std::uint64_t> run(bool skipping, const std::vector<Segment>& segments, bool check, long long& area) {
    reset_program_state();
    rain::paint_cache.set_skipping(skipping);
    backend().set_tick(4242);
    resize_to(280, 210);
    saver_settings.lines_cnt = 45;  // more columns than cell columns: shared cells, diverted paints
    saver_settings.lines_changing = 40;
    start_saver_rain();
    frame_counter = 0;
    std::vector<std::uint64_t> hashes;
    std::vector<fw::Rect> damage;
    area = 0;
    for (const Segment& seg : segments) {
      if (seg.action) seg.action();
      for (int f = 0; f < seg.frames; ++f) {
        window().take_damage(damage);
        const std::vector<std::uint32_t> before = window().pixels();
        const int w = window().width();
        frame_counter += 1;
        rain_step();
        window().take_damage(damage);
        for (const fw::Rect& r : damage) area += static_cast<long long>(r.w) * r.h;
        hashes.push_back(hash_of(window()));
        const std::vector<std::uint32_t> after = window().pixels();
        if (!check || after.size() != before.size()) continue;
        for (std::size_t i = 0; i < before.size(); ++i) {
          if (before[i] == after[i]) continue;
          const int x = static_cast<int>(i % static_cast<std::size_t>(w)),
                    y = static_cast<int>(i / static_cast<std::size_t>(w));
          EXPECT_TRUE(covered(damage, x, y))
              << seg.name << " frame " << f << ": pixel " << x << "," << y << " changed outside the damage";
          if (!covered(damage, x, y)) return hashes;
        }
      }
    }
    return hashes;
  }

  void expect_same_as_full_repaint(const std::vector<Segment>& segments) {
    long long full_area = 0, lean_area = 0;
    const std::vector<std::uint64_t> reference = run(false, segments, false, full_area);
    const std::vector<std::uint64_t> lean = run(true, segments, true, lean_area);
    ASSERT_EQ(lean.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(lean[i], reference[i]) << "frame " << i + 1;
    // Skipping must really happen: the damage is a small part of what a full repaint paints.
    EXPECT_LT(lean_area * 4, full_area) << "damaged " << lean_area << " of " << full_area << " painted pixels";
  }
};

TEST_F(FrameDamage, GridModesAndLiveChangesMatchAFullRepaint) {
  const std::vector<Segment> segments = {
      {"ramp, standard grid", nullptr, 700},
      {"sharp grid after a re-layout",
       [] {
         saver_settings.lines_grid = 2;
         rain_relayout();
       },
       120},
      {"no grid after a re-layout",
       [] {
         saver_settings.lines_grid = 0;
         rain_relayout();
       },
       60},
      {"standard grid without a re-layout", [] { saver_settings.lines_grid = 1; }, 80},
      {"head changes and bold heads off",
       [] {
         saver_settings.lines_fchanging = 1;
         saver_settings.lines_fbold = 0;
         saver_settings.lines_changing = 100;
         rain_relayout();
       },
       100},
      {"background changed without preparing the strips", [] { saver_settings.lines_background = RGB(10, 20, 30); },
       60},
      {"new colours prepared",
       [] {
         saver_settings.lines_color = RGB(200, 40, 90);
         prepare_strips();
         rain_relayout();
       },
       80},
      {"large glyphs",
       [] {
         saver_settings.lines_font = 0;
         prepare_strips();
         rain_relayout();
       },
       80},
      {"sharp grid with equal speeds",
       [] {
         saver_settings.lines_grid = 2;
         saver_settings.lines_speed = saver_settings.lines_speed_low = 7;
         rain_relayout();
       },
       80},
      {"re-initialised from the store", [] { rain_reinit(); }, 80},
  };
  expect_same_as_full_repaint(segments);
}

TEST_F(FrameDamage, ResizesAndOutsideWritesMatchAFullRepaint) {
  const std::vector<Segment> segments = {
      {"ramp", nullptr, 650},
      {"wider window, no re-layout", [] { resize_to(350, 210); }, 40},
      {"smaller window with a re-layout",
       [] {
         resize_to(200, 150);
         rain_relayout();
       },
       60},
      {"window painted over by someone else", [] { window_dc->FillSolidRect(30, 30, 90, 60, RGB(1, 2, 3)); }, 40},
      {"a strip painted over by someone else",
       [] { glyph_strips[9].FillSolidRect(0, 0, kStripWidth, kStripHeight, RGB(250, 0, 0)); }, 40},
      {"strips prepared again", [] { prepare_strips(); }, 40},
      {"dots in the corners that diverted paints copy",
       [] {
         for (int slot : {8, 9, 0}) glyph_strips[slot].SetPixel(3, 4, RGB(255, 255, 255));
       },
       60},
      {"many long columns",
       [] {
         saver_settings.lines_cnt = 120;
         saver_settings.lines_len_low = 30;
         saver_settings.lines_len_hi = 60;
         rain_relayout();
       },
       80},
      {"the settings dialog's jump of the frame count", [] { frame_counter = 10000; }, 40},
  };
  expect_same_as_full_repaint(segments);
}

// Paints at any position, on and off the cell grid, overlapping in every way, straight through
// the two paint operations: with skipping they leave the window as with every paint made.
TEST_F(FrameDamage, ScatteredOverlappingPaintsMatchAFullRepaint) {
  struct Op {
    bool erase;
    int col, row, x, y, shade, bold;
  };
  std::mt19937 random(2024);
  auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // A few places in and around four by four cells, on and off the grid, and a few paints, so
  // that the same paint comes back to the same place after others have overlapped it.
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  places.reserve(42);
  auto near = [&pick](int cells) { return pick(-1, cells) * 14 + (pick(0, 1) == 0 ? 0 : pick(-13, 13)); };
  for (int i = 0; i < 40; ++i) places.push_back(Place{near(3), near(3)});
  places.push_back(Place{200 - 14, 0});  // the corner diverted paints go to; 200 is no whole number of cells
  places.push_back(Place{13 * 14, 0});
  std::vector<Op> ops;
  for (int i = 0; i < 6000; ++i) {
    const Place p = places[static_cast<std::size_t>(pick(0, static_cast<int>(places.size()) - 1))];
    ops.push_back(Op{pick(0, 3) == 0, pick(0, 1), 0, p.x, p.y, pick(3, 4), pick(0, 1)});
  }
  auto replay = [&](bool skipping) {
    reset_program_state();
    rain::paint_cache.set_skipping(skipping);
    resize_to(200, 150);
    open_saver_window();
    update_geometry();
    prepare_surface();
    window_dc->FillSolidRect(0, 0, screen_width, screen_height, saver_settings.lines_background);
    rain_init();
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i % 7 == 0) std::memset(occupancy_map, 0, sizeof occupancy_map);  // a new frame's map
      const Op& op = ops[i];
      if (op.erase) erase_cell(op.x, op.y);
      else blit_glyph(op.col, op.row, op.x, op.y, op.shade, op.bold);
      if (i % 20 == 0) hashes.push_back(hash_of(window()));
    }
    hashes.push_back(hash_of(window()));
    return hashes;
  };
  const std::vector<std::uint64_t> reference = replay(false), lean = replay(true);
  ASSERT_EQ(lean.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(lean[i], reference[i]) << "after paint " << 20 * i;
}

// The band threads make a frame's writes as one thread does: a dense rain (more columns than
// cell columns, long glyph trails) at factors 1 and 2, with paints skipped and with every paint
// made, gives the same pixels and the same damage, frame by frame, whichever thread makes them.
TEST_F(FrameDamage, BandThreadsPaintAndDamageAsOneThread) {
  struct Frames {
    std::vector<std::uint64_t> hashes;
    std::vector<std::vector<fw::Rect>> damage;
  };
  auto run_dense = [this](int factor, bool skipping, bool threads) {
    reset_program_state();
    rain::paint_cache.set_skipping(skipping);
    // Threshold 0: every frame goes to the threads; beyond any frame's pixels: none does.
    rain::band_replay.set_threshold(threads ? 0 : (1LL << 62));
    backend().set_tick(777);
    resize_to(560, 330);
    saver_settings.lines_scale = factor;
    use_heaviest_rain();
    start_saver_rain();
    frame_counter = 600;  // past the ramp: every column runs
    const long long threaded_before = rain::band_replay.threaded_frames();
    Frames out;
    std::vector<fw::Rect> damage;
    window().take_damage(damage);
    for (int f = 0; f < 120; ++f) {
      ++frame_counter;
      rain_step();
      window().take_damage(damage);
      out.hashes.push_back(hash_of(window()));
      out.damage.push_back(damage);
    }
    const long long threaded = rain::band_replay.threaded_frames() - threaded_before;
    EXPECT_EQ(threaded, threads ? 120 : 0) << "frames made on the band threads";
    return out;
  };
  for (const int factor : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "factor " << factor);
    const Frames lean = run_dense(factor, true, false);
    const Frames lean_threads = run_dense(factor, true, true);
    const Frames full = run_dense(factor, false, false);
    const Frames full_threads = run_dense(factor, false, true);
    ASSERT_EQ(lean.hashes.size(), 120u);
    for (std::size_t i = 0; i < lean.hashes.size(); ++i) {
      ASSERT_EQ(lean_threads.hashes[i], lean.hashes[i]) << "frame " << i + 1 << ", paints skipped";
      ASSERT_EQ(full_threads.hashes[i], full.hashes[i]) << "frame " << i + 1 << ", every paint made";
      ASSERT_EQ(lean.hashes[i], full.hashes[i]) << "frame " << i + 1 << ", skipped against made";
      ASSERT_EQ(lean_threads.damage[i], lean.damage[i]) << "frame " << i + 1;
      ASSERT_EQ(full_threads.damage[i], full.damage[i]) << "frame " << i + 1;
    }
    // The case is dense: each band of rows has writes to make in at least half the frames.
    const int bands = rain::BandReplay::kWorkers + 1, h = window().height();
    for (int b = 0; b < bands; ++b) {
      const int y0 = h * b / bands, y1 = h * (b + 1) / bands;
      const auto busy = std::count_if(lean.damage.begin(), lean.damage.end(), [&](const std::vector<fw::Rect>& frame) {
        return std::any_of(frame.begin(), frame.end(), [&](const fw::Rect& r) { return r.y < y1 && r.y + r.h > y0; });
      });
      EXPECT_GE(busy, 60) << "frames with writes in band " << b;
    }
  }
}

}  // namespace
