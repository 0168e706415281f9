// The frame step with glyph cells at factor 1 and at factor 2 on a 3840 x 2160 screen, per
// frame and per painted cell: the scaled cells copy four times the pixels of the plain ones,
// all else is the same work. Headless backend, real strips, steady rain after the ramp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "glyphs/strip_preparation.h"
#include "platform/headless/headless_backend.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "rain/rain_state.h"
#include "settings/saver_settings.h"
#include "tests/support/program_state.h"
#include "tests/support/started_rain.h"

namespace {

void open_rain(int w, int h, int factor, bool heavy) {
  reset_program_state();
  platform::headless().set_monitors({platform::IRect{0, 0, w, h}});
  saver_settings.lines_scale = factor;
  if (heavy) use_heaviest_rain();
  start_saver_rain();
  frame_counter = 600;
}

// Cells painted in the last frame, as the occupancy map marked them.
long marked_cells() {
  long n = 0;
  for (std::size_t i = 0; i < OccupancyMap::kSize; ++i) n += occupancy_map.test(i) ? 1 : 0;
  return n;
}

// range: factor, heavy (0 defaults, 1 400 columns of 200 cells).
void BM_ScaledRainStep(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const bool heavy = state.range(1) != 0;
  open_rain(3840, 2160, factor, heavy);
  // Past the scattered start into a steady rain, counting what a frame paints.
  long cells = 0;
  constexpr int kWarmFrames = 400, kCountedFrames = kWarmFrames / 2;  // the second half is counted
  for (int f = 0; f < kWarmFrames; ++f) {
    ++frame_counter;
    rain_step();
    if (f >= kWarmFrames - kCountedFrames) cells += marked_cells();
  }
  const double cells_per_frame = static_cast<double>(cells) / kCountedFrames;
  for (auto _ : state) {
    ++frame_counter;
    rain_step();
  }
  benchmark::DoNotOptimize(window_dc->GetPixel(1920, 1080));
  state.counters["cells"] = cells_per_frame;
  state.counters["per_cell"] =
      benchmark::Counter(cells_per_frame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("3840x2160 factor " + std::to_string(factor) + (heavy ? " 400x200" : " defaults"));
  reset_program_state();
}
BENCHMARK(BM_ScaledRainStep)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMicrosecond);

// Preparing the strips, with the enlargement at factor 2 and above.
void BM_PrepareScaledStrips(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  open_rain(640, 480, factor, false);
  for (auto _ : state) prepare_strips();
  state.SetLabel("factor " + std::to_string(factor));
  reset_program_state();
}
BENCHMARK(BM_PrepareScaledStrips)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
