// Cost of one glyph strip preparation with each sheet, and of its parts: the sheet scan
// and the two render passes. Runs on the headless backend with no pending messages.
#include <benchmark/benchmark.h>

#include <string>

#include "glyphs/strip_preparation.h"
#include "glyphs/strip_rendering.h"
#include "settings/saver_settings.h"
#include "tests/support/program_state.h"

namespace {

// Strip contexts as the rain makes them, and the chosen sheet.
void set_up(int font) {
  reset_program_state();
  for (CDC& strip : glyph_strips) strip.CreateCompatibleDC(nullptr);
  saver_settings.lines_font = font;
}

void BM_PrepareStrips(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  for (auto _ : state) prepare_strips();
  benchmark::DoNotOptimize(glyph_strips[9].GetPixel(20, 20));
  state.SetLabel(state.range(0) ? "small sheet" : "large sheet");
  reset_program_state();
}
BENCHMARK(BM_PrepareStrips)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScanSheet(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  load_strip_images();
  StripScratch scratch;
  for (auto _ : state) {
    scan_sheet(sheet_surface, scratch, kLitPointCapacity);
    benchmark::DoNotOptimize(scratch.lit_points.data());
  }
  state.SetLabel(state.range(0) ? "small sheet" : "large sheet");
  reset_program_state();
}
BENCHMARK(BM_ScanSheet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// range(0): font; range(1): 0 plain, 1 bold.
void BM_RenderStrips(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  load_strip_images();
  const int bold = static_cast<int>(state.range(1));
  for (auto _ : state) render_strips(bold ? 3.0 : 0.0, bold);
  benchmark::DoNotOptimize(glyph_strips[8 + bold].GetPixel(20, 20));
  state.SetLabel(std::string(state.range(0) ? "small" : "large") + (bold ? " bold" : " plain"));
  reset_program_state();
}
BENCHMARK(BM_RenderStrips)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

}  // namespace
