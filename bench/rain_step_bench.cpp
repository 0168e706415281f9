// Cost of one rain frame step after the start-up ramp, at the default settings and at the
// heaviest ones (400 columns of 200 cells), and of a re-layout. Headless backend, real strips.
// The window's damage is taken after every step, as the presenter does; the counters give the
// damaged pixels and rectangles per step. VELTRANE_FULL_REPAINT=1 makes every paint (the
// reference the skipped paints are measured against).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "rain/band_replay.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "rain/paint_cache.h"
#include "rain/rain_arithmetic.h"
#include "rain/rain_state.h"
#include "rain/random_choice.h"
#include "settings/saver_settings.h"
#include "tests/support/program_state.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/started_rain.h"

namespace {

// The run loop's start on a w x h screen: window, surface, strips, columns scattered.
void open_rain(int w, int h, bool heavy, int grid) {
  reset_program_state();
  const char* full = std::getenv("VELTRANE_FULL_REPAINT");
  rain::paint_cache.set_skipping(!(full && full[0] == '1'));
  platform::headless().set_monitors({platform::IRect{0, 0, w, h}});
  if (heavy) use_heaviest_rain();
  saver_settings.lines_grid = grid;
  start_saver_rain();
  frame_counter = 600;
}

// Past the scattered start into a steady rain, the damage taken after every step.
void settle(fw::Surface& window, std::vector<fw::Rect>& damage) {
  for (int f = 0; f < 300; ++f) {
    ++frame_counter;
    rain_step();
    window.take_damage(damage);
  }
}

// 64 MiB written between the steps of a cold benchmark: each step starts with the caches and
// address translations as cold as the run loop's sleep leaves them when other programs run.
class ColdCaches {
 public:
  void chill() {
    for (std::size_t i = 0; i < other_.size(); i += 64) other_[i] = static_cast<unsigned char>(other_[i] + 1);
    benchmark::ClobberMemory();
  }

 private:
  std::vector<unsigned char> other_ = std::vector<unsigned char>(std::size_t{64} << 20);
};

// range: width, height, heavy (0 defaults, 1 400 x 200), grid mode.
void BM_RainStep(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool heavy = state.range(2) != 0;
  open_rain(w, h, heavy, static_cast<int>(state.range(3)));
  fw::Surface& window = *window_dc->surface();
  std::vector<fw::Rect> damage;
  settle(window, damage);
  double pixels = 0, rects = 0;
  for (auto _ : state) {
    ++frame_counter;
    rain_step();
    window.take_damage(damage);
    rects += static_cast<double>(damage.size());
    for (const fw::Rect& r : damage) pixels += static_cast<double>(r.w) * r.h;
  }
  state.counters["damaged_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
  state.counters["rects"] = benchmark::Counter(rects, benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(window_dc->GetPixel(w / 2, h / 2));
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + (heavy ? " 400x200" : " defaults") + " grid " +
                 std::to_string(state.range(3)));
  reset_program_state();
}
BENCHMARK(BM_RainStep)
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 0, 0})
    ->Args({3840, 2160, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({3840, 2160, 1, 1})
    ->Args({3840, 2160, 1, 0})
    ->Unit(benchmark::kMicrosecond);

// The same with cold caches before every step (ColdCaches).
// range: width, height, heavy (0 defaults, 1 400 x 200), band threads (0 never, 1 where the
// program's threshold puts them, 2 always), grid mode. written_px: the pixels the copies and
// fills write.
void BM_RainStepCold(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  open_rain(w, h, state.range(2) != 0, static_cast<int>(state.range(4)));
  const long long thresholds[] = {1LL << 62, rain::BandReplay::kDefaultThreshold, 0};
  rain::band_replay.set_threshold(thresholds[state.range(3)]);
  fw::Surface& window = *window_dc->surface();
  std::vector<fw::Rect> damage;
  settle(window, damage);
  ColdCaches cold;
  const long long written = window.written(), threaded = rain::band_replay.threaded_frames();
  for (auto _ : state) {
    state.PauseTiming();
    cold.chill();
    state.ResumeTiming();
    ++frame_counter;
    rain_step();
    window.take_damage(damage);
  }
  state.counters["written_px"] =
      benchmark::Counter(static_cast<double>(window.written() - written), benchmark::Counter::kAvgIterations);
  state.counters["threaded"] = benchmark::Counter(static_cast<double>(rain::band_replay.threaded_frames() - threaded),
                                                  benchmark::Counter::kAvgIterations);
  static const char* const modes[] = {"one thread", "threshold", "band threads"};
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + (state.range(2) != 0 ? " 400x200" : " defaults") +
                 " grid " + std::to_string(state.range(4)) + ", cold, " + modes[state.range(3)]);
  rain::band_replay.set_threshold(rain::BandReplay::kDefaultThreshold);
  reset_program_state();
}
BENCHMARK(BM_RainStepCold)
    ->Args({1920, 1080, 0, 0, 1})
    ->Args({1920, 1080, 0, 2, 1})
    ->Args({1920, 1080, 0, 0, 0})
    ->Args({1920, 1080, 0, 2, 0})
    ->Args({1920, 1080, 1, 0, 1})
    ->Args({1920, 1080, 1, 2, 1})
    ->Args({1920, 1080, 1, 0, 0})
    ->Args({1920, 1080, 1, 2, 0})
    ->Args({3840, 2160, 0, 0, 1})
    ->Args({3840, 2160, 0, 2, 1})
    ->Args({3840, 2160, 0, 0, 0})
    ->Args({3840, 2160, 0, 2, 0})
    ->Args({3840, 2160, 1, 0, 1})
    ->Args({3840, 2160, 1, 1, 1})
    ->Args({3840, 2160, 1, 2, 1})
    ->Args({3840, 2160, 1, 0, 0})
    ->Args({3840, 2160, 1, 1, 0})
    ->Args({3840, 2160, 1, 2, 0})
    ->Unit(benchmark::kMicrosecond);

// One pass of the floor's cell walk (below): per cell its draw, its occupancy flag tested and
// set, and its glyph cell read. Returns the cells walked; `sum` keeps the work observable.
int walk_cells(std::uint32_t below, std::uint64_t& sum) {
  const int ch = rain::pitch_h(), cw = rain::pitch_w(), in_use = rain::columns_in_use();
  int cells = 0;
  occupancy_map.clear();
  for (int i = 0; i < in_use; ++i) {
    const RainColumn& c = rain_columns[i];
    const int cy0 = static_cast<int>(c.head_y) / ch, cx = static_cast<int>(c.x) / cw;
    if (cx < 0 || cx >= kMapColumns) continue;
    const int end = std::min(c.length, cy0 + 1);
    for (int j = 0, k = c.rotation; j < end; ++j, k = k + 1 == c.length ? 0 : k + 1) {
      const std::size_t flag =
          static_cast<std::size_t>(kMapRows) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(cy0 - j);
      const bool taken = cy0 - j < kMapRows && occupancy_map.test_and_set(flag);
      const GlyphCell& g = c.cells[k];
      sum += (random_value() < below) + taken + static_cast<std::uint64_t>(g.col * 16 + g.row + g.bold);
    }
    cells += end;
  }
  return cells;
}

// A pass's pixel writes: each of `pass`'s rectangles copied from `strip`, in strip-sized pieces.
void copy_pass(fw::Surface& window, const fw::Surface& strip, const std::vector<fw::Rect>& pass) {
  for (const fw::Rect& r : pass) {
    const int wide = std::min(r.w, kStripWidth);
    for (int y = 0; y < r.h; y += kStripHeight)
      window.copy_from(r.x, r.y + y, wide, std::min(r.h - y, kStripHeight), strip, 0, 0);
  }
}

// The floor under a cold frame step: per cell only what every cell of the rain needs (the
// walk above), on the rain's own columns and map after the ramp, with the caches as cold as
// BM_RainStepCold leaves them; no move, no paint cache. With copies, also a pass's pixel
// writes: the last settled step's damaged rectangles copied from a strip (from one spot of
// it, so warmer than the rain's reads). Compare with BM_RainStepCold in one run.
// range: width, height, heavy (0 defaults, 1 400 x 200), copies (0 none, 1 a pass's).
void BM_CellWalkFloorCold(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool heavy = state.range(2) != 0, copies = state.range(3) != 0;
  open_rain(w, h, heavy, 1);
  fw::Surface& window = *window_dc->surface();
  std::vector<fw::Rect> damage;
  settle(window, damage);
  const std::vector<fw::Rect> pass = damage;
  const fw::Surface& strip = *glyph_strips[0].surface();
  ColdCaches cold;
  const std::uint32_t below = values_below(saver_settings.lines_changing * 0.001);
  std::uint64_t sum = 0;
  double cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cold.chill();
    state.ResumeTiming();
    cells += walk_cells(below, sum);
    if (copies) {
      copy_pass(window, strip, pass);
      window.take_damage(damage);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cells"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + (heavy ? " 400x200" : " defaults") + ", cold, floor" +
                 (copies ? " with copies" : ""));
  reset_program_state();
}
BENCHMARK(BM_CellWalkFloorCold)
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({3840, 2160, 1, 0})
    ->Args({3840, 2160, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// A re-layout: geometry (with its message drains), background fill, every column started anew.
void BM_RainRelayout(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool heavy = state.range(2) != 0;
  open_rain(w, h, heavy, 1);
  for (auto _ : state) rain_relayout();
  benchmark::DoNotOptimize(window_dc->GetPixel(w / 2, h / 2));
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + (heavy ? " 400x200" : " defaults"));
  reset_program_state();
}
BENCHMARK(BM_RainRelayout)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
