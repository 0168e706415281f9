// Cost of loading and of saving the settings through the INI file store, as at start-up
// and on Apply (one reading per load, one atomic replacement per save), of loading a file of
// noise lines, and of the whole Apply inside a running rain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell.h"
#include "platform/headless/headless_backend.h"
#include "rain/column_layout.h"
#include "rain/frame_step.h"
#include "platform/store/ini_store.h"
#include "settings/saver_settings.h"
#include "tests/support/program_state.h"

namespace {

// A store file of its own below the system's temporary folder, removed at the end.
class TempStore {
 public:
  TempStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    store_ = std::make_unique<platform::IniStore>(folder_ / "veltrane" / "registry.ini");
  }
  ~TempStore() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  platform::IniStore& store() { return *store_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<platform::IniStore> store_;
};

void BM_LoadSettingsFromIniFile(benchmark::State& state) {
  reset_program_state();
  TempStore temp;
  platform::headless().use_store(&temp.store());
  save_settings();
  for (auto _ : state) {
    load_settings();
    benchmark::DoNotOptimize(saver_settings);
  }
  reset_program_state();
}
BENCHMARK(BM_LoadSettingsFromIniFile)->Unit(benchmark::kMicrosecond);

// One of the two records the save benchmark alternates.
void use_record(bool second) {
  saver_settings.lines_cnt = second ? 60 : 70;
  saver_settings.lines_len_hi = second ? 40 : 45;
  saver_settings.lines_len_low = second ? 4 : 6;
  saver_settings.lines_speed = second ? 30 : 35;
  saver_settings.lines_speed_low = second ? 2 : 3;
  saver_settings.lines_bold = second ? 21 : 22;
  saver_settings.lines_changing = second ? 11 : 12;
  saver_settings.lines_grid = second ? 0 : 2;
  saver_settings.lines_fbold = second ? 0 : 1;
  saver_settings.lines_fchanging = second ? 0 : 1;
  saver_settings.lines_multimon = second ? 0 : 1;
  saver_settings.lines_font = second ? 0 : 1;
  saver_settings.lines_color = second ? 1u : 2u;
  saver_settings.lines_background = second ? 3u : 4u;
  saver_settings.lines_timeout = second ? 5u : 6u;
}

// Alternates two records so every one of the sixteen writes really replaces the file.
void BM_SaveSettingsToIniFile(benchmark::State& state) {
  reset_program_state();
  TempStore temp;
  platform::headless().use_store(&temp.store());
  bool flip = false;
  for (auto _ : state) {
    use_record(flip);
    flip = !flip;
    save_settings();
  }
  reset_program_state();
}
BENCHMARK(BM_SaveSettingsToIniFile)->Unit(benchmark::kMillisecond);

// A store file of 1 MiB or 16 MiB of blank lines with the settings section at its end.
void BM_LoadSettingsFromNoiseFile(benchmark::State& state) {
  reset_program_state();
  TempStore temp;
  platform::headless().use_store(&temp.store());
  save_settings();
  const std::string values = [&] {
    std::FILE* f = std::fopen(temp.store().path().c_str(), "rb");
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
  }();
  std::FILE* f = std::fopen(temp.store().path().c_str(), "wb");
  const std::string noise(static_cast<std::size_t>(state.range(0)) << 20, '\n');
  std::fwrite(noise.data(), 1, noise.size() - values.size(), f);
  std::fwrite(values.data(), 1, values.size(), f);
  std::fclose(f);
  for (auto _ : state) {
    saver_settings = default_settings();
    load_settings();
    benchmark::DoNotOptimize(saver_settings);
  }
  state.SetLabel(std::to_string(state.range(0)) + " MiB of blank lines");
  reset_program_state();
}
BENCHMARK(BM_LoadSettingsFromNoiseFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// Apply as the dialog runs it in the rain at 1920 x 1080: the save, then the re-initialisation
// (reload, strips, re-layout). Argument 1: the re-initialisation alone, to tell the parts apart.
void BM_ApplyInTheRunningRain(benchmark::State& state) {
  reset_program_state();
  TempStore temp;
  platform::headless().use_store(&temp.store());
  platform::headless().set_monitors({platform::IRect{0, 0, 1920, 1080}});
  open_saver_window();
  update_geometry();
  prepare_surface();
  rain_init();
  frame_counter = 600;
  for (int f = 0; f < 100; ++f) {
    ++frame_counter;
    rain_step();
  }
  bool flip = false;
  for (auto _ : state) {
    saver_settings.lines_cnt = flip ? 60 : 70;
    flip = !flip;
    if (state.range(0) == 0) save_settings();
    rain_reinit();
  }
  state.SetLabel(state.range(0) == 0 ? "save and re-initialisation" : "re-initialisation only");
  reset_program_state();
}
BENCHMARK(BM_ApplyInTheRunningRain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
