// The Linux program's entry: the front end's options, then the run mode. --help, --version
// and a bad command line need no display; a hack is given its host's window before the
// application runs. The same entry is built on the lean backend (the `veltrane` command)
// and on the backend with dialogs (the program it hands configuration and the message to).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/front_end_options.h"
#include "app/hack_mode.h"
#include "app/saver_app.h"
#include "framework/cwinapp.h"
#include "platform/desktop.h"
#include "platform/posix/end_signals.h"
#include "platform/posix/standard_descriptors.h"
#include "res/program_icon.h"
#include "settings/saver_settings.h"

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 540;

// The run-mode table reads the command line as the Windows program does.
int run_mode_table(char* program, std::vector<std::string> mode_args) {
  std::vector<char*> argv{program};
  for (std::string& a : mode_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return afx_main(static_cast<int>(argv.size() - 1), argv.data());
}

// Set for the program with dialogs when Shift was held as a lean mode started: it runs
// configuration then, as the mode itself would have, however soon the key is let go.
constexpr const char* kShiftHeld = "VELTRANE_SHIFT_HELD_AT_START";

// The program with dialogs: beside this one in the build tree, in libexec once installed.
std::filesystem::path dialogs_program() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = self.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / VELTRANE_DIALOGS_NAME, folder / VELTRANE_DIALOGS_FROM_BINDIR / VELTRANE_DIALOGS_NAME})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return {};
}

// Hands the whole run, with the same arguments, to the program with dialogs.
[[noreturn]] void run_with_dialogs(char** argv, bool shift_held) {
  const std::filesystem::path program = dialogs_program();
  if (shift_held) ::setenv(kShiftHeld, "1", 1);
  if (!program.empty()) ::execv(program.c_str(), argv);
  std::fprintf(stderr, "veltrane: cannot run %s: %s\n", program.empty() ? VELTRANE_DIALOGS_NAME : program.c_str(),
               program.empty() ? "not installed" : std::strerror(errno));
  std::exit(1);
}

std::vector<platform::IconImage> icon_images() {
  std::vector<platform::IconImage> images;
  for (const int size : res::kThemeIconSizes) {
    if (size > 64) continue;
    platform::IconImage image{size, {}};
    image.pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) image.pixels.push_back(res::program_icon_pixel(size, x, y));
    images.push_back(std::move(image));
  }
  return images;
}

// The arguments the run-mode table reads: Shift held as a lean mode started makes it /C.
std::vector<std::string> table_arguments(const FrontEndOptions& o) {
  if (!std::getenv(kShiftHeld)) return o.mode_args;
  ::unsetenv(kShiftHeld);
  return {"/C"};
}

platform::DesktopUse desktop_use(const FrontEndOptions& o, const RunRequest& request) {
  using platform::DesktopUse;
  const bool table = o.mode == FrontEndOptions::Mode::table;
  if (table && request.shows_dialogs()) return DesktopUse::dialogs;
  if (o.mode == FrontEndOptions::Mode::hack) return DesktopUse::host_window;
  if (table && request.preview && request.host != 0) return DesktopUse::host_window;
  return DesktopUse::own_window;
}

void use_overrides(platform::Desktop& desktop, const std::vector<SettingOverride>& settings) {
  if (settings.empty()) return;
  std::map<std::string, std::string> values;
  for (const SettingOverride& s : settings) values[s.name] = s.value;
  desktop.use_settings_overrides(settings_key, std::move(values));
}

// A hack or --window: the rain in the host's window, or in a window of our own.
int run_in_host(const FrontEndOptions& o, platform::Desktop& desktop, char* program) {
  // Before the display is opened: a host may end its hack at any moment.
  platform::posix::install_end_signals();
  char* program_only[] = {program, nullptr};
  desktop.backend().start(1, program_only);
  platform::WindowId host = 0;
  if (o.mode == FrontEndOptions::Mode::window) {
    host = desktop.make_host_window(kWindowWidth, kWindowHeight, "veltrane");
  } else {
    host = o.host_window != 0 ? static_cast<platform::WindowId>(o.host_window) : desktop.root_window();
  }
  if (host == 0 || !IsWindow(static_cast<HWND>(host))) {
    std::fprintf(stderr, "veltrane: there is no window 0x%lx to draw in\n", static_cast<unsigned long>(host));
    return 1;
  }
  hack_host = static_cast<HWND>(host);
  return afx_main(1, program_only);
}

int run(const FrontEndOptions& o, char** argv) {
  // A display connection that breaks while a request is being sent must fail the write
  // (the connection-loss end, status 1), not kill the process by SIGPIPE. Kept across the
  // hand-over to the program with dialogs, which would set it the same.
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> mode_args = table_arguments(o);
  std::string command_line;
  for (const std::string& a : mode_args) command_line += (command_line.empty() ? "" : " ") + a;
  const RunRequest request = read_run_request(command_line);
  const bool table = o.mode == FrontEndOptions::Mode::table;
  using platform::DesktopUse;
  const DesktopUse use = desktop_use(o, request);
  // --x11 and --wayland leave the choice (and the program with dialogs) only that display.
  // A host's window is an X window whatever was asked.
  if (o.session == FrontEndOptions::Session::x11) ::unsetenv("WAYLAND_DISPLAY");
  if (o.session == FrontEndOptions::Session::wayland && use != DesktopUse::host_window) ::unsetenv("DISPLAY");
  platform::Desktop& desktop = platform::desktop(use);
  if (use == DesktopUse::dialogs && !desktop.has_dialogs()) run_with_dialogs(argv, false);
  desktop.use_icon(icon_images);
  use_overrides(desktop, o.settings);
  if (!table) return run_in_host(o, desktop, argv[0]);
  if (!desktop.has_dialogs()) {
    // Shift held at the start makes any run configuration.
    char* program_only[] = {argv[0], nullptr};
    desktop.backend().start(1, program_only);
    if (desktop.backend().shift_down()) run_with_dialogs(argv, true);
  }
  return run_mode_table(argv[0], mode_args);
}

}  // namespace

int main(int argc, char** argv) try {
  platform::posix::keep_standard_descriptors_open();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_front_end(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (const auto* error = std::get_if<FrontEndError>(&parsed)) {
    std::fprintf(stderr, "veltrane: %s (see veltrane --help)\n", error->message.c_str());
    return 2;
  }
  const FrontEndOptions& o = std::get<FrontEndOptions>(parsed);
  if (o.action == FrontEndOptions::Action::help) {
    std::fputs(front_end_usage().c_str(), stdout);
    return 0;
  }
  if (o.action == FrontEndOptions::Action::version) {
    std::printf("veltrane %s\n", VELTRANE_VERSION);
    return 0;
  }
  return run(o, argv);
} catch (const std::exception& e) {
  // Out of memory and the like: said, and a failed run, rather than an abort.
  std::fprintf(stderr, "veltrane: %s\n", e.what());
  return 1;
}
