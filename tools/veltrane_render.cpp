// veltrane-render: runs the full-screen saver's real path on the headless backend, one
// monitor of the given size on its virtual clock, and writes the window as it stands
// after the last frame step to a PNG, or the pictures after every few frame steps to an
// animated GIF.
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>

#include <unistd.h>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "app/shell.h"
#include "platform/headless/headless_backend.h"
#include "platform/store/ini_store.h"
#include "settings/saver_settings.h"
#include "platform/store/overlay_store.h"
#include "tools/gif_writer.h"
#include "tools/png_writer.h"
#include "tools/render_options.h"

namespace {

std::uint32_t clock_tick() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A run that wrote no picture leaves no file of its own making behind.
void failed_output(std::FILE* out, bool created, const std::string& path) {
  if (out) std::fclose(out);
  if (created) ::unlink(path.c_str());
}

// Runs the saver off screen and writes its picture, or its animation, to `out` (which it
// closes); 0 once written, else the exit status, with the reason on standard error.
int render(const tools::RenderOptions& o, std::FILE* out, bool created, const std::string& path) {
  const bool animated = !o.animate.empty();
  std::string error;
  auto& backend = platform::headless();
  platform::IniStore stored(platform::IniStore::default_path());
  platform::OverlayStore store(stored, settings_key, o.settings);
  backend.use_store(&store);
  backend.set_monitors({platform::IRect{0, 0, o.width, o.height}});
  const std::uint32_t start = o.seed.value_or(clock_tick());
  backend.set_tick(start);

  // Each pass sleeps 10 ms right after its frame step, so pass N's sleep ends at start + 10 N.
  // The picture is taken there, straight from the window's surface.
  bool captured = false, written = false;
  error = "the window has no picture";
  tools::GifAnimation animation;
  if (animated && !animation.open(o.width, o.height, error)) {
    failed_output(out, created, path);
    std::fprintf(stderr, "veltrane-render: %s\n", error.c_str());
    return 1;
  }
  const auto at_pass = [&](int pass) { return start + 10u * static_cast<std::uint32_t>(pass); };
  std::function<void(int)> take = [&](int pass) {
    if (frame_counter != pass || !current_window) return;
    const fw::Surface* s = backend.window_surface(current_window->GetSafeHwnd());
    bool last = pass + o.every > o.frames || !s;
    if (s && !animated) {
      written = tools::write_png(*s, out, path, error);
      out = nullptr;
    } else if (s && !animation.add_frame(*s, o.every, error)) {
      last = true;
    } else if (s && last) {
      written = animation.finish(out, path, error);
      out = nullptr;
    }
    if (!last) {
      backend.at(at_pass(pass + o.every), [&take, pass, &o] { take(pass + o.every); });
      return;
    }
    captured = true;
    current_window->ShowWindow(SW_HIDE);  // the saver ends by its own rule: a hidden window
  };
  const int first = animated ? o.first.value_or(o.every) : o.frames;
  backend.at(at_pass(first), [&take, first] { take(first); });

  the_app.set_app_name("veltrane");
  the_app.set_command_line("/S");
  try {
    the_app.InitInstance();
  } catch (const platform::ProcessExit& e) {
    failed_output(out, created, path);
    std::fprintf(stderr, "veltrane-render: the saver ended with status %d before frame %d\n", e.status, o.frames);
    return e.status == 0 ? 1 : e.status;
  } catch (const std::bad_alloc&) {
    const unsigned long long mib =
        static_cast<unsigned long long>(o.width) * static_cast<unsigned long long>(o.height) * 4 >> 20;
    std::fprintf(stderr, "veltrane-render: not enough memory for a %dx%d screen (its picture alone takes %llu MiB)\n",
                 o.width, o.height, mib);
    failed_output(out, created, path);
    return 2;
  }
  if (!captured || !written) {
    failed_output(out, created, path);
    if (!captured) std::fprintf(stderr, "veltrane-render: the saver ended before frame %d\n", o.frames);
    else std::fprintf(stderr, "veltrane-render: %s\n", error.c_str());
    return 1;
  }
  return 0;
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

  // Opened first, so that a bad --out fails at once and not after the whole run.
  const bool animated = !options->animate.empty();
  const std::string& path = animated ? options->animate : options->out;
  bool created = false;
  std::FILE* out = tools::open_png_output(path, created, error);
  if (!out) {
    std::fprintf(stderr, "veltrane-render: %s\n", error.c_str());
    return 2;
  }
  // The path is printed for a picture written to a file, never into the picture itself.
  const bool quiet = tools::is_standard_output(path) || tools::same_file_as_standard_output(out);

  const int status = render(*options, out, created, path);
  if (status == 0 && !quiet) std::printf("%s\n", path.c_str());
  return status;
}
