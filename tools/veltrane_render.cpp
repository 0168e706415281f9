// veltrane-render: runs the full-screen saver's real path on the headless backend, one
// monitor of the given size on its virtual clock, and writes the window as it stands
// after the last frame step to a PNG.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "app/shell.h"
#include "platform/headless/headless_backend.h"
#include "platform/store/ini_store.h"
#include "settings/saver_settings.h"
#include "platform/store/overlay_store.h"
#include "tools/png_writer.h"
#include "tools/render_options.h"

namespace {

std::uint32_t clock_tick() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = tools::parse_render_options(args, error);
  if (!options) {
    std::fprintf(stderr, "veltrane-render: %s\n%s", error.c_str(), tools::kRenderUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(tools::kRenderUsage, stdout);
    return 0;
  }

  auto& backend = platform::headless();
  platform::IniStore stored(platform::IniStore::default_path());
  platform::OverlayStore store(stored, settings_key, options->settings);
  backend.use_store(&store);
  backend.set_monitors({platform::IRect{0, 0, options->width, options->height}});
  const std::uint32_t start = options->seed.value_or(clock_tick());
  backend.set_tick(start);

  // Each pass sleeps 10 ms right after its frame step, so pass N's sleep ends at start + 10 N.
  fw::Surface picture;
  bool captured = false;
  backend.at(start + 10u * static_cast<std::uint32_t>(options->frames), [&] {
    if (frame_counter != options->frames || !current_window) return;
    if (const fw::Surface* s = backend.window_surface(current_window->GetSafeHwnd())) picture = *s;
    captured = true;
    current_window->ShowWindow(SW_HIDE);  // the saver ends by its own rule: a hidden window
  });

  the_app.set_app_name("veltrane");
  the_app.set_command_line("/S");
  try {
    the_app.InitInstance();
  } catch (const platform::ProcessExit& e) {
    std::fprintf(stderr, "veltrane-render: the saver ended with status %d before frame %d\n", e.status,
                 options->frames);
    return e.status == 0 ? 1 : e.status;
  }
  if (!captured) {
    std::fprintf(stderr, "veltrane-render: the saver ended before frame %d\n", options->frames);
    return 1;
  }
  if (!tools::write_png(picture, options->out, error)) {
    std::fprintf(stderr, "veltrane-render: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", options->out.c_str());
  return 0;
}
